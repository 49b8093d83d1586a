#pragma once
// What the stages read of an open MetaStock directory: its security list and
// each security's bars. The real source wraps the MetaStock library; tests
// may give their own.
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "metastock/MsPriceData.h"

namespace vz::app {

// The fields of one security of the list that the run looks at.
struct SecurityEntry {
  bool inUse = false;
  bool hidden = false;
  int period = 0;  // period letter: 'I' intraday, 'D' daily
  int interval = 0;
  std::tm first{};  // full year in tm_year, month from 0
  std::tm last{};
  std::string symbol;
  std::string name;
  int fileNumber = 0;  // of F<n>.DAT / F<n>.MWD
  // Of a run over several folders: the folder's place in the run's order
  // and its path, named in notes; 0 and "" when the run reads one folder.
  int folder = 0;
  std::string folderName;
};

// A security that one master file lists and the directory's list does not
// take: EMASTER's record under a file number MASTER does not list, or one
// naming another security than MASTER's record of the same data file.
struct NotTakenRecord {
  std::string text;      // for people: who, which file, why
  std::string symbol;
  bool dataLeftOut = false;  // its own data file holds prices that no listed security converts
  int folder = 0;            // as SecurityEntry::folder
};

// " in FOLDER" for a security of a run over several folders, "" otherwise:
// what a note adds to a security's label.
inline std::string FolderSuffix(const SecurityEntry& r) {
  return r.folderName.empty() ? std::string() : " in " + r.folderName;
}

// One price bar as the MetaStock library decodes it, 32 bytes: time in
// seconds since 1970-01-01 00:00 on the data's clock, prices and volume as
// the 32-bit floats the data files store (exact, nothing widened).
using BarEntry = MsPriceBar;

class IMsSource {
public:
  virtual ~IMsSource() = default;
  virtual int SecurityCount() const = 0;
  // Security q of the list, 0 <= q < SecurityCount().
  virtual SecurityEntry Security(int q) const = 0;
  // All bars of security q in file order. False, with no bars and the
  // reason in `why`, when its data could not be read: a missing data file
  // (which the read creates empty), one that cannot be opened or read.
  virtual bool ReadBars(int q, std::vector<BarEntry>& bars, std::string& why) = 0;
  // Closes the directory (unregisters this program); idempotent.
  virtual void Close() = 0;
  // After Close: why the closing could not finish (a full disk), "" when it
  // did. The directory then stays marked open until another program closes it.
  virtual std::string CloseFailure() const { return {}; }
  // Records of the directory's master files that the list leaves out
  // (garbled, counted but missing), each named as far as it can be.
  virtual std::vector<std::string> SkippedRecords() const { return {}; }
  // Securities the other master files list that the list does not take.
  virtual std::vector<NotTakenRecord> NotTakenRecords() const { return {}; }
  // Price records of security q's data file as its size tells, without
  // reading it; -1 when that cannot be told. Sizes the run's memory.
  virtual int64_t RecordCount(int q) const {
    (void)q;
    return -1;
  }
};

// Opens the MetaStock directory `dir` as the program's registered user.
// None when it cannot be opened; `raised` tells that opening failed with an
// error rather than a plain refusal, `why` what the library said.
std::unique_ptr<IMsSource> OpenMsSource(const std::string& dir, bool& raised, std::string& why);

// Opens `dir` only to look, as --list does: nothing in the directory is
// created, changed or deleted and no program registers. None when it
// cannot be opened, with the reason in `why`.
std::unique_ptr<IMsSource> OpenMsSourceToRead(const std::string& dir, std::string& why);

}  // namespace vz::app
