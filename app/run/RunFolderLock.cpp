#include "app/run/RunFolderLock.h"

#include <cmath>
#include <cstdio>

#include "app/run/DayText.h"
#include "app/run/PathText.h"
#include "platform/AppendFile.h"
#include "vuzuz/Dates.h"

namespace vz::app {

namespace {

constexpr char kStartedPrefix[] = "started ";
constexpr size_t kLockTextBytes = 200;

// The first line of a lock file's text, printable.
std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return line;
}

// The stamp a lock file's text holds, "" for none.
std::string StampOf(const std::string& lockText) {
  const std::string line = FirstLine(lockText);
  return line.starts_with(kStartedPrefix) ? line.substr(sizeof kStartedPrefix - 1) : std::string();
}

// `base`, made different from the previous holder's stamp should that be
// the same process in the same second.
std::string UniqueStamp(const std::string& base, const std::string& previous) {
  if (previous == base) return base + " #2";
  const std::string numbered = base + " #";
  if (!previous.starts_with(numbered)) return base;
  int n = 0;
  for (const char c : previous.substr(numbered.size())) {
    if (c < '0' || c > '9' || n > 100000) return base + " #2";
    n = n * 10 + (c - '0');
  }
  return numbered + std::to_string(n + 1);
}

std::string FolderText(const std::string& outputDir) { return outputDir.empty() ? std::string(".") : outputDir; }

}  // namespace

std::string RunLockPath(const std::string& outputDir) {
  return outputDir.empty() ? std::string(kRunLockFileName) : WithDirSeparator(outputDir) + kRunLockFileName;
}

std::string RunLockHolder(const std::string& lockText) {
  const std::string stamp = StampOf(lockText);
  // A holder that has just taken the lock may not have written it yet.
  return stamp.empty() ? std::string("its start and process are not known yet") : kStartedPrefix + stamp;
}

bool TRunFolderLock::Take(const std::string& outputDir, const std::function<double()>& now,
                          const std::function<void(int milliseconds)>& sleep) {
  const std::string path = RunLockPath(outputDir);
  refusal_.clear();
  stamp_.clear();
  std::string why;
  platform::FileLockOutcome outcome = platform::FileLockOutcome::Held;
  for (int waited = 0;; waited += kRunLockPollMs) {
    outcome = lock_.TryTake(path, why);
    if (outcome != platform::FileLockOutcome::Held || waited >= kRunLockWaitMs) break;
    if (sleep) sleep(kRunLockPollMs);
  }
  if (outcome == platform::FileLockOutcome::Failed) {
    refusal_ = "The output folder " + FolderText(outputDir) + " cannot be taken for this run: " + path + ": " + why +
               ".";
    return false;
  }
  if (outcome == platform::FileLockOutcome::Held) {
    refusal_ = "The output folder " + FolderText(outputDir) + " is in use by another run (" +
               RunLockHolder(platform::ReadFileLockText(path, kLockTextBytes)) + "); this run did nothing.";
    return false;
  }
  const std::string base = IsoSecondText(now ? now() : 0.0) + ", process " + std::to_string(platform::CurrentProcessId());
  stamp_ = UniqueStamp(base, StampOf(lock_.ReadText(kLockTextBytes)));
  // Not written (a full disk): the folder is still this run's; a second run
  // only cannot say by whom.
  lock_.WriteText(kStartedPrefix + stamp_ + "\n");
  return true;
}

std::string RunFolderHeldBy(const std::string& outputDir) {
  platform::TFileLock look;
  std::string why;
  const std::string path = RunLockPath(outputDir);
  if (look.TryTake(path, why) != platform::FileLockOutcome::Held) return {};
  return "The output folder " + FolderText(outputDir) + " is in use by another run (" +
         RunLockHolder(platform::ReadFileLockText(path, kLockTextBytes)) + ").";
}

}  // namespace vz::app
