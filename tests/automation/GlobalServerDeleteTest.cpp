/*
 * Tests the function that drives GlobalServer's Delete Data wizard and the one that only checks
 * it, against a simulated desktop that records every window message with its time. Each test
 * builds a DeleteRun, whose simulated server answers on its desktop as a SimServerBehaviour says.
 * Tests then compare the message log, the fields the server saw typed, the windows closed and the
 * reported steps. Failure cases break one part of the server's user interface at a time and check
 * what was opened, posted, typed or closed before giving up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

#include "SimGlobalServer.h"
#include "automation/GlobalServerWindows.h"
#include "automation/GlobalServerWizards.h"

namespace vz::automation {
namespace {

using test::SimServerBehaviour;
using test::TSimDesktop;
using test::TSimGlobalServer;
using Lines = std::vector<std::string>;

// Day serial in the OLE automation date scheme, where day 0 is 30 December 1899; the fraction of a
// day carries the time.
constexpr double kFeb21_2002 = 37308;
// 13:05:09 as a fraction of a day: 47109 seconds out of 86400.
constexpr double k130509 = (13 * 3600 + 5 * 60 + 9) / 86400.0;

// The server must be declared after the desktop, since its constructor takes the desktop and
// members are built in declaration order.
struct DeleteRun {
  explicit DeleteRun(SimServerBehaviour behaviour = {}) : server(desktop, behaviour) {}
  // True when the deletion was confirmed.
  bool Delete(double from = kFeb21_2002 + k130509, double to = kFeb21_2002 + 1) {
    // Every progress step reported is kept, so tests can check the last one names the failure.
    outcome = GlobalServerDelete(desktop, from, to, [this](const std::string& step) { steps.push_back(step); });
    return outcome == DeleteOutcome::Deleted;
  }
  // Starts as Failed, so a case that never calls Delete reads as failed.
  DeleteOutcome outcome = DeleteOutcome::Failed;
  TSimDesktop desktop;
  TSimGlobalServer server;
  Lines steps;
};

// One typed digit: down then up, posted, with the words of the first digit
// of a group or of a later one.
void Digit(Lines& lines, const std::string& field, char digit, bool first) {
  // Eight bytes hold "0x" and two hex digits of a digit's character code, e.g. '2' gives "0x32".
  char key[8];
  std::snprintf(key, sizeof key, "0x%X", static_cast<unsigned>(digit));
  // The first digit of a group carries one pair of lParam words and every later digit the other.
  lines.push_back("post " + field + " WM_KEYDOWN " + key + (first ? " 0x20001" : " 0x30001"));
  lines.push_back("post " + field + " WM_KEYUP " + key + (first ? " 0xC0020001" : " 0xC0030001"));
}

// The arrow key is sent, not posted, unlike the digits.
void Right(Lines& lines, const std::string& field) {
  lines.push_back("send " + field + " WM_KEYDOWN 0x27 0x94D0001");
  lines.push_back("send " + field + " WM_KEYUP 0x27 0xC94D0001");
}

// Groups separated by Right arrows, as the wizard's fields are typed.
void Groups(Lines& lines, const std::string& field, const Lines& groups) {
  // For {"02", "21", "2002"} this yields digits 0 and 2, a Right, 2 and 1, a Right, then 2, 0, 0
  // and 2: eight digits and two arrows.
  for (size_t g = 0; g < groups.size(); ++g) {
    if (g > 0) Right(lines, field);
    for (size_t i = 0; i < groups[g].size(); ++i) Digit(lines, field, groups[g][i], i == 0);
  }
}

TEST(GlobalServerDelete, ResetsTheFilterOpensTheWizardAndTypesTheRangeWordForWord) {
  DeleteRun run;
  ASSERT_TRUE(run.Delete());
  // Restores the main window, activates it, sets the filter list to its first entry and tells its
  // owner, then posts the two menu paths.
  Lines expected = {
      "send main WM_SYSCOMMAND 0xF120 0x0",      "send main WM_ACTIVATE 0x1 0x0",
      "send combo CB_SETCURSEL 0x0 0x0",
      "send combo WM_COMMAND 66536 dropDown",  // 0x000103E8: control 1000, notification 1
      "post main WM_SYSKEYDOWN 0x12 0x20380001", "post main WM_SYSKEYDOWN 0x45 0x20210001",
      "post main WM_SYSKEYUP 0x45 0xF0210001",   "post main WM_KEYUP 0x12 0xD0380001",
      "post main WM_KEYDOWN 0x41 0x10170001",    "post main WM_KEYUP 0x41 0xD0170001",
      "post main WM_SYSKEYDOWN 0x12 0x20380001", "post main WM_SYSKEYDOWN 0x46 0x20210001",
      "post main WM_SYSKEYUP 0x46 0xF0210001",   "post main WM_KEYUP 0x12 0xD0380001",
      "post main WM_KEYDOWN 0x44 0x10170001",    "post main WM_KEYUP 0x44 0xD0170001",
  };
  Groups(expected, "startDate", {"02", "21", "2002"});
  Groups(expected, "endDate", {"02", "22", "2002"});
  Groups(expected, "startTime", {"13", "05", "09"});
  Groups(expected, "endTime", {"00", "00", "00"});
  expected.push_back("post wizard WM_COMMAND 12324 next");
  expected.push_back("post wizard WM_COMMAND 12325 finish");
  expected.push_back("send notice WM_CLOSE 0x0 0x0");
  EXPECT_EQ(run.desktop.LogLines(), expected);
  // The simulated server joins each field's groups with '>' where a Right arrow moved on; the end
  // time is midnight because the default end is a whole day.
  EXPECT_EQ(run.server.TypedFields(), (Lines{"02>21>2002", "02>22>2002", "13>05>09", "00>00>00"}));
  // Selection 0 shows the filter was reset to its first entry.
  EXPECT_EQ(run.server.ComboSelection(), 0);
  EXPECT_TRUE(run.server.SelectedAll());
  EXPECT_TRUE(run.server.DeleteFinished());
  EXPECT_FALSE(run.server.Minimised());
}

TEST(GlobalServerDelete, PausesBetweenTheMenuPathsAndAfterEveryKey) {
  DeleteRun run;
  ASSERT_TRUE(run.Delete());
  // Entry 4 is the first Alt of Alt+E, since four sent messages come first; entries 4 to 9 are
  // Alt+E and A, so entry 10 starts Alt+F.
  const auto& log = run.desktop.Log();
  // Alt+E, A at once, then Alt+F, D a second later.
  EXPECT_EQ(log[4].atMs, 0);
  // That second between the two menu paths is the 1000 that opens the total below.
  EXPECT_EQ(log[10].atMs, 1000);
  // Wizard found at the first poll; eight digits and two Right arrows per
  // date field, six and two per time field, each followed by 100 ms.
  const std::int64_t typing = (2 * 10 + 2 * 8) * 100;
  // Then 100 ms after Next, the deletion's second (polled until it closes)
  // and one poll that finds the notice.
  EXPECT_EQ(run.desktop.Now(), 1000 + 100 + typing + 100 + 1000 + 100);
}

// Milliseconds are cut, not rounded: 86399.9994 seconds is typed as 23:59:59, not as the next day.
TEST(GlobalServerDelete, TypesMidnightAsZeroesAndDropsMilliseconds) {
  const struct {
    // The third case reaches back to serials 2 and 0.5, typed as 1 January 1900 and noon of 30
    // December 1899.
    double from, to;
    Lines typed;
  } cases[] = {
      {kFeb21_2002, kFeb21_2002, {"02>21>2002", "02>21>2002", "00>00>00", "00>00>00"}},
      {kFeb21_2002 + (86399.9994 / 86400.0), kFeb21_2002 + 0.5, {"02>21>2002", "02>21>2002", "23>59>59", "12>00>00"}},
      {2, 0.5, {"01>01>1900", "12>30>1899", "00>00>00", "12>00>00"}},
  };
  for (const auto& c : cases) {
    DeleteRun run;
    ASSERT_TRUE(run.Delete(c.from, c.to));
    EXPECT_EQ(run.server.TypedFields(), c.typed);
  }
}

TEST(GlobalServerDelete, TypesIntoTheFieldsEvenWhenTheFocusIsRefused) {
  DeleteRun run;
  // The flag makes the simulated desktop refuse to give the fields focus.
  run.desktop.refuseFocus = true;  // another process's window under Wine
  EXPECT_TRUE(run.Delete());
  EXPECT_EQ(run.server.TypedFields(), (Lines{"02>21>2002", "02>22>2002", "13>05>09", "00>00>00"}));
}

TEST(GlobalServerDelete, WaitsForTimeFieldsThatShowLate) {
  SimServerBehaviour behaviour;
  // The time fields appear 300 ms after the page; typing must still reach all four fields.
  behaviour.timeFieldsDelayMs = 300;
  DeleteRun run(behaviour);
  EXPECT_TRUE(run.Delete());
  EXPECT_EQ(run.server.TypedFields(), (Lines{"02>21>2002", "02>22>2002", "13>05>09", "00>00>00"}));
}

TEST(GlobalServerDelete, WithoutGlobalServerSendsNothing) {
  TSimDesktop desktop;
  // A window with the wizard's title owned by another process must not be taken for GlobalServer.
  desktop.Create("otherWizard", "#32770", "Delete Data", test::kOtherProcess);
  EXPECT_EQ(GlobalServerDelete(desktop, kFeb21_2002, kFeb21_2002 + 1, {}), DeleteOutcome::NotRunning);
  EXPECT_TRUE(desktop.Log().empty());
}

TEST(GlobalServerDelete, WithoutTheDropDownListNamesNoList) {
  SimServerBehaviour behaviour;
  behaviour.dropDownList = false;
  DeleteRun run(behaviour);
  EXPECT_TRUE(run.Delete());
  // Entry 3 is the combo's WM_COMMAND; with a plain combo the notification word is 0 instead of
  // dropDown.
  EXPECT_EQ(run.desktop.LogLines()[3], "send combo WM_COMMAND 66536 0");
}

// closed lists the windows shut, in order; keysPosted and rangeTyped default to true for failures
// that happen after the range is typed.
struct FailureCase {
  const char* name;
  std::function<void(SimServerBehaviour&)> breakIt;
  Lines closed;
  bool keysPosted = true;
  bool rangeTyped = true;
};

// A missing filter label or list stops before any key is posted; a missing wizard after the menu
// keys; a missing page or fourth field before typing; later failures also close the wizard, and a
// stuck deletion closes its progress window first.
TEST(GlobalServerDelete, EachFailureClosesWhatItOpenedAndReturnsFalse) {
  const FailureCase cases[] = {
      {"no filter label", [](auto& b) { b.filterLabel = false; }, {}, false, false},
      {"no filter list", [](auto& b) { b.filterCombo = false; }, {}, false, false},
      {"no wizard", [](auto& b) { b.deleteWizard = false; }, {}, true, false},
      {"no page", [](auto& b) { b.deletePage = false; }, {"wizard"}, true, false},
      // The tab order would wrap round to the start date.
      {"three fields only", [](auto& b) { b.dateFields = 3; }, {"wizard"}, true, false},
      {"no Next button", [](auto& b) { b.nextButton = false; }, {"wizard"}},
      {"no Finish button", [](auto& b) { b.finishButton = false; }, {"wizard"}},
      {"deletion stuck", [](auto& b) { b.deletingMs = test::kForever; }, {"deleting", "wizard"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimServerBehaviour behaviour;
    c.breakIt(behaviour);
    DeleteRun run(behaviour);
    EXPECT_FALSE(run.Delete());
    EXPECT_EQ(run.outcome, DeleteOutcome::Failed);
    EXPECT_EQ(run.desktop.Closed(), c.closed);
    bool posted = false;
    // Only posted messages count; the sent restore and combo messages do not.
    for (const auto& message : run.desktop.Log()) posted = posted || message.posted;
    EXPECT_EQ(posted, c.keysPosted);
    bool typed = false;
    for (const auto& field : run.server.TypedFields()) typed = typed || !field.empty();
    EXPECT_EQ(typed, c.rangeTyped);
    ASSERT_FALSE(run.steps.empty());
    // rfind from position 0 tests that the last step begins with "Delete: ".
    EXPECT_EQ(run.steps.back().rfind("Delete: ", 0), 0u);
  }
}

TEST(GlobalServerDelete, WaitsFiveHundredPollsForTheNoticeAndTenThousandForTheProgress) {
  SimServerBehaviour silent;
  silent.notice = false;
  DeleteRun run(silent);
  // The deletion ran (its progress closed) but was never confirmed: told
  // apart from a failure, so that the run neither deletes again nor skips
  // the import.
  EXPECT_FALSE(run.Delete());
  // Unconfirmed is its own outcome, separate from both Deleted and Failed.
  EXPECT_EQ(run.outcome, DeleteOutcome::Unconfirmed);
  EXPECT_TRUE(run.server.DeleteFinished());
  EXPECT_TRUE(run.desktop.Closed().empty());
  const std::int64_t finish = run.desktop.Log().back().atMs;  // Finish is the last message
  // After Finish the run waits 1000 ms for the simulated deletion, then 500 polls of 100 ms for a
  // notice: 51000 ms.
  EXPECT_EQ(run.desktop.Now() - finish, 1000 /*deleting*/ + 500 * 100);

  SimServerBehaviour stuck;
  stuck.deletingMs = test::kForever;
  DeleteRun stuckRun(stuck);
  EXPECT_FALSE(stuckRun.Delete());
  EXPECT_EQ(stuckRun.outcome, DeleteOutcome::Failed);
  const auto& log = stuckRun.desktop.Log();
  ASSERT_GE(log.size(), 3u);
  // The stuck progress window is polled 10000 times at 100 ms after a first 100 ms, so the
  // third-last and second-last messages lie 1000100 ms apart.
  EXPECT_EQ(log[log.size() - 2].atMs - log[log.size() - 3].atMs, 100 + 10000 * 100);
}

// The deletion counts as done only on evidence: a progress window seen to
// close, or the wizard closed with GlobalServer's notice. A Finish followed
// by neither deleted nothing, and the wizard is cancelled.
TEST(GlobalServerDelete, AFinishWithoutProgressOrAClosedWizardIsNoDeletion) {
  const struct {
    const char* name;
    std::function<void(SimServerBehaviour&)> mode;
    DeleteOutcome outcome;
    Lines closed;
    bool deleted;
    std::string lastStep;
  } cases[] = {
      {"Finish ignored", [](auto& b) { b.deleteFinishesIgnored = -1; }, DeleteOutcome::FinishIgnored, {"wizard"},
       false, "Delete: GlobalServer ignored Finish; nothing was deleted"},
      {"wizard closed at once, notice", [](auto& b) { b.deletingMs = -1; }, DeleteOutcome::Deleted, {"notice"}, true,
       "Delete: done"},
      {"wizard closed at once, no notice",
       [](auto& b) {
         b.deletingMs = -1;
         b.deleteNotice = false;
       },
       DeleteOutcome::Failed, {}, true,
       "Delete: the wizard closed without progress or notice; not taken as deleted"},
      {"progress seen, no notice", [](auto& b) { b.deleteNotice = false; }, DeleteOutcome::Unconfirmed, {}, true,
       "Delete: GlobalServer never confirmed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimServerBehaviour behaviour;
    c.mode(behaviour);
    DeleteRun run(behaviour);
    run.Delete();
    EXPECT_EQ(run.outcome, c.outcome);
    EXPECT_EQ(run.desktop.Closed(), c.closed);
    EXPECT_EQ(run.server.DeleteFinished(), c.deleted);
    // In every case Finish is pressed exactly once and no wizard stays open.
    EXPECT_EQ(run.server.DeleteFinishes(), 1);
    EXPECT_EQ(run.server.OpenWizards(), 0);
    ASSERT_FALSE(run.steps.empty());
    EXPECT_EQ(run.steps.back(), c.lastStep);
  }
}

TEST(GlobalServerDelete, AWizardLeftOpenIsCancelledBeforeAnotherOpens) {
  DeleteRun run;
  // A wizard already open from the server process is closed before the new one is opened, so it
  // appears first among the closed windows.
  run.desktop.Create("stale", "#32770", gs::kDeleteWizardTitle, test::kServerProcess);
  EXPECT_TRUE(run.Delete());
  EXPECT_EQ(run.desktop.Closed(), (Lines{"stale", "notice"}));

  SimServerBehaviour stuck;
  // When wizards ignore WM_CLOSE, the run gives up after that one close and leaves the stale
  // wizard open.
  stuck.wizardsIgnoreClose = true;
  DeleteRun stuckRun(stuck);
  stuckRun.desktop.Create("stale", "#32770", gs::kDeleteWizardTitle, test::kServerProcess);
  EXPECT_FALSE(stuckRun.Delete());
  EXPECT_EQ(stuckRun.outcome, DeleteOutcome::Failed);
  EXPECT_EQ(stuckRun.server.OpenWizards(), 1);
  EXPECT_EQ(stuckRun.desktop.LogLines(), Lines{"send stale WM_CLOSE 0x0 0x0"});
  EXPECT_EQ(stuckRun.steps.back(), "Delete: a delete wizard left open does not close");
}

TEST(GlobalServerDelete, FindsTheRussianButtons) {
  SimServerBehaviour behaviour;
  behaviour.russian = true;
  DeleteRun run(behaviour);
  EXPECT_TRUE(run.Delete());
  EXPECT_TRUE(run.server.DeleteFinished());
}

TEST(GlobalServerDelete, RefusesARangeThatIsNoDate) {
  DeleteRun run;
  // A NaN start and an end of 1e12 are both rejected before any key is posted.
  EXPECT_FALSE(run.Delete(std::nan(""), kFeb21_2002));
  EXPECT_FALSE(run.Delete(kFeb21_2002, 1e12));
  for (const auto& message : run.desktop.Log()) EXPECT_FALSE(message.posted);
}

// Trying the wizard before the first night: it opens and is cancelled,
// with nothing typed, selected or deleted; a part that does not answer is
// named, and a wizard it opened is closed again.
TEST(GlobalServerCheckDelete, OpensAndCancelsTheWizardChangingNothing) {
  // problem is matched as a substring of the text returned; an empty string means the check
  // passed.
  const struct {
    const char* name;
    std::function<void(SimServerBehaviour&)> breakIt;
    std::string problem;  // "" for none
    Lines closed;
  } cases[] = {
      {"intact", [](auto&) {}, "", {"wizard"}},
      {"Russian buttons", [](auto& b) { b.russian = true; }, "", {"wizard"}},
      {"no filter list", [](auto& b) { b.filterCombo = false; }, "no filter list", {}},
      {"no wizard", [](auto& b) { b.deleteWizard = false; }, "did not open", {}},
      {"no page", [](auto& b) { b.deletePage = false; }, "no first page", {"wizard"}},
      {"three fields only", [](auto& b) { b.dateFields = 3; }, "fewer than four", {"wizard"}},
      {"no Next button", [](auto& b) { b.nextButton = false; }, "no Next button", {"wizard"}},
      {"no Finish button", [](auto& b) { b.finishButton = false; }, "no Finish button", {"wizard"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimServerBehaviour behaviour;
    c.breakIt(behaviour);
    DeleteRun run(behaviour);
    const std::string problem =
        GlobalServerCheckDelete(run.desktop, [&run](const std::string& step) { run.steps.push_back(step); });
    if (c.problem.empty()) EXPECT_EQ(problem, "");
    else EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    // The wizard is closed only when the check opened it.
    EXPECT_EQ(run.desktop.Closed(), c.closed);
    for (const auto& field : run.server.TypedFields()) EXPECT_EQ(field, "");
    // -1 means the filter list was never set, unlike the 0 a real deletion leaves.
    EXPECT_EQ(run.server.ComboSelection(), -1);
    EXPECT_FALSE(run.server.SelectedAll());
    EXPECT_FALSE(run.server.DeleteFinished());
    // Neither WM_COMMAND nor CB_SETCURSEL is ever sent, so no button is pressed and the filter is
    // not touched.
    for (const auto& message : run.desktop.Log())
      EXPECT_TRUE(message.message != gs::kWmCommand && message.message != gs::kCbSetCurSel) << message.message;
  }

  TSimDesktop empty;
  // With no server windows at all, the check names that and sends nothing.
  EXPECT_EQ(GlobalServerCheckDelete(empty, {}), "GlobalServer is not running");
  EXPECT_TRUE(empty.Log().empty());
}

}  // namespace
}  // namespace vz::automation
