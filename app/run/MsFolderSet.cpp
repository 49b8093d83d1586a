#include "app/run/MsFolderSet.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "app/run/Concurrently.h"

namespace vz::app {

void TMsFolderSet::Add(const std::string& folder, std::unique_ptr<IMsSource> source) {
  Folder f;
  f.name = folder;
  f.first = total_;
  // The list index is an int32 column: securities beyond it are not reached.
  f.count = std::min(source->SecurityCount(), INT_MAX - total_);
  f.source = std::move(source);
  total_ += f.count;
  folders_.push_back(std::move(f));
}

size_t TMsFolderSet::FolderOf(int q, int& local) const {
  // The folder whose range holds q: the last one starting at or before it
  // (folders without securities share their start with the next).
  auto it = std::upper_bound(folders_.begin(), folders_.end(), q,
                             [](int value, const Folder& f) { return value < f.first; });
  size_t f = static_cast<size_t>(it - folders_.begin()) - 1;
  while (f > 0 && folders_[f].count == 0) --f;
  local = q - folders_[f].first;
  return f;
}

SecurityEntry TMsFolderSet::Security(int q) const {
  if (q < 0 || q >= total_) throw std::out_of_range("no such security");
  int local = 0;
  const size_t f = FolderOf(q, local);
  SecurityEntry e = folders_[f].source->Security(local);
  e.folder = static_cast<int>(f);
  if (folders_.size() > 1) e.folderName = folders_[f].name;
  return e;
}

bool TMsFolderSet::ReadBars(int q, std::vector<BarEntry>& bars, std::string& why) {
  if (q < 0 || q >= total_) {
    bars.clear();
    why = "no such security";
    return false;
  }
  int local = 0;
  const size_t f = FolderOf(q, local);
  return folders_[f].source->ReadBars(local, bars, why);
}

int64_t TMsFolderSet::RecordCount(int q) const {
  if (q < 0 || q >= total_) return -1;
  int local = 0;
  const size_t f = FolderOf(q, local);
  return folders_[f].source->RecordCount(local);
}

std::vector<std::string> TMsFolderSet::SkippedRecords() const {
  std::vector<std::string> all;
  for (const Folder& f : folders_)
    for (std::string& record : f.source->SkippedRecords())
      all.push_back(folders_.size() > 1 ? record + " in " + f.name : std::move(record));
  return all;
}

std::vector<NotTakenRecord> TMsFolderSet::NotTakenRecords() const {
  std::vector<NotTakenRecord> all;
  for (size_t f = 0; f < folders_.size(); ++f)
    for (NotTakenRecord& record : folders_[f].source->NotTakenRecords()) {
      record.folder = static_cast<int>(f);
      if (folders_.size() > 1) record.text += " in " + folders_[f].name;
      all.push_back(std::move(record));
    }
  return all;
}

void TMsFolderSet::Close() {
  if (closed_) return;
  closed_ = true;
  // Side by side, as they were opened: each closing may rewrite and sync
  // its folder's master files.
  Concurrently(folders_.size(), [&](size_t f) {
    try {
      if (folders_[f].source) folders_[f].source->Close();
    } catch (...) {
      // Out of memory while naming what the master files left out: the
      // folder is closed all the same.
    }
  });
  for (Folder& f : folders_) {
    if (!f.source) continue;
    if (const std::string why = f.source->CloseFailure(); !why.empty()) {
      if (!closeFailure_.empty()) closeFailure_ += "; ";
      closeFailure_ += folders_.size() > 1 ? f.name + ": " + why : why;
    }
  }
}

}  // namespace vz::app
