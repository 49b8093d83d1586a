// --check-import against GlobalServer on the simulated desktop: each step
// reported, GlobalServer left as it was, 0 only when a scheduled run could
// import.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

#include "LentDesktop.h"
#include "app/console/ConsoleProgram.h"
#include "app/record/ImportState.h"
#include "app/run/PathText.h"
#include "app/run/RunFolderLock.h"
#include "automation/GlobalServerWindows.h"
#include "automation/SimGlobalServer.h"
#include "support/ScratchDir.h"

namespace vz::app {
namespace {

using test::SimServerBehaviour;
using test::TSimDesktop;
using test::TSimGlobalServer;

// A fixed "today" given as a day count with no time part; the lock test expects it printed as
// 2001-04-02 00:00:00.
constexpr double kApril2_2001 = 36983;

// A directory as the command line stores it (lower-cased where names
// ignore case).
std::string StoredDir(const std::filesystem::path& path) {
  const std::string text = WithDirSeparator(path.string());
  return kCaseSensitiveFileNames ? text : LowerAscii(text);
}

class CheckImportCommandTest : public testing::Test {
protected:
  // The scratch folder gets one archive at its top and two inside 2001_03, which the report counts
  // as 1 monthly and 2 day archives. The services are stubs: a fixed clock, nothing stored to
  // read, a store that only sets stored_, and a GlobalServer driven on whatever desktop_ currently
  // points to.
  CheckImportCommandTest() {
    const auto& dir = scratch_.Path();
    std::filesystem::create_directories(dir / "2001_03");
    for (const char* name : {"d0103.omz", "2001_03/i010302.omz", "2001_03/i010303.omz"})
      test::WriteFileBytes(dir / name, "archive");
    options_.out = &out_;
    options_.err = &err_;
    options_.smartImportAvailable = true;
    auto& services = options_.services;
    services.now = [] { return kApril2_2001; };
    // The next start date is 90 days before today.
    services.nextStartDate = [](const std::string&, double today) { return today - 90; };
    services.defaultMsDir = [] { return std::string(); };
    services.readStored = [](platform::StoredValues&) { return false; };
    services.writeStored = [this](const platform::StoredValues&) {
      stored_ = true;
      return true;
    };
    services.makeGlobalServer = [this](automation::StepLog log) {
      return automation::MakeDesktopGlobalServer(std::make_unique<test::TLentDesktop>(*desktop_), std::move(log));
    };
  }

  // --check-import over March 2001 with `more` switches after the range.
  int Check(const std::vector<std::string>& more = {}) {
    // The March 2001 range comes first, so the /f: and /t: switches in `more` replace it, as the
    // "no archives yet" case relies on.
    std::vector<std::string> args{"--check-import", "/o:" + scratch_.Path().string(), "/f:20010301", "/t:20010331"};
    args.insert(args.end(), more.begin(), more.end());
    return RunConsoleProgram(args, options_);
  }
  bool Printed(const std::string& text) const { return out_.str().find(text) != std::string::npos; }

  test::TScratchDir scratch_;
  std::unique_ptr<TSimDesktop> desktop_ = std::make_unique<TSimDesktop>();
  ConsoleProgramOptions options_;
  std::ostringstream out_, err_;
  bool stored_ = false;
};

TEST_F(CheckImportCommandTest, ReportsEachStepAndChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(SimServerBehaviour&)> breakIt;
    std::vector<std::string> switches;
    int status;
    std::vector<std::string> printed;
  };
  // Each case breaks one thing in the simulated server or adds switches, then gives the exit
  // status and the lines the report must contain.
  const Case cases[] = {
      {"all answer", [](auto&) {}, {}, kExitComplete,
       {"[ok]     Smart import is on", "[ok]     GlobalServer is running",
        "from 2001-03-01 to 2001-03-31 in " + StoredDir(scratch_.Path()) +
            ": 1 monthly archive and 2 day archives, all readable",
        "[ok]     Import wizard: opened from GlobalServer's menu and cancelled",
        "[ok]     Delete wizard: opened from GlobalServer's menu and cancelled", "A scheduled run could import."}},
      {"import wizard without Browse", [](auto& b) { b.browseButton = false; }, {}, kExitImportFailed,
       {"[FAILED] Import wizard: the import wizard's first page has no Browse button",
        "[ok]     Delete wizard: opened", "A scheduled run could not import: Import wizard: "}},
      {"delete wizard without its page", [](auto& b) { b.deletePage = false; }, {}, kExitImportFailed,
       {"[ok]     Import wizard: opened", "[FAILED] Delete wizard: the delete wizard showed no first page"}},
      {"delete wizard broken, Delete data off", [](auto& b) { b.deletePage = false; }, {"/d:n"}, kExitComplete,
       {"[--]     Delete wizard: not used (\"Delete data\" is off)", "A scheduled run could import."}},
      {"Smart import off", [](auto&) {}, {"/i:n"}, kExitImportFailed,
       {"[FAILED] Smart import is off in the settings", "[ok]     Import wizard: opened"}},
      {"no archives yet", [](auto&) {}, {"/f:20010501", "/t:20010531"}, kExitComplete,
       {"from 2001-05-01 to 2001-05-31", ": none yet"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    out_.str("");
    // A fresh desktop and server for each case keeps one case's message log out of the next case's
    // checks.
    desktop_ = std::make_unique<TSimDesktop>();
    SimServerBehaviour behaviour;
    c.breakIt(behaviour);
    TSimGlobalServer server(*desktop_, behaviour);
    EXPECT_EQ(Check(c.switches), c.status) << out_.str();
    for (const std::string& text : c.printed) EXPECT_TRUE(Printed(text)) << text << "\n" << out_.str();
    // Nothing imported, deleted, selected or finished; no setting stored.
    EXPECT_TRUE(server.Imported().empty());
    EXPECT_FALSE(server.DeleteFinished());
    EXPECT_FALSE(server.ImportFinished());
    EXPECT_FALSE(server.SelectedAll());
    EXPECT_EQ(server.ComboSelection(), -1);
    // The logged window messages must contain neither a Finish nor a Browse command, so neither
    // wizard was taken past its first page.
    for (const auto& message : desktop_->Log()) {
      EXPECT_NE(message.wParam, automation::gs::kCmdFinish);
      EXPECT_NE(message.wParam, automation::gs::kCmdBrowse);
    }
    // stored_ is never reset, so a setting stored in any case also fails every case after it.
    EXPECT_FALSE(stored_);
  }
}

// Runs the check twice: once with no lock on the output folder, and once while this process holds
// the run lock on it. A folder held by another run is reported as information, marked [--], and
// the exit status is still kExitComplete.
TEST_F(CheckImportCommandTest, SaysWhenARunHoldsTheOutputFolderNow) {
  TSimGlobalServer server(*desktop_, SimServerBehaviour{});
  EXPECT_EQ(Check(), kExitComplete);
  EXPECT_FALSE(Printed("in use by another run"));
  TRunFolderLock running;
  ASSERT_TRUE(running.Take(scratch_.Path().string(), [] { return kApril2_2001; }, {}));
  out_.str("");
  EXPECT_EQ(Check(), kExitComplete) << out_.str();
  EXPECT_TRUE(Printed("[--]     The output folder " + StoredDir(scratch_.Path()) +
                      " is in use by another run (started 2001-04-02 00:00:00, process "))
      << out_.str();
  EXPECT_TRUE(Printed("A scheduled run could import."));
}

// Smart import deletes and imports nothing unless it can first record its
// days as not yet imported: the check writes the record back as it is.
TEST_F(CheckImportCommandTest, ChecksThatTheRecordOfDaysNotImportedCanBeWritten) {
  // Covers three states: no record file, where the test write must leave nothing behind; an
  // existing record, whose line must survive the check; and a folder in place of the file, which
  // turns the check into a failure.
  TSimGlobalServer server(*desktop_, SimServerBehaviour{});
  const std::filesystem::path record = scratch_.Path() / kImportStateFileName;
  EXPECT_EQ(Check(), kExitComplete) << out_.str();
  EXPECT_TRUE(Printed("[ok]     Record of days not yet imported (not-imported.txt): can be written"));
  EXPECT_FALSE(std::filesystem::exists(record));  // tried, and removed again

  const std::string kept = "2001-03-02 to 2001-03-02 intraday (run of 2001-03-02 22:30:00, process 7): import failed";
  test::WriteFileBytes(record, kept + "\n");
  out_.str("");
  EXPECT_EQ(Check(), kExitComplete) << out_.str();
  EXPECT_NE(test::ReadFileBytes(record).find(kept), std::string::npos);

  // A folder where the file should be: a run could neither read nor replace it.
  std::filesystem::remove(record);
  std::filesystem::create_directories(record);
  out_.str("");
  EXPECT_EQ(Check(), kExitImportFailed) << out_.str();
  EXPECT_TRUE(Printed("[FAILED] Record of days not yet imported (not-imported.txt): "));
  EXPECT_TRUE(Printed("A scheduled run could not import: Record of days not yet imported"));
}

// No simulated server is created, so GlobalServer is found not running, and the empty desktop log
// shows that no message was sent to any window.
TEST_F(CheckImportCommandTest, WithoutGlobalServerTheWizardsAreNotTried) {
  EXPECT_EQ(Check(), kExitImportFailed);
  EXPECT_TRUE(Printed("[FAILED] GlobalServer is not running"));
  EXPECT_TRUE(Printed("[--]     Import and delete wizards: not tried without GlobalServer"));
  EXPECT_TRUE(desktop_->Log().empty());
}

TEST_F(CheckImportCommandTest, WhereThereIsNoGlobalServerToDriveItSaysSo) {
  options_.smartImportAvailable = false;
  EXPECT_EQ(Check(), kExitImportFailed);
  EXPECT_TRUE(Printed("Smart import needs Windows"));
  // A command whose only switch is /f:2001-03-01 ends with kExitSetupFailed, and the error output
  // quotes that switch.
  EXPECT_EQ(RunConsoleProgram({"--check-import", "/f:2001-03-01"}, options_), kExitSetupFailed);
  EXPECT_NE(err_.str().find("/f:2001-03-01"), std::string::npos);
}

}  // namespace
}  // namespace vz::app
