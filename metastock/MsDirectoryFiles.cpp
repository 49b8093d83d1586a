// Paths, stamps, attributes and leftovers of a MetaStock directory.
#include <string>

#include "metastock/MsDirectory.h"
#include "metastock/MsPriceData.h"
#include "platform/FileSystem.h"
#include "platform/TickClock.h"

namespace vz {

namespace {
// Keeps one failure record per thread, which the open, close and read paths fill through
// MsSetFailure or MsSetFileFailure and callers read back through MsLastFailure. Also turns a
// shared file's error kind into an MsError code, writes and counts the skipped master records,
// builds paths with a case-blind lookup, removes leftover working and temporary files, and hands
// out stamps whose low 16 bits are never 0. Being thread_local, a failure on one thread never
// overwrites another thread's record.
thread_local MsFailure lastFailure;
}  // namespace

const MsFailure& MsLastFailure() { return lastFailure; }
std::string MsLastError() { return lastFailure.text; }
void MsClearFailure() { lastFailure = MsFailure{}; }
void MsSetFailure(MsError code, const std::string& path, const std::string& reason, const std::string& text) {
  // An empty `text` builds "reason: path": reason "Permission denied" and path "/d/MASTER" give
  // "Permission denied: /d/MASTER".
  lastFailure = MsFailure{code, path, reason, text.empty() ? reason + ": " + path : text};
}

MsError MsErrorOfFile(const platform::TSharedFile& file, MsError otherwise) {
  // Only these four error kinds get their own code; every other kind, including no error, yields
  // `otherwise`.
  switch (file.ErrorKind()) {
    case platform::FileError::SharingViolation: return MsError::Busy;
    case platform::FileError::AccessDenied: return MsError::AccessDenied;
    case platform::FileError::NoSpace: return MsError::CannotWrite;
    case platform::FileError::NotRegular: return MsError::NotAFile;
    default: return otherwise;
  }
}

void MsSetFileFailure(const platform::TSharedFile& file, const std::string& path, const char* doing,
                      MsError otherwise) {
  // The system text becomes the reason, and the full text gets the action in front, e.g. "cannot
  // open /d/~MSFL.USR: Permission denied".
  MsSetFailure(MsErrorOfFile(file, otherwise), path, file.ErrorText(),
               std::string(doing) + " " + path + ": " + file.ErrorText());
}

std::string MsDescribeSkipped(const MsSkippedRecord& record) {
  const std::string count = std::to_string(record.count);
  const std::string& file = record.file;
  switch (record.code) {
    case MsError::GarbledRecord:
      // An empty label marks a counted entry: count 3 in MASTER gives "3 MASTER records without a
      // readable symbol or name".
      return record.label.empty() ? count + " " + file + " records without a readable symbol or name"
                                  : record.label + ": garbled " + file + " record";
    case MsError::SecondRecord: return record.label + ": a second " + file + " record for a data file already listed";
    // BeyondFile entries are always counted ones, so only the count and the file appear.
    case MsError::BeyondFile: return count + " records that " + file + "'s header counts but the file does not hold";
    case MsError::OnlyInEmaster: return record.label + ": in EMASTER only, not in MASTER";
    case MsError::MastersDisagree:
      // The data file is named from fileNumber, MASTER's kept symbol comes first, and EMASTER's
      // label comes last.
      return MsDataFileBaseName(record.fileNumber) + ": MASTER lists " +
             (record.taken.empty() ? std::string("a security without symbol") : record.taken) +
             " (taken), EMASTER lists " + record.label;
    // Any other code falls back to the bare label.
    default: return record.label;
  }
}

std::vector<std::string> MsDescribeSkipped(const std::vector<MsSkippedRecord>& records) {
  std::vector<std::string> texts;
  for (const MsSkippedRecord& record : records) texts.push_back(MsDescribeSkipped(record));
  return texts;
}

size_t MsSkippedCount(const std::vector<MsSkippedRecord>& records) {
  size_t count = 0;
  // The sum of the counts, so one counted entry of 3 adds 3 while each named entry adds its
  // default of 1.
  for (const MsSkippedRecord& record : records) count += record.count;
  return count;
}

std::string MsJoinPath(const std::string& directory, const std::string& name) {
  // An empty directory yields the bare name, which resolves against the current directory.
  if (directory.empty() || platform::EndsWithSeparator(directory)) return directory + name;
  return directory + platform::PathSeparator() + name;
}

std::string MsFindFile(const std::string& directory, const std::string& name) {
  // An empty directory is searched as "."; with no match the name stays as given, so the path can
  // still be used to create the file.
  const std::string found = platform::FindFileNoCase(directory.empty() ? "." : directory, name);
  return MsJoinPath(directory, found.empty() ? name : found);
}

void MsCleanDirectory(MsDirectory& dir) {
  // Clears the read-only attribute that the first opener set on the master files.
  MsSetReadOnly(MsFindFile(dir.directory, kMsMasterName), false);
  MsSetReadOnly(MsFindFile(dir.directory, kMsEmasterName), false);
  for (const char* name : {kMsSecurityFileName, kMsIndexFileName, kMsUserFileName, kMsLockFileName}) {
    const std::string path = MsFindFile(dir.directory, name);
    // A working file is removed only when its attributes could first be reset to archive-only.
    if (platform::SetArchiveOnly(path)) platform::RemoveFile(path);
  }
  for (const std::string& name : platform::ListFileNames(dir.directory.empty() ? "." : dir.directory))
    if (platform::MatchesWildcard("MS????.TMP", name)) platform::RemoveFile(MsJoinPath(dir.directory, name));
}

uint32_t MsNewStamp(MsDirectory& dir, uint32_t previous) {
  // A stamp whose low 16 bits are 0 would register a slot with id 0, which
  // means "free"; such ticks are skipped like the previous stamp.
  uint32_t stamp = platform::TickCountMs();
  while (stamp == previous) stamp = platform::TickCountMs();
  // Example: previous 0x00010001 and tick 0x00010000 gives stamp + 1 == previous, so 2 is added to
  // reach 0x00010002; tick 0x00020000 gets 1 added and becomes 0x00020001.
  if ((stamp & 0xFFFFu) == 0) stamp += stamp + 1 == previous ? 2 : 1;
  dir.stamp = stamp;
  return stamp;
}

// Turns the platform's bool into 1 or 0.
int MsSetReadOnly(const std::string& path, bool readOnly) { return platform::SetReadOnly(path, readOnly) ? 1 : 0; }

}  // namespace vz
