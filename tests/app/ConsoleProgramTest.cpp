/*
 * Tests RunConsoleProgram end to end through ConsoleProgramOptions whose services are all faked.
 * The fakes cover the conversion stages, GlobalServer, the clock, sleeping and the stored
 * settings. The fixture builds a MetaStock folder with empty MASTER and EMASTER files, sends both
 * output streams into strings, and records fake calls in a shared log, so tests can check what ran
 * and what was never reached. Fixture fields such as failAt_, stopIn_ and serverRunning_ are read
 * when the program asks for stages or a server, so each case sets them before calling Run. Child
 * processes cover Ctrl+C, a full disk and a second run holding the output folder's lock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include "RunFakes.h"
#include "app/console/ConsoleProgram.h"
#include "app/run/PathText.h"
#include "app/run/RunFolderLock.h"
#include "app/run/ProgramVersion.h"
#include "platform/ConsoleSignal.h"
#include "platform/Process.h"
#include "support/ChildProcess.h"
#include "support/ScratchDir.h"

namespace vz::app {
namespace {

constexpr double kToday = 45000.5;

// A directory as the command line stores it (lower-cased where names ignore case).
std::string StoredDir(const std::filesystem::path& path) {
  // Stored directories end with the separator, which is appended here before any lower-casing.
  const std::string text = WithDirSeparator(path.string());
  return kCaseSensitiveFileNames ? text : LowerAscii(text);
}

class ConsoleProgramTest : public testing::Test {
protected:
  // Wires every service to a fake that reads fixture fields, so each test can steer the run by
  // setting fields before Run.
  ConsoleProgramTest() {
    msDir_ = scratch_.Path() / "ms";
    WriteMasters(msDir_);
    options_.out = &out_;
    options_.err = &err_;
    options_.sampleDir = (scratch_.Path() / "bin" / "sample").string();
    auto& services = options_.services;
    // Copies the settings the program hands over, so tests can inspect them; a test whose run
    // never reaches the stages sees a default TRunSettings.
    services.makeStages = [this](const TRunSettings& settings, IRunStatus& status) {
      runSettings_ = settings;
      auto stages = std::make_unique<test::TFakeStages>(log_);
      stages->failAt = failAt_;
      stages->leftOut = leftOut_;
      // Each stage sets its status, which becomes the "Failed: working in export" line. When the
      // stage matches stopIn_, the callback acts as Ctrl+C and waits up to 1000 × 10 ms = 10 s for
      // the program to turn stopRequested into a status stop request.
      stages->onStage = [this, &status](const std::string& stage) {
        status.SetStatus("working in " + stage);
        if (stage != stopIn_) return;
        stopPressed_ = true;  // Ctrl+C; the program turns it into a stop request
        for (int i = 0; i < 1000 && !status.StopRequested(); ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
      };
      return stages;
    };
    // When serverRunning_ is set, the fake server exists and reports a failed import, which leads
    // to kExitImportFailed.
    services.makeGlobalServer = [this](automation::StepLog) -> std::unique_ptr<automation::IGlobalServer> {
      auto server = std::make_unique<test::TFakeGlobalServer>(log_);
      server->running = serverRunning_;
      // The Linux program has no GlobalServer windows at all.
      server->onThisSystem = serverRunning_;
      server->importResults = {automation::ImportOutcome::Failed};
      return server;
    };
    // Waits return at once, so the run-lock wait costs nothing except in the test that replaces
    // this.
    services.sleep = [](int) {};
    services.deleteClock = [](double d) { return d; };
    services.nextStartDate = [](const std::string&, double today) { return today - 90; };
    services.now = [] { return kToday; };
    services.defaultMsDir = [] { return std::string(); };
    // Returns false when nothing is stored, so the program falls back to its own defaults.
    services.readStored = [this](platform::StoredValues& values) {
      log_.Add("read-stored");
      values = stored_;
      return !stored_.empty();
    };
    // Keeps what would be stored, and fails when storeWritable_ is false.
    services.writeStored = [this](const platform::StoredValues& values) {
      log_.Add("write-stored");
      written_ = values;
      return storeWritable_;
    };
    // Atomic because onStage sets the flag and then waits for the program to read it through this
    // function.
    options_.stopRequested = [this] { return stopPressed_.load(); };
  }

  // Two empty index files are enough for the directory check; a folder without MASTER is refused.
  static void WriteMasters(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    test::WriteFileBytes(dir / "MASTER", "");
    test::WriteFileBytes(dir / "EMASTER", "");
  }
  int Run(const std::vector<std::string>& args) { return RunConsoleProgram(args, options_); }
  // Searches the whole shared log, so it reports calls made in any earlier Run of the same test.
  bool Logged(const std::string& entry) {
    const auto entries = log_.Entries();
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
  }

  test::TScratchDir scratch_;
  std::filesystem::path msDir_;
  std::ostringstream out_;
  std::ostringstream err_;
  ConsoleProgramOptions options_;
  test::TCallLog log_;
  std::string failAt_;
  std::string stopIn_;
  bool serverRunning_ = false;
  bool leftOut_ = false;  // the export reports data left out
  std::atomic<bool> stopPressed_{false};
  TRunSettings runSettings_;
  platform::StoredValues stored_;
  platform::StoredValues written_;
  bool storeWritable_ = true;
};

// Returns the first value with that name, or "(missing)", so an absent key shows up clearly in a
// failure.
std::string StoredValue(const platform::StoredValues& values, const std::string& name) {
  for (const auto& [key, value] : values)
    if (key == name) return value;
  return "(missing)";
}

// Runs a test body in another current folder.
class TCurrentDir {
public:
  // Restores the previous folder in the destructor, so it still happens when an ASSERT leaves the
  // test body early.
  explicit TCurrentDir(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~TCurrentDir() { std::filesystem::current_path(previous_); }

private:
  std::filesystem::path previous_;
};

// A stream whose every write fails, as on a full disk.
class TFailingBuffer final : public std::streambuf {
protected:
  // Reporting eof on overflow and zero characters written sets the stream's badbit, which is how
  // the program should notice failed output.
  int overflow(int) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

struct ExitCase {
  const char* name;
  std::string failAt;
  std::string stopIn;
  bool serverRunning;
  bool validMsDir;
  int status;
  std::string errText;
  // Defaults to false, so only the two left-out rows need to give it.
  bool leftOut = false;
};

TEST_F(ConsoleProgramTest, ExitStatusTellsHowTheRunEnded) {
  const ExitCase cases[] = {
      {"complete", "", "", false, true, kExitComplete, "Export complete.\n"},
      {"stage failed", "export", "", false, true, kExitStageFailed, "Failed: working in export\n"},
      {"ctrl+c", "", "collect", false, true, kExitTerminated, "Terminated.\n"},
      // The final status goes on to say what GlobalServer lost.
      {"import failed", "", "", true, true, kExitImportFailed, "Export complete, but import failed. GlobalServer's"},
      {"settings refused", "", "", false, false, kExitInvalidSettings,
       "error: Invalid MetaStock directory.\n  " + StoredDir(scratch_.Path()) + ": no MASTER file\n"},
      {"left out", "", "", false, true, kExitLeftOut, "Export complete, but some data was left out.\n", true},
      // A failed import comes first: it asks the user to act.
      {"left out and import failed", "", "", true, true, kExitImportFailed, "Export complete, but import failed. ",
       true},
  };
  // The fixture persists across cases, so the error text, the stop flag and the fake settings are
  // reset for each one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    err_.str("");
    failAt_ = c.failAt;
    stopIn_ = c.stopIn;
    stopPressed_ = false;
    serverRunning_ = c.serverRunning;
    leftOut_ = c.leftOut;
    // The scratch root has no MASTER file, so that case is refused before any stage runs.
    const auto msDir = c.validMsDir ? msDir_ : scratch_.Path();
    const int status = Run({"/m:" + msDir.string(), "-o:" + (scratch_.Path() / "out").string()});
    EXPECT_EQ(status, c.status);
    // The error text is matched as a substring, so a row may give only the start of a longer
    // status.
    EXPECT_NE(err_.str().find(c.errText), std::string::npos) << err_.str();
  }
  EXPECT_TRUE(Logged("read-stored"));
  EXPECT_FALSE(Logged("write-stored"));  // a run never stores its switches
}

TEST_F(ConsoleProgramTest, RefusesASwitchItCannotReadBeforeAnythingRuns) {
  const struct {
    const char* arg;
    const char* reason;
  } cases[] = {
      {"/f:2026-11-01", "the date must be YYYYMMDD or YYMMDD"},
      {"/f:20261131", "there is no such date"},
      {"/f:2026110", "the date must be YYYYMMDD or YYMMDD"},
      {"/T:20261201x", "the date must be YYYYMMDD or YYMMDD"},
      {"/a:no", "the value must be"},
      {"/mnt/data", "a directory follows a colon"},
      {"data/dir", "not a switch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    err_.str("");
    // Each bad argument ends the command with kExitSetupFailed and an "error: ARG: reason" line,
    // both for a run and for --set-defaults.
    EXPECT_EQ(Run({"/m:" + msDir_.string(), c.arg}), kExitSetupFailed);
    EXPECT_NE(err_.str().find(std::string("error: ") + c.arg + ": " + c.reason), std::string::npos) << err_.str();
    EXPECT_EQ(Run({"--set-defaults", c.arg}), kExitSetupFailed);
  }
  // Arguments are checked before the stored settings are read, so the call log stays empty.
  EXPECT_TRUE(log_.Entries().empty());  // not even the stored settings were read
}

TEST_F(ConsoleProgramTest, SwitchesApplyToTheirRunOnlyAndTheRunPrintsItsSettings) {
  // The stored defaults conflict with /s and /a:n, so the checks show that the switches win for
  // this run.
  stored_ = {{"EdtSelected_Checked", "False"}, {"EdtCreate_Checked", "True"}};
  options_.smartImportAvailable = false;
  const std::string ms = "/m:" + msDir_.string();
  const std::string out = "/o:" + (scratch_.Path() / "out").string();
  ASSERT_EQ(Run({ms, out, "/s", "/a:n", "/f:20230101", "/t:20261201"}), kExitComplete) << err_.str();
  EXPECT_TRUE(runSettings_.selected);
  EXPECT_FALSE(runSettings_.create);
  const std::string text = err_.str();
  for (const std::string& line :
       {"MetaStock directory: " + StoredDir(msDir_) + "\n", "Output directory:    " + StoredDir(scratch_.Path() / "out"),
        std::string("Range:               2023-01-01 00:00 to 2026-12-01 00:00\n"),
        std::string("To is midnight at the start of 2026-12-01: that day's intraday bars are left out."),
        std::string("Create archives: off, process selected securities: on, Smart import: on, delete data: on\n"),
        std::string("Create archives is off: this run converts nothing.\n"),
        std::string("Smart import needs GlobalServer's windows, which this system does not have: it is skipped.\n")})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  // The settings are printed before the result line.
  EXPECT_LT(text.find("Range:"), text.find("Export complete."));
  EXPECT_EQ(text.find("Archives are in"), std::string::npos);  // it made none
  EXPECT_FALSE(Logged("write-stored"));

  // The next run has the stored defaults again; /f: before a changing /o:
  // is replaced, and the printout says so.
  err_.str("");
  // A run without switches gets the stored selected and create values back. The /f: comes before a
  // changed /o:, so From becomes kToday − 90.
  ASSERT_EQ(Run({ms, "/f:20230101", out}), kExitComplete) << err_.str();
  EXPECT_FALSE(runSettings_.selected);
  EXPECT_TRUE(runSettings_.create);
  EXPECT_EQ(runSettings_.from, kToday - 90);
  EXPECT_NE(err_.str().find("an /o: after the /f: replaced it"), std::string::npos) << err_.str();
  // Without /t:, To is 23:59 of today, so the note about midnight does not appear.
  EXPECT_EQ(err_.str().find("To is midnight"), std::string::npos) << err_.str();  // today 23:59
  EXPECT_EQ(err_.str().find("converts nothing"), std::string::npos) << err_.str();
}

TEST_F(ConsoleProgramTest, TheMemoryBudgetIsPrintedWithTheSettings) {
  const std::string ms = "/m:" + msDir_.string();
  ASSERT_EQ(Run({ms, "/b:256"}), kExitComplete) << err_.str();
  EXPECT_EQ(runSettings_.memoryBudgetMiB, 256);
  EXPECT_NE(err_.str().find("Memory budget:       256 MiB (/b:)\n"), std::string::npos) << err_.str();
  err_.str("");
  ASSERT_EQ(Run({ms}), kExitComplete) << err_.str();
  // A value of 0 means no budget was given, and the program uses its own default rule.
  EXPECT_EQ(runSettings_.memoryBudgetMiB, 0);  // the default: a switch applies to its run only
  EXPECT_NE(err_.str().find("(a quarter of the memory, at most 2048 MiB; /b: sets another)"), std::string::npos)
      << err_.str();
}

TEST_F(ConsoleProgramTest, RelativeDirectoriesAreTakenFromTheCurrentFolder) {
  TCurrentDir inScratch(scratch_.Path());
  // Both relative paths, including the quoted one with a subfolder, are resolved against the
  // current folder.
  ASSERT_EQ(Run({"/m:ms", "-o:\"out/sub\""}), kExitComplete) << err_.str();
  EXPECT_EQ(runSettings_.msDir, StoredDir(scratch_.Path() / "ms"));
  EXPECT_EQ(runSettings_.output, StoredDir(scratch_.Path() / "out" / "sub"));

  // --set-defaults stores the absolute form of a relative folder.
  ASSERT_EQ(Run({"--set-defaults", "/o:out", "/s", "/i:n"}), kExitComplete) << err_.str();
  EXPECT_EQ(StoredValue(written_, "EdtOutput_Text"), StoredDir(scratch_.Path() / "out"));
}

TEST_F(ConsoleProgramTest, SetDefaultsStoresTheSwitchesAndRunsNothing) {
  stored_ = {{"EdtMsDir_Text", msDir_.string()}, {"EdtDelete_Checked", "True"}};
  // Keys not named by a switch, such as the folder, are written back unchanged, and each switch
  // overwrites its own key.
  ASSERT_EQ(Run({"--set-defaults", "/s", "/i:n", "/d:n"}), kExitComplete) << err_.str();
  EXPECT_EQ(StoredValue(written_, "EdtMsDir_Text"), msDir_.string());
  EXPECT_EQ(StoredValue(written_, "EdtSelected_Checked"), "True");
  EXPECT_EQ(StoredValue(written_, "EdtImport_Checked"), "False");
  EXPECT_EQ(StoredValue(written_, "EdtDelete_Checked"), "False");
  EXPECT_NE(out_.str().find("Stored defaults"), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("process selected securities: on, Smart import: off, delete data: off"), std::string::npos)
      << out_.str();

  // Dates and run flags belong to one run; a store that cannot be written fails.
  for (const char* arg : {"/f:20230101", "/t:20230101", "/g", "/x"}) {
    // Dates and the automatic flags apply to a single run and cannot be stored; each one fails
    // with "not stored".
    EXPECT_EQ(Run({"--set-defaults", arg}), kExitSetupFailed) << arg;
    EXPECT_NE(err_.str().find(std::string(arg) + ": not stored"), std::string::npos) << err_.str();
  }
  storeWritable_ = false;
  EXPECT_EQ(Run({"--set-defaults", "/s:n"}), kExitSetupFailed);
  EXPECT_NE(err_.str().find("error: cannot store the defaults"), std::string::npos) << err_.str();
  // makeStages was never called, so runSettings_ still holds its default, empty folder.
  EXPECT_TRUE(runSettings_.msDir.empty());  // no run was started
}

// project(VERSION), and the commit id in a build from a git checkout.
TEST(ProgramVersion, IsTheProjectVersionWithTheCommitWhenKnown) {
  const std::string version = kProgramVersion;
  // Three dot-separated numbers, optionally followed by a 7- to 40-digit hex commit id in
  // parentheses.
  EXPECT_TRUE(std::regex_match(version, std::regex(R"(\d+\.\d+\.\d+( \([0-9a-f]{7,40}\))?)"))) << version;
  // A search position of 0 checks that the string starts with the configured version number.
  EXPECT_EQ(version.rfind(VZ_PROGRAM_VERSION_NUMBER, 0), 0u) << version;
}

TEST_F(ConsoleProgramTest, OutputThatCannotBeWrittenFailsTheCommand) {
  TFailingBuffer failing;
  std::ostream broken(&failing);
  options_.out = &broken;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"--version"}, {"--set-defaults"}}) {
    err_.str("");
    // The output streams are checked after writing, so help, version and --set-defaults all fail
    // when nothing could be written.
    EXPECT_EQ(Run(args), kExitSetupFailed) << args[0];
    EXPECT_NE(err_.str().find("error: cannot write the output"), std::string::npos) << err_.str();
  }
}

#ifndef _WIN32
VZ_TEST_CHILD(HelpIntoAFullDisk) {
  // Writes to /dev/full fail as on a full disk. Returning 99 when it cannot be opened makes the
  // parent's comparison fail.
  if (!std::freopen("/dev/full", "w", stdout)) return 99;
  ConsoleProgramOptions options;
  return RunConsoleProgram({"--help"}, options);
}

TEST(ConsoleProgramStdout, FullDiskGivesAFailureStatus) {
  EXPECT_EQ(test::RunChild("HelpIntoAFullDisk", {}), kExitSetupFailed);
}
#endif

TEST_F(ConsoleProgramTest, RunsAtOnceAndEndsWithTheRun) {
  EXPECT_EQ(Run({"/m:" + msDir_.string(), "/o:" + (scratch_.Path() / "out").string(), "/f:20230101"}),
            kExitComplete);
  // A console run starts on its own and closes when done, with no switches needed.
  EXPECT_TRUE(runSettings_.autoStart);
  EXPECT_TRUE(runSettings_.autoClose);
  EXPECT_EQ(runSettings_.from, 44927);
  // The default To is 23:59 of today: day 45000, plus one day, minus one minute (1/1440 of a day)
  // gives 45000.999….
  EXPECT_EQ(runSettings_.to, 45000 + 1 - 1.0 / 1440);
  EXPECT_NE(err_.str().find("Archives are in " + StoredDir(scratch_.Path() / "out")),
            std::string::npos);
}

// Another run holds the output folder (a child process of this test that
// has taken its lock): this run waits its few seconds, does nothing, and
// ends with exit 2, naming the holder's start and process id in its status
// and its log.
TEST_F(ConsoleProgramTest, ASecondRunOnTheSameOutputFolderEndsWithExit2NamingTheFirst) {
  const auto out = scratch_.Path() / "out";
  std::filesystem::create_directories(out);
  platform::TProcess holder;
  // The child takes the folder's lock and writes ready.txt holding its process id, then waits for
  // a stop file.
  ASSERT_TRUE(holder.Start(test::ChildCommand("HoldRunFolder", {out.string(), "hold"})));
  // Polls for up to 300 × 100 ms = 30 s for the child to be ready.
  for (int i = 0; i < 300 && !std::filesystem::exists(out / "ready.txt"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(std::filesystem::exists(out / "ready.txt"));
  const std::string holderPid = test::ReadFileBytes(out / "ready.txt");
  const std::string runLog = (scratch_.Path() / "runs.log").string();
  options_.services.defaultRunLog = [runLog] { return runLog; };
  // Real sleeping, so the program's lock wait takes real time and can be measured.
  options_.services.sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };

  const auto started = std::chrono::steady_clock::now();
  const int status = Run({"/m:" + msDir_.string(), "/o:" + out.string()});
  const auto waited = std::chrono::steady_clock::now() - started;
  // Tells the holder to release the lock and exit; its exit status must be 0.
  test::WriteFileBytes(out / "stop", "");
  EXPECT_EQ(holder.Wait(), 0);

  EXPECT_EQ(status, kExitInvalidSettings);
  const std::string held = "is in use by another run (started 2026-12-11 22:30:00, process " + holderPid + ")";
  EXPECT_NE(err_.str().find("Failed: The output folder " + StoredDir(out)), std::string::npos) << err_.str();
  EXPECT_NE(err_.str().find(held), std::string::npos) << err_.str();
  const std::string log = test::ReadFileBytes(runLog);
  EXPECT_NE(log.find("Note: The output folder"), std::string::npos) << log;
  EXPECT_NE(log.find(held), std::string::npos) << log;
  EXPECT_NE(log.find("exit status 2"), std::string::npos) << log;
  // Nothing of the run happened: no stage began.
  EXPECT_FALSE(Logged("analyse"));
  // The run waited at least kRunLockWaitMs, and at most 20 s longer, before giving up.
  EXPECT_GE(waited, std::chrono::milliseconds(kRunLockWaitMs));
  EXPECT_LT(waited, std::chrono::milliseconds(kRunLockWaitMs + 20000));

  // The holder has gone: the folder is free again, and no lock file stays.
  err_.str("");
  // Once the holder has exited, the same command completes and leaves no lock file behind.
  EXPECT_EQ(Run({"/m:" + msDir_.string(), "/o:" + out.string()}), kExitComplete) << err_.str();
  EXPECT_FALSE(std::filesystem::exists(out / kRunLockFileName));
}

TEST_F(ConsoleProgramTest, HelpNamesEverySwitchWithAnExample) {
  EXPECT_EQ(Run({"--help"}), kExitComplete);
  // The help text must name every switch, the example, the notes on midnight and Smart import, and
  // every exit status with its code.
  for (const char* text : {"/m:DIR", "/m ", "/o:DIR", "/f:DATE", "/t:DATE", "/a[:V]", "/s[:V]", "/i[:V]", "/i:d",
                           "/i:i", "/d[:V]", "/b:MiB", "/g", "/x", "--version", "--list", "--bars", "--unzip", "--dump",
                           "Example:", "--set-defaults", "--force", "--check-import", "midnight at the START", "there Smart import is always skipped",
                           "\n  0    \"Export complete.\"", "\n  1    usage", "\n  2    settings refused",
                           "\n  3    a conversion stage failed", "\n  4    \"Export complete, but import failed.\"",
                           "\n  5    the export completed, but left something out", "\n  130  stopped"})
    EXPECT_NE(out_.str().find(text), std::string::npos) << text;
  out_.str("");
  EXPECT_EQ(Run({"--version"}), kExitComplete);
  // --version prints exactly one line, the program name and kProgramVersion.
  EXPECT_EQ(out_.str(), std::string("vuzuz-archive-creator ") + kProgramVersion + "\n");
  EXPECT_EQ(Run({"--frobnicate"}), kExitSetupFailed);
  EXPECT_EQ(Run({"--dump"}), kExitSetupFailed);  // missing its argument
  // None of these commands read the stored settings or started a stage.
  EXPECT_TRUE(log_.Entries().empty());            // none of these ran anything
}

TEST_F(ConsoleProgramTest, NoArgumentsOrSampleConvertTheSample) {
  const auto sample = scratch_.Path() / "bin" / "sample";
  int writes = 0;
  // Counts the calls and writes a minimal MetaStock folder; an empty returned string means
  // success.
  options_.writeSample = [&](const std::string& dir) {
    ++writes;
    WriteMasters(dir);
    return std::string();
  };
  options_.sampleRange = [](double& first, double& last) {
    first = 44927;  // 2023-01-01
    last = 44990;
  };
  // With no arguments, the sample is written under sampleDir and converted into its output folder,
  // and From comes from sampleRange.
  EXPECT_EQ(Run({}), kExitComplete);
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(runSettings_.msDir, StoredDir(sample / "metastock"));
  EXPECT_EQ(runSettings_.output, StoredDir(sample / "output"));
  EXPECT_EQ(runSettings_.from, 44927);
  EXPECT_TRUE(std::filesystem::is_directory(sample / "output"));
  EXPECT_NE(err_.str().find("Archives are in"), std::string::npos);
  // The sample leaves the stored settings alone, and is written only once.
  EXPECT_FALSE(Logged("read-stored"));
  EXPECT_FALSE(Logged("write-stored"));
  // The sample folder already exists, so writeSample is not called again.
  EXPECT_EQ(Run({"--sample"}), kExitComplete);  // the same as no arguments
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(runSettings_.msDir, StoredDir(sample / "metastock"));

  // Returns an error text, and a new sampleDir forces another write, so the run fails with that
  // text.
  options_.writeSample = [](const std::string&) { return std::string("disk full"); };
  options_.sampleDir = (scratch_.Path() / "elsewhere" / "sample").string();
  EXPECT_EQ(Run({}), kExitSetupFailed);
  EXPECT_NE(err_.str().find("disk full"), std::string::npos);
}

VZ_TEST_CHILD(ConsoleStopSignal) {
  // The handler must record SIGINT instead of letting the default action end the process.
  platform::InstallConsoleStopHandler();
  // A stop request before the signal exits with 2, so the parent tells that case apart from a
  // missed one.
  if (platform::ConsoleStopRequested()) return 2;
  std::raise(SIGINT);  // the process must survive and remember it
  return platform::ConsoleStopRequested() ? 0 : 1;
}

// The signal is raised in a child process, so this test process never receives SIGINT.
TEST(ConsoleSignal, CtrlCBecomesAStopRequest) { EXPECT_EQ(test::RunChild("ConsoleStopSignal", {}), 0); }

}  // namespace
}  // namespace vz::app
