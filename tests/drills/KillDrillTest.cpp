#ifndef _WIN32
// A conversion killed (SIGKILL) before each of its file writes, flushes and
// renames in turn, from the opening of the MetaStock directory through the
// reads (each read sets and clears a lock byte) to the archives (between
// the flush of each and its rename): the masters and data files stay as
// they were apart from the stamp, the output folder holds only complete
// archives, and the next run cleans up and completes.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>

#include "app/window/ExitStatus.h"
#include "drills/DrillFixture.h"
#include "support/ChildProcess.h"

namespace vz::drill {
namespace {

namespace fs = std::filesystem;

// args: scope, N, the file for the operation it is killed at, then the
// program's switches.
VZ_TEST_CHILD(drill_killed_run) {
  if (args.size() < 3) return 120;
  TFaultPlan plan{args[0], std::stol(args[1]), 0, true};
  plan.lastWords = args[2];
  InstallFaultPlan(plan);
  std::string messages;
  return RunConsole(std::vector<std::string>(args.begin() + 3, args.end()), messages);
}

// An operation on an archive between the creation of its temporary and
// its rename into place: a kill there leaves the temporary.
bool IsArchiveWriteOperation(const std::string& op) {
  return ((op.starts_with("Write ") || op.starts_with("Flush ")) && op.ends_with(".tmp")) ||
         (op.starts_with("Rename ") && op.ends_with(".omz"));
}

class KillDrill : public TDrill {
protected:
  // A run killed at its n-th file operation (in a child process); its exit
  // status, and in `killedAt` the operation it was killed at.
  int RunKilledAt(long n, std::string* killedAt = nullptr) const {
    const fs::path lastWords = scratch_.Path() / "killed-at.txt";
    std::error_code ec;
    fs::remove(lastWords, ec);
    std::vector<std::string> args{scratch_.Path().string(), std::to_string(n), lastWords.string()};
    for (const std::string& a : RunArguments()) args.push_back(a);
    const int status = test::RunChild("drill_killed_run", args);
    if (killedAt) killedAt->assign(fs::exists(lastWords) ? test::ReadFileBytes(lastWords) : std::string());
    return status;
  }

  // The file operations of a run that starts after `before`, as listed by
  // a run that only counts them.
  std::vector<std::string> Points(const std::function<void()>& before) {
    before();
    std::string messages;
    InstallFaultPlan({scratch_.Path().string(), 0, 0, false});
    const int status = Run(messages);
    std::vector<std::string> list = CountedOperationList();
    ClearFaultPlan();
    EXPECT_EQ(status, app::kExitComplete) << messages;
    return list;
  }

  // Kills a run at each of its points in turn, each run starting after
  // `before`; checks what each kill leaves and that the next run cleans
  // up. With `toFirstArchive` the sweep ends at the kill that falls on the
  // first archive's rename into place: the pack threads order a run's
  // operations afresh each time, so that point may come earlier or later
  // than in the run that counted them.
  void SweepKills(const std::function<void()>& before, bool toFirstArchive = false) {
    const std::vector<std::string> list = Points(before);
    const long total = static_cast<long>(list.size());
    ASSERT_GT(total, 20) << "too few points to drill";
    std::string listed;
    for (const std::string& op : list) listed += "  " + op + "\n";
    RecordProperty("points", listed);

    long swept = 0;
    int killed = 0, leftOpen = 0, leftTemporaries = 0, atArchiveWrites = 0;
    bool reachedFirstArchive = false;
    std::string messages;
    for (long n = 1; n <= total && !reachedFirstArchive; ++n) {
      const std::string when = "after a kill at operation " + std::to_string(n) + " of " + std::to_string(total);
      before();
      if (HasFailure()) return;
      std::string killedAt;
      const int status = RunKilledAt(n, &killedAt);
      ++swept;
      EXPECT_EQ(status, kKilled) << when << ": the run was not killed";
      if (status == kKilled) ++killed;
      ExpectMetastockFilesIntact(when);
      ExpectOnlyCompleteArchives(when);
      ExpectEarlierArchivesKept(when);
      if (fs::exists(msDir_ / "~MSFL.USR")) ++leftOpen;
      bool temporary = false;
      for (const auto& [name, bytes] : ReadTree(out_))
        if (name.ends_with(".tmp")) temporary = true;
      if (temporary) ++leftTemporaries;
      if (IsArchiveWriteOperation(killedAt)) {
        ++atArchiveWrites;
        // Nothing else removes a temporary while its run is alive.
        EXPECT_TRUE(temporary) << when << " (" << killedAt << "): no temporary left";
      }
      if (toFirstArchive && killedAt.starts_with("Rename ") && killedAt.ends_with(".omz")) reachedFirstArchive = true;

      // Every other time another program opens the directory first: the
      // killed run's registration must not lock it out.
      if (n % 2 == 1) ExpectOthersCanOpen(when);
      ASSERT_EQ(Run(messages), app::kExitComplete) << "the next run " << when << ":\n" << messages;
      ExpectCleanFinish("after the run that followed a kill at operation " + std::to_string(n));
      if (HasFailure()) return;  // one broken point is enough to read
    }
    EXPECT_EQ(killed, swept);
    if (toFirstArchive) {
      EXPECT_TRUE(reachedFirstArchive) << "no kill fell on the first archive's rename";
    }
    // The kills did fall inside the run: some left the directory open, some
    // an archive's temporary, for the next run to clean up.
    EXPECT_GT(leftOpen, 0);
    EXPECT_GT(atArchiveWrites, 0);
    EXPECT_GT(leftTemporaries, 0);
    RecordProperty("left_open", leftOpen);
    RecordProperty("left_temporaries", leftTemporaries);
    RecordProperty("at_archive_writes", atArchiveWrites);
  }

  static constexpr int kKilled = 128 + SIGKILL;
};

TEST_F(KillDrill, EveryFileOperationOfARun) {
  const std::vector<std::string> list = Points([this] { SeedEarlierArchives(); });
  // The points the drill is for are among them.
  const auto has = [&](const std::string& kind, const std::string& end) {
    for (const std::string& op : list)
      if (op.rfind(kind + " ", 0) == 0 && op.ends_with(end)) return true;
    return false;
  };
  EXPECT_TRUE(has("Rename", "/MASTER")) << "no point at the opening's master rewrite";
  EXPECT_TRUE(has("Write", "~MSFL.LCK")) << "no point while reading";
  EXPECT_TRUE(has("Write", ".tmp")) << "no point while writing an archive under its temporary name";
  EXPECT_TRUE(has("Rename", ".omz")) << "no point between an archive's flush and its rename";
  SweepKills([this] { SeedEarlierArchives(); });
}

// The run after a kill joins the killed run's registration and closes the
// directory as the last program: killed at each of its own points up to
// its first archive (the archives' points are those of the drill above),
// the run after it still cleans up.
TEST_F(KillDrill, EveryFileOperationOfTheRunAfterAKill) {
  // The first run is killed at its first read: registered, directory open.
  const std::vector<std::string> first = Points([this] { SeedEarlierArchives(); });
  long firstRead = 0;
  bool registered = false;
  for (size_t i = 0; i < first.size() && firstRead == 0; ++i) {
    if (first[i].starts_with("Write ") && first[i].ends_with("~MSFL.USR")) registered = true;
    if (registered && first[i].starts_with("Write ") && first[i].ends_with("~MSFL.LCK"))
      firstRead = static_cast<long>(i) + 1;
  }
  ASSERT_GT(firstRead, 0);
  SeedEarlierArchives();
  ASSERT_EQ(RunKilledAt(firstRead), kKilled);
  ASSERT_TRUE(fs::exists(msDir_ / "~MSFL.USR"));
  // What the kill left, kept aside and put back before each run (the
  // copies keep the masters' read-only permissions).
  const fs::path saved = scratch_.Path() / "after-kill";
  fs::create_directories(saved);
  fs::copy(msDir_, saved / "ms", fs::copy_options::recursive);
  fs::copy(out_, saved / "out", fs::copy_options::recursive);
  SweepKills([&] {
    fs::remove_all(msDir_);
    fs::remove_all(out_);
    fs::copy(saved / "ms", msDir_, fs::copy_options::recursive);
    fs::copy(saved / "out", out_, fs::copy_options::recursive);
  }, true);
}

}  // namespace
}  // namespace vz::drill
#endif
