#pragma once
// Several open MetaStock folders read as one directory: the first folder's
// securities in its own list order, then the second's, and so on. The run
// then converts them exactly as one folder holding them all in that order.
// Each security tells its folder; a run over one folder reads it through
// the folder's own source.
#include <memory>
#include <string>
#include <vector>

#include "app/run/AnalysisSource.h"

namespace vz::app {

class TMsFolderSet final : public IMsSource {
public:
  // Appends a folder's securities after those added before.
  void Add(const std::string& folder, std::unique_ptr<IMsSource> source);
  size_t FolderCount() const { return folders_.size(); }
  const std::string& FolderName(size_t f) const { return folders_[f].name; }
  // The securities of folder f: [First(f), First(f) + its count).
  int First(size_t f) const { return folders_[f].first; }
  int CountIn(size_t f) const { return folders_[f].count; }

  int SecurityCount() const override { return total_; }
  SecurityEntry Security(int q) const override;
  bool ReadBars(int q, std::vector<BarEntry>& bars, std::string& why) override;
  // Closes every folder; the failures name their folders.
  void Close() override;
  std::string CloseFailure() const override { return closeFailure_; }
  std::vector<std::string> SkippedRecords() const override;
  std::vector<NotTakenRecord> NotTakenRecords() const override;
  int64_t RecordCount(int q) const override;

private:
  struct Folder {
    std::string name;
    std::unique_ptr<IMsSource> source;
    int first = 0;
    int count = 0;
  };
  // The folder of security q and its index there.
  size_t FolderOf(int q, int& local) const;

  std::vector<Folder> folders_;
  int total_ = 0;
  bool closed_ = false;
  std::string closeFailure_;
};

}  // namespace vz::app
