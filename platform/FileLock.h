#pragma once
// An exclusive lock on one file that other programs can still open and
// read: the holder writes who it is into the file, and a program that cannot
// take the lock reads that. The system drops the lock when the holder's
// process ends, however it ends (a kill included); a file left behind by a
// holder that died is taken over by the next program.
//
// POSIX: flock on the file (held per open, so two locks in one process
// exclude each other too). Windows: LockFileEx on a byte far beyond the
// file's text, the file opened to share reading, writing and deleting.
#include <memory>
#include <string>

namespace vz::platform {

enum class FileLockOutcome {
  Taken,
  Held,    // another holder has it (or is just removing the file)
  Failed,  // the file cannot be opened or locked at all; see the reason
};

class TFileLock {
public:
  TFileLock();
  ~TFileLock();  // releases
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;

  // Tries once, without waiting; the file at the UTF-8 `path` is created
  // when missing (its folder must exist). `why`: the system's reason when
  // Failed.
  FileLockOutcome TryTake(const std::string& path, std::string& why);
  bool Held() const;
  // The holder's own: the file's text (at most `maxBytes`), and replacing
  // it. False when the write failed.
  std::string ReadText(size_t maxBytes) const;
  bool WriteText(const std::string& text);
  // Removes the file and drops the lock (nothing when not held). The file
  // goes first, so that nobody takes a lock on a name about to vanish.
  void Release();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The text of a lock file read without taking its lock (at most
// `maxBytes`); "" when it is missing or cannot be read.
std::string ReadFileLockText(const std::string& path, size_t maxBytes);

}  // namespace vz::platform
