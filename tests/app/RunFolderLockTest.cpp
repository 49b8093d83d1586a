// One run at a time in an output folder: the lock file, the bounded wait of
// a second run and what it says, the unique run stamp, and a holder that
// dies without letting go.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/run/RunFolderLock.h"
#include "platform/AppendFile.h"
#include "platform/FileLock.h"
#include "support/ChildProcess.h"
#include "support/ScratchDir.h"

namespace vz::app {
namespace {

namespace fs = std::filesystem;

constexpr double kDec11_2026_2230 = 46367 + 22.5 / 24;  // 2026-12-11 22:30:00

std::string Pid() { return std::to_string(platform::CurrentProcessId()); }

TEST(FileLock, TwoLocksOnOneFileExcludeEachOtherWhileTheTextStaysReadable) {
  test::TScratchDir scratch;
  const std::string path = scratch.File("run.lock");
  platform::TFileLock first, second;
  std::string why;
  ASSERT_EQ(first.TryTake(path, why), platform::FileLockOutcome::Taken) << why;
  ASSERT_TRUE(first.WriteText("started now\n"));
  // Two opens in one process: the lock is held per open, not per process.
  EXPECT_EQ(second.TryTake(path, why), platform::FileLockOutcome::Held);
  EXPECT_FALSE(second.Held());
  EXPECT_EQ(platform::ReadFileLockText(path, 100), "started now\n");
  EXPECT_TRUE(first.WriteText("x"));  // replaces, not appends
  EXPECT_EQ(platform::ReadFileLockText(path, 100), "x");

  first.Release();
  EXPECT_FALSE(fs::exists(path));  // nothing left in the folder
  EXPECT_EQ(second.TryTake(path, why), platform::FileLockOutcome::Taken);
  EXPECT_EQ(second.ReadText(100), "");

  // A folder that is not there is no lock held by anybody.
  platform::TFileLock nowhere;
  EXPECT_EQ(nowhere.TryTake(scratch.File("missing/run.lock"), why), platform::FileLockOutcome::Failed);
  EXPECT_FALSE(why.empty());
}

TEST(RunFolderLock, ASecondRunWaitsItsBoundThenSaysWhichRunHoldsTheFolder) {
  test::TScratchDir scratch;
  const std::string out = scratch.Path().string();
  int slept = 0;
  const auto sleep = [&slept](int ms) { slept += ms; };
  const auto now = [] { return kDec11_2026_2230 + 5.0 / 86400; };

  TRunFolderLock first;
  ASSERT_TRUE(first.Take(out, now, sleep));
  EXPECT_EQ(slept, 0);
  EXPECT_EQ(first.RunStamp(), "2026-12-11 22:30:05, process " + Pid());
  EXPECT_EQ(RunFolderHeldBy(out), "The output folder " + out + " is in use by another run (started " +
                                      first.RunStamp() + ").");

  TRunFolderLock second;
  EXPECT_FALSE(second.Take(out, now, sleep));
  EXPECT_EQ(slept, kRunLockWaitMs);
  EXPECT_EQ(second.Refusal(), "The output folder " + out + " is in use by another run (started 2026-12-11 22:30:05, "
                              "process " + Pid() + "); this run did nothing.");
  EXPECT_TRUE(second.RunStamp().empty());

  // Once the first has gone, the folder is free, and shows no lock file.
  first.Release();
  EXPECT_FALSE(fs::exists(RunLockPath(out)));
  EXPECT_EQ(RunFolderHeldBy(out), "");
  EXPECT_FALSE(fs::exists(RunLockPath(out)));
}

TEST(RunFolderLock, RunsOfOneFolderNeverShareAStamp) {
  test::TScratchDir scratch;
  const std::string out = scratch.Path().string() + "/";
  const auto now = [] { return kDec11_2026_2230; };
  // A run that ended leaves its stamp only while the file lives: a holder
  // that died (below) leaves it for the next. Simulated here by a file that
  // stays: the same process in the same second, three times.
  std::string stamps;
  for (const char* expected : {"", " #2", " #3"}) {
    TRunFolderLock lock;
    ASSERT_TRUE(lock.Take(out, now, {}));
    EXPECT_EQ(lock.RunStamp(), "2026-12-11 22:30:00, process " + Pid() + expected);
    // Left behind as a killed run leaves it.
    const std::string text = platform::ReadFileLockText(RunLockPath(out), 200);
    lock.Release();
    test::WriteFileBytes(RunLockPath(out), text);
  }
  // Another second is a stamp of its own again.
  TRunFolderLock later;
  ASSERT_TRUE(later.Take(out, [] { return kDec11_2026_2230 + 1.0 / 86400; }, {}));
  EXPECT_EQ(later.RunStamp(), "2026-12-11 22:30:01, process " + Pid());
}

TEST(RunFolderLock, AHolderThatHasNotWrittenYetIsStillNamedAsARun) {
  EXPECT_EQ(RunLockHolder(""), "its start and process are not known yet");
  EXPECT_EQ(RunLockHolder("started 2026-12-11 22:30:05, process 12\r\nmore"),
            "started 2026-12-11 22:30:05, process 12");
  EXPECT_EQ(RunLockHolder("garbage\x01"), "its start and process are not known yet");
}

// Takes the folder of args[0]; "die": ends the process at once, letting
// nothing go; "hold": writes args[0]/ready and holds until args[0]/stop
// appears (at most 60 s).
VZ_TEST_CHILD(HoldRunFolder) {
  if (args.size() != 2) return 90;
  const fs::path dir = args[0];
  TRunFolderLock lock;
  if (!lock.Take(dir.string(), [] { return kDec11_2026_2230; }, {})) return 91;
  if (args[1] == "die") {
#ifdef SIGKILL
    std::raise(SIGKILL);
#endif
    std::_Exit(7);
  }
  test::WriteFileBytes(dir / "ready.txt", Pid());
  for (int i = 0; i < 600 && !fs::exists(dir / "stop"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return 0;
}

TEST(RunFolderLock, AHolderKilledWithoutLettingGoLeavesNoLock) {
  test::TScratchDir scratch;
  const std::string out = scratch.Path().string();
  EXPECT_NE(test::RunChild("HoldRunFolder", {out, "die"}), 0);
  // Its file is still there, naming it; its lock went with the process.
  EXPECT_NE(platform::ReadFileLockText(RunLockPath(out), 200).find("started 2026-12-11 22:30:00, process "),
            std::string::npos);
  EXPECT_EQ(RunFolderHeldBy(out), "");
  int slept = 0;
  TRunFolderLock next;
  EXPECT_TRUE(next.Take(out, [] { return kDec11_2026_2230; }, [&slept](int ms) { slept += ms; }));
  EXPECT_EQ(slept, 0);
}

}  // namespace
}  // namespace vz::app
