/*
 * Builds the shared drill fixture for non-Windows builds: one process-wide fault plan that the
 * platform's file fault hook consults, a drill folder kept in memory where possible, and the
 * checks run after each drill. InstallFaultPlan stores the plan and hooks FollowPlan, which counts
 * in-scope operations and fails or kills at the target; counts and the first failure stay readable
 * after ClearFaultPlan. TDrill::SetUp runs the console program twice to record the baselines
 * (earlier archives, generated directory, clean archives) that every Expect method compares the
 * folders against.
 */
#ifndef _WIN32
#include "drills/DrillFixture.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>

#include "app/console/ConsoleProgram.h"
#include "app/run/RunFolderLock.h"
#include "metastock/MsDirectory.h"
#include "metastock/MsEmasterLayout.h"
#include "metastock/MsMasterLayout.h"
#include "platform/FileSystem.h"
#include "tools/msgen/MsGen.h"
#include "vuzuz/OmzArchive.h"
#include "vuzuz/OmzIntraday.h"

namespace vz::drill {

namespace fs = std::filesystem;

namespace {

// Shared by every hook call, which may come from several run threads: `seen` is atomic so counting
// needs no lock, while `mutex` guards `failed` and `counted`.
struct TPlanState {
  std::mutex mutex;
  TFaultPlan plan;
  std::atomic<long> seen{0};
  std::string failed;
  std::vector<std::string> counted;  // while the plan only counts
};

// A function-local static, built on first use.
TPlanState& State() {
  static TPlanState state;
  return state;
}

// Any value outside the four listed names prints as "?".
const char* OperationName(platform::FileOperation operation) {
  switch (operation) {
    case platform::FileOperation::Create: return "Create";
    case platform::FileOperation::Write: return "Write";
    case platform::FileOperation::Flush: return "Flush";
    case platform::FileOperation::Rename: return "Rename";
  }
  return "?";
}

// A path is in scope only below the scope folder: with scope "/tmp/x", "/tmp/x/ms/MASTER" counts
// but "/tmp/x" itself and "/tmp/xy/f" do not. InstallFaultPlan strips trailing slashes so the '/'
// test lines up; scope "/" becomes empty and then every absolute path matches.
bool InScope(const std::string& path, const std::string& scope) {
  const std::string normal = fs::path(path).lexically_normal().generic_string();
  return normal.size() > scope.size() && normal.compare(0, scope.size(), scope) == 0 && normal[scope.size()] == '/';
}

// Returns 0 to let the operation go ahead, or the plan's error to fail it. With target 3 and no
// sticky flag, calls 1 and 2 pass, call 3 fails and calls 4 on pass again; with sticky set, 3 and
// every later one fail.
int FollowPlan(platform::FileOperation operation, const std::string& path) {
  TPlanState& state = State();
  if (!InScope(path, state.plan.scope)) return 0;
  if (!state.plan.only.empty() && path.find(state.plan.only) == std::string::npos) return 0;
  const long n = ++state.seen;
  // Only a counting plan keeps the list, so a failing or killing run does not grow it.
  if (state.plan.target == 0) {
    std::lock_guard lock(state.mutex);
    state.counted.push_back(std::string(OperationName(operation)) + " " + path);
  }
  if (state.plan.target == 0 || n < state.plan.target || (n > state.plan.target && !state.plan.sticky)) return 0;
  if (state.plan.kill) {
    if (!state.plan.lastWords.empty()) {
      // Plain stdio: the platform's file functions would call this hook again.
      if (std::FILE* file = std::fopen(state.plan.lastWords.c_str(), "w")) {
        std::fprintf(file, "%s %s", OperationName(operation), path.c_str());
        std::fclose(file);
      }
    }
    // SIGKILL cannot be caught, so the run gets no chance to tidy up, as in a real crash.
    std::raise(SIGKILL);
  }
  std::lock_guard lock(state.mutex);
  // Only the first failure is kept; with sticky set, later ones are still failed but not recorded.
  if (state.failed.empty()) state.failed = std::string(OperationName(operation)) + " " + path;
  return state.plan.error;
}

// The stamp of the directory's opening: the only bytes of MASTER and
// EMASTER an opening and a closing may change in a directory whose list
// they leave alone.
bool IsStampByte(const std::string& name, size_t offset) {
  // Offsets fall in the half-open range [offset, End()) of each file's stamp field.
  if (name == kMsMasterName) return offset >= masterfile::kStamp.offset && offset < masterfile::kStamp.End();
  if (name == kMsEmasterName) return offset >= emasterfile::kStamp.offset && offset < emasterfile::kStamp.End();
  return false;
}

bool IsWorkingFileOrTemporary(const std::string& name) {
  return name.rfind("~MSFL.", 0) == 0 || platform::MatchesWildcard("MS????.TMP", name);
}

// The entries hold the same files as the archive `other`, apart from the
// time of making.
bool SameContents(const std::vector<omz::ArchiveEntry>& entries, const std::string& other) {
  // An unreadable `other`, a different entry count, a different name at any position or different
  // data once time stamps are removed all give false; entries are compared by position, so order
  // matters too.
  std::vector<omz::ArchiveEntry> expected;
  omz::Failure error;
  if (!omz::ReadArchive(Bytes(other.begin(), other.end()), expected, error) || expected.size() != entries.size())
    return false;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].name != expected[i].name ||
        omz::WithoutTimeStamps(entries[i].name, entries[i].data) !=
            omz::WithoutTimeStamps(expected[i].name, expected[i].data))
      return false;
  }
  return true;
}


}  // namespace

msgen::MsGenBar DrillBar(int32_t date, int32_t time, float price, float volume) {
  msgen::MsGenBar bar;
  bar.date = date;
  bar.time = time;
  bar.open = price;
  bar.high = price + 1;
  bar.low = price - 1;
  bar.close = price + 0.5f;
  bar.volume = volume;
  return bar;
}

TDrillFolder::TDrillFolder() {
  // The counter keeps two folders from the same process apart; create_directories also returns
  // false when the folder already exists, so a leftover of the same name sends this drill to the
  // scratch folder.
  static std::atomic<unsigned> counter{0};
  std::error_code ec;
  const fs::path memory = "/dev/shm";
  if (fs::is_directory(memory, ec)) {
    const fs::path mine = memory / ("vz-drill-" + fs::path(fallback_.Path()).filename().string() + "-" +
                                    std::to_string(counter++));
    if (fs::create_directories(mine, ec)) path_ = mine;
  }
  if (path_.empty()) path_ = fallback_.Path();
}

TDrillFolder::~TDrillFolder() {
  if (path_ == fallback_.Path()) return;  // the scratch folder removes itself
  std::error_code ec;
  // The runs leave masters read-only between a kill and the next run.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
  // Errors are ignored through `ec`, so a folder that cannot be removed does not fail the test.
  fs::remove_all(path_, ec);
}

void InstallFaultPlan(const TFaultPlan& plan) {
  TPlanState& state = State();
  platform::SetFileFaultHookForTesting(nullptr);
  // The hook is off while the plan is replaced, so no call sees it half-written.
  state.plan = plan;
  state.plan.scope = fs::path(plan.scope).lexically_normal().generic_string();
  while (!state.plan.scope.empty() && state.plan.scope.back() == '/') state.plan.scope.pop_back();
  state.seen = 0;
  state.failed.clear();
  state.counted.clear();
  platform::SetFileFaultHookForTesting(&FollowPlan);
}

// Only unhooks: the count, the list and the first failure stay as they were for the checks that
// follow.
void ClearFaultPlan() { platform::SetFileFaultHookForTesting(nullptr); }

long CountedOperations() { return State().seen; }

std::vector<std::string> CountedOperationList() {
  std::lock_guard lock(State().mutex);
  return State().counted;
}

std::string FailedOperation() {
  std::lock_guard lock(State().mutex);
  return State().failed;
}

TTree ReadTree(const fs::path& root) {
  TTree tree;
  std::error_code ec;
  // Only regular files are taken, and an iteration error ends the walk quietly, leaving a partial
  // tree.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file()) tree[it->path().lexically_relative(root).generic_string()] = test::ReadFileBytes(it->path());
  return tree;
}

int RunConsole(const std::vector<std::string>& args, std::string& messages) {
  std::ostringstream text;
  app::ConsoleProgramOptions options;
  // Output and errors share one stream, so `messages` holds them interleaved in the order printed.
  options.out = &text;
  options.err = &text;
  // Reading stored settings finds none, writing pretends to succeed, and no default MetaStock
  // folder is offered.
  options.services.readStored = [](platform::StoredValues&) { return false; };
  options.services.writeStored = [](const platform::StoredValues&) { return true; };
  options.services.defaultMsDir = [] { return std::string(); };
  const int status = app::RunConsoleProgram(args, options);
  messages = text.str();
  return status;
}

void TDrill::SetUp() {
  msDir_ = scratch_.Path() / "ms";
  out_ = scratch_.Path() / "out";
  std::string messages;
  // An earlier run over other prices: the archives this one replaces.
  WriteDirectory(100);
  ASSERT_EQ(Run(messages), app::kExitComplete) << messages;
  earlier_ = ReadTree(out_);
  fs::remove_all(out_);
  fs::remove_all(msDir_);
  // The directory of the drills and a clean run over it: what every
  // archive must be.
  WriteDirectory(0);
  // Taken before the clean run, so the check just below also shows the run changed nothing beyond
  // the stamps.
  msBefore_ = ReadTree(msDir_);
  ASSERT_EQ(Run(messages), app::kExitComplete) << messages;
  reference_ = ReadTree(out_);
  ASSERT_EQ(reference_.size(), 5u) << messages;  // two months, three days
  ASSERT_EQ(earlier_.size(), reference_.size());
  fs::remove_all(out_);
  ExpectMetastockFilesIntact("after the clean run");
}

void TDrill::WriteDirectory(float priceOffset) {
  msgen::MsGenDirectory directory;
  int fileNumber = 1;
  // File numbers 1 and 2 go to the daily securities and 3 to the intraday one.
  for (const char* symbol : {"ACME", "BETA"}) {
    msgen::MsGenSecurity daily;
    daily.fileNumber = fileNumber++;
    daily.symbol = symbol;
    daily.name = std::string(symbol) + " daily";
    daily.fieldMask = msgen::kMaskDohlcv;
    for (int32_t date : {20261001, 20261002, 20261030, 20261102, 20261103, 20261130})
      daily.bars.push_back(DrillBar(date, 0, priceOffset + 10.0f + static_cast<float>(date % 100), 1000));
    directory.securities.push_back(daily);
  }
  msgen::MsGenSecurity intraday;
  intraday.fileNumber = fileNumber++;
  intraday.symbol = "INTR";
  intraday.name = "INTR hourly";
  intraday.period = 'I';
  intraday.interval = 60;
  intraday.fieldMask = msgen::kMaskDtohlcv;
  for (int32_t date : {20261102, 20261103, 20261104})
    for (int32_t time : {100000, 110000, 120000})
      intraday.bars.push_back(DrillBar(date, time, priceOffset + 20.0f + static_cast<float>(time / 10000), 50));
  directory.securities.push_back(intraday);
  std::string error;
  ASSERT_TRUE(msgen::WriteMetastockDirectory(directory, msDir_, &error)) << error;
}

void TDrill::SeedEarlierArchives() const {
  // Anything a previous drill left in the output folder goes first.
  fs::remove_all(out_);
  for (const auto& [name, bytes] : earlier_) {
    fs::create_directories((out_ / name).parent_path());
    test::WriteFileBytes(out_ / name, bytes);
  }
}

void TDrill::ExpectEarlierArchivesKept(const std::string& when) const {
  for (const auto& [name, bytes] : earlier_)
    EXPECT_TRUE(fs::is_regular_file(out_ / name)) << "earlier archive " << name << " is gone " << when;
}

std::vector<std::string> TDrill::RunArguments() const {
  // The date range spans every generated bar, from 1 October to 30 November.
  return {"/m:" + msDir_.string(), "/o:" + out_.string(), "/f:20261001", "/t:20261201", "/i:n"};
}

int TDrill::Run(std::string& messages) const { return RunConsole(RunArguments(), messages); }

void TDrill::ExpectMetastockFilesIntact(const std::string& when) const {
  const TTree now = ReadTree(msDir_);
  for (const auto& [name, before] : msBefore_) {
    const auto it = now.find(name);
    if (it == now.end()) {
      ADD_FAILURE() << name << " is gone " << when;
      continue;
    }
    const std::string& after = it->second;
    // A size change is reported alone, without a byte comparison.
    if (after.size() != before.size()) {
      ADD_FAILURE() << name << " holds " << after.size() << " bytes instead of " << before.size() << " " << when;
      continue;
    }
    for (size_t i = 0; i < after.size(); ++i) {
      if (after[i] != before[i] && !IsStampByte(name, i)) {
        ADD_FAILURE() << name << " differs at byte " << i << " " << when;
        // Only the first differing byte of a file is reported.
        break;
      }
    }
  }
  // New files are flagged unless they are working files or temporaries; ExpectDirectoryClosed is
  // the check that rejects those as well.
  for (const auto& [name, bytes] : now)
    if (!msBefore_.count(name) && !IsWorkingFileOrTemporary(name))
      ADD_FAILURE() << "the MetaStock directory gained " << name << " " << when;
}

void TDrill::ExpectOnlyCompleteArchives(const std::string& when, bool newOnly) const {
  for (const auto& [name, bytes] : ReadTree(out_)) {
    if (name.ends_with(".tmp")) continue;  // a temporary, never taken for an archive
    // A killed run's lock file: its lock went with the process, and the
    // next run takes the file over and removes it.
    if (name == app::kRunLockFileName) continue;
    if (!name.ends_with(".omz")) {
      ADD_FAILURE() << "the output folder holds " << name << " " << when;
      continue;
    }
    std::vector<omz::ArchiveEntry> entries;
    omz::Failure error;
    if (!omz::ReadArchive(Bytes(bytes.begin(), bytes.end()), entries, error)) {
      ADD_FAILURE() << name << " does not read back whole " << when << ": " << error.text;
      continue;
    }
    for (const auto& entry : entries)
      EXPECT_TRUE(entry.expanded) << name << " entry " << entry.name << " does not expand " << when;
    // An archive is matched only against the baseline under its own name, so a complete archive
    // under an unexpected name fails.
    const bool isNew = reference_.count(name) && SameContents(entries, reference_.at(name));
    const bool isEarlier = !newOnly && earlier_.count(name) && SameContents(entries, earlier_.at(name));
    EXPECT_TRUE(isNew || isEarlier) << name << " is neither the complete new archive"
                                    << (newOnly ? "" : " nor the earlier one") << " " << when;
  }
}

void TDrill::ExpectCompleteOutput(const std::string& when) const {
  const TTree out = ReadTree(out_);
  std::vector<std::string> names, expected;
  // Both lists come out of maps in sorted order, so they compare equal exactly when the names
  // match; a temporary or lock file that ExpectOnlyCompleteArchives skips fails here.
  for (const auto& [name, bytes] : out) names.push_back(name);
  for (const auto& [name, bytes] : reference_) expected.push_back(name);
  EXPECT_EQ(names, expected) << when;
  ExpectOnlyCompleteArchives(when, true);
}

void TDrill::ExpectDirectoryClosed(const std::string& when) const {
  std::vector<std::string> msNames, msExpected;
  // An exact name match, so any working file or temporary left behind fails here.
  for (const auto& [name, bytes] : ReadTree(msDir_)) msNames.push_back(name);
  for (const auto& [name, bytes] : msBefore_) msExpected.push_back(name);
  EXPECT_EQ(msNames, msExpected) << "working files or temporaries left " << when;
  ExpectMetastockFilesIntact(when);
  EXPECT_FALSE(platform::IsReadOnly((msDir_ / kMsMasterName).string())) << when;
  EXPECT_FALSE(platform::IsReadOnly((msDir_ / kMsEmasterName).string())) << when;
}

void TDrill::ExpectCleanFinish(const std::string& when) const {
  ExpectCompleteOutput(when);
  ExpectDirectoryClosed(when);
  // A run that ended lets its folder go: no lock file stays.
  EXPECT_FALSE(std::filesystem::exists(out_ / app::kRunLockFileName)) << "the run left its lock file " << when;
}

void TDrill::ExpectOthersCanOpen(const std::string& when) const {
  MsDirectory* other = MsOpenDirectory(msDir_.string(), 100, "Drill other program", "someone else");
  // A failed open stops only this method; the calling test goes on.
  ASSERT_NE(other, nullptr) << "another program cannot open the directory " << when << ": " << MsLastError();
  // MsCloseDirectory must return 1 for the close to count as a success here.
  EXPECT_EQ(MsCloseDirectory(other), 1) << when << ": " << MsLastError();
  ExpectMetastockFilesIntact(when + ", after another program opened and closed it");
}

}  // namespace vz::drill
#endif
