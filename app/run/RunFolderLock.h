#pragma once
// One run at a time in an output folder. A run takes the folder for its
// whole length through the lock file "run.lock" in it (platform/FileLock.h):
// the system drops the lock when the run's process ends, however it ends.
// The name has an extension other than ".omz", so the next-start search and
// the archive lists pass it over, and GlobalServer is only ever given
// archives by name. The holder writes its start and process id into the
// file, which a second run reads to say who holds the folder; the holder
// removes the file when it lets the folder go.
#include <functional>
#include <string>

#include "platform/FileLock.h"

namespace vz::app {

inline constexpr char kRunLockFileName[] = "run.lock";
// A second run waits this long for the folder, looking again every poll,
// before it gives up: long enough for a run that is just ending (its last
// log lines, the record), short enough that a scheduled run is not held up.
inline constexpr int kRunLockWaitMs = 5000;
inline constexpr int kRunLockPollMs = 250;

class TRunFolderLock {
public:
  // Takes the lock of `outputDir` ("" the current folder; with or without
  // its separator at the end), waiting up to kRunLockWaitMs through `sleep`.
  // `now` gives the local date-time of the run's start. False when another
  // run holds the folder, or the lock cannot be had at all: Refusal() says
  // which.
  bool Take(const std::string& outputDir, const std::function<double()>& now,
            const std::function<void(int milliseconds)>& sleep);
  // Lets the folder go (also on destruction).
  void Release() { lock_.Release(); }

  // For the user, when Take failed: "The output folder /data/out is in use
  // by another run (started 2026-12-11 22:30:05, process 1234)."
  const std::string& Refusal() const { return refusal_; }
  // This run's stamp once taken, "2026-12-11 22:30:05, process 1234": no
  // two runs of one folder have the same (a run of the same process in the
  // same second as the last holder gets " #2", " #3"...). It names the
  // run in the record of days not imported.
  const std::string& RunStamp() const { return stamp_; }

private:
  platform::TFileLock lock_;
  std::string refusal_;
  std::string stamp_;
};

// The lock file's path for `outputDir`.
std::string RunLockPath(const std::string& outputDir);
// Who holds the folder, from the lock file's text: "started 2026-12-11
// 22:30:05, process 1234", or a sentence saying it is not known.
std::string RunLockHolder(const std::string& lockText);
// "" when no run holds `outputDir` now; else, as Refusal(), who does.
// Looks once; never waits, never takes the lock for longer than the look.
std::string RunFolderHeldBy(const std::string& outputDir);

}  // namespace vz::app
