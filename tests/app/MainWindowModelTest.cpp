/*
 * Drives TMainWindowModel through a fake view and injected services: settings validation,
 * restoring and saving stored values and window placement, command-line switches on first
 * activation, and the start, stop and close cycle of runs on a worker thread. The fixture builds a
 * scratch folder that holds both index files. It fills MainWindowServices with lambdas that log
 * calls, answer a fixed clock and a fixed next-start date, and hand out TFakeStages whose stage
 * hook can post status, park on a gate or raise a message and an error. A run reports back only
 * through tasks posted to the view's queue, so tests drain that queue until RunEnded has arrived.
 * ImportStateNightsTest runs whole nights against a simulated desktop server and reads the
 * import-state record left in the output folder.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <optional>

#include "LentDesktop.h"
#include "RunFakes.h"
#include "TestTaskQueue.h"
#include "app/record/ImportStateRun.h"
#include "app/run/RunSummary.h"
#include "automation/SimGlobalServer.h"
#include "app/window/ExitStatus.h"
#include "app/window/MainWindowModel.h"
#include "app/run/PathText.h"
#include "platform/AppendFile.h"
#include "support/ScratchDir.h"
#include "vuzuz/ShowError.h"

namespace vz::app {
namespace {

// Times are day numbers whose fraction is the time of day; the same rule makes 45000 + 1 -
// kOneMinute the last minute of day 45000.
constexpr double kNow = 45000.75;       // 18:00 on some day
// The fixture's nextStartDate returns this only after checking it was asked with kNow, so seeing
// it as From proves the search ran with the model's clock.
constexpr double kNextStart = 44900;    // what the next-start-date search answers
// A day has 1440 minutes, so this is one minute as a fraction of a day.
constexpr double kOneMinute = 1.0 / 1440;

// Records every call the model makes on IMainView so tests can assert on the latest texts, each
// detail, focus requests, close requests and run ends. Post only queues the task; nothing runs
// until a test drains the queue on the test thread.
class TFakeView final : public IMainView {
public:
  test::TTaskQueue queue;
  std::vector<std::string> messages;
  std::vector<Control> focus;
  std::string step, detail, caption;
  // Empty details are skipped, so this keeps the sequence of progress texts without the clears
  // between them.
  std::vector<std::string> details;  // every detail shown, in order
  bool enabled = true, deleteEnabled = true;
  int closeRequests = 0;
  // RunStatusUpdatesMergeIntoTheLatestTexts resets this before draining, to bound how many status
  // updates reach the view.
  int statusShown = 0;
  std::vector<RunResult> ends;
  int pixelsPerInch = 96;
  // Left empty, ReadPlacement reports that no placement can be read.
  std::optional<WindowPlacement> placement;  // what the window shows
  // Each placement the model applies, in order; tests count entries to see whether a stored
  // placement was accepted.
  std::vector<WindowPlacement> applied;

  void Post(std::function<void()> task) override { queue.Post(std::move(task)); }
  void ShowSettings(const WindowSettings&) override {}
  void ShowStatus(const std::string& s, const std::string& d) override {
    step = s;
    detail = d;
    if (!d.empty()) details.push_back(d);
    ++statusShown;
  }
  // Copies only when a placement is set, leaving p as the caller passed it otherwise.
  bool ReadPlacement(WindowPlacement& p) const override {
    if (placement) p = *placement;
    return placement.has_value();
  }
  void ApplyPlacement(const WindowPlacement& p) override { applied.push_back(p); }
  int PixelsPerInch() const override { return pixelsPerInch; }
  void ShowButtonCaption(const std::string& c) override { caption = c; }
  void ShowControlsEnabled(bool e, bool d) override {
    enabled = e;
    deleteEnabled = d;
  }
  void FocusControl(Control c) override { focus.push_back(c); }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  // Accepts the range without changing either date.
  bool AskImportRange(double&, double&) override { return true; }
  void RequestClose() override { ++closeRequests; }
  void RunEnded(const RunResult& result) override { ends.push_back(result); }
};

// Lets a test hold a run inside a stage until it opens the gate.
class TGate {
public:
  // The flag is set under the mutex so that a waiter testing its predicate cannot miss it; the
  // notify follows once the lock is released.
  void Open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  // Runs on the run thread inside a stage hook. It marks the gate reached and wakes WaitReached
  // before blocking, so a test knows the run is parked in that stage. Once opened, the gate stays
  // open and later waits pass straight through.
  void Wait() {
    std::unique_lock lock(mutex_);
    reached_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  // Returns at once if the run has already arrived; reached_ is never reset, so each gate serves
  // one hold per fixture.
  void WaitReached() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return reached_; });
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  bool reached_ = false;
};

class MainWindowModelTest : public testing::Test {
protected:
  // Both index files go into scratch/ms, which UseValidSettings points at. makeStages copies the
  // settings each run receives, so tests can check what validation produced. failAt_ is copied
  // when the stages are made, while holdIn_ and complainIn_ are read as each stage begins, so all
  // three must be set before the run reaches them.
  MainWindowModelTest() {
    msDir_ = scratch_.Path() / "ms";
    std::filesystem::create_directories(msDir_);
    test::WriteFileBytes(msDir_ / "Master", "");
    test::WriteFileBytes(msDir_ / "EMASTER", "");
    services_.makeStages = [this](const TRunSettings& settings, IRunStatus& status) {
      runSettings_ = settings;
      auto stages = std::make_unique<test::TFakeStages>(log_);
      stages->failAt = failAt_;
      // Every stage posts the same step and detail. FailedStageKeepsItsStatusAndDoesNotClose
      // expects exactly these texts to remain after a failure.
      stages->onStage = [this, &status](const std::string& stage) {
        status.SetStatus("working in " + stage);
        status.SetStatusDetail("1/2");
        // Blocks the run thread inside the named stage until the gate opens; TearDown opens it, so
        // a failing test cannot leave the thread stuck.
        if (stage == holdIn_) gate_.Wait();
        // Shows one message through the run's status and one through ShowError, so tests can see
        // how each path is routed with and without /x.
        if (stage == complainIn_) {
          status.ShowMessage("Can't open data files.");
          ShowError("Insufficient disk space");
        }
      };
      return stages;
    };
    // By default no server is found.
    services_.makeGlobalServer = automation::MakeAbsentGlobalServer;
    // Logs instead of waiting; CloseDuringARunStopsWaitsAndSaves looks for the "sleep 1000" entry.
    services_.sleep = [this](int ms) { log_.Add("sleep " + std::to_string(ms)); };
    // Passes the date through unchanged.
    services_.deleteClock = [](double d) { return d; };
    services_.nextStartDate = [this](const std::string& dir, double today) {
      log_.Add("next-start " + dir);
      EXPECT_EQ(today, kNow);
      return kNextStart;
    };
    services_.now = [] { return kNow; };
    // Used when the stored folder trims to empty, as RestoresStoredSettingsInOrderAndSavesThemOnce
    // expects.
    services_.defaultMsDir = [] { return std::string("registry-dir"); };
    // Reports false when nothing is stored, the case of a first start.
    services_.readStored = [this](platform::StoredValues& values) {
      values = stored_;
      return !stored_.empty();
    };
    // Keeps every save so tests can count them and compare rows in order.
    services_.writeStored = [this](const platform::StoredValues& values) {
      written_.push_back(values);
      return true;
    };
  }

  // The model is built on first use, after any change a test body or a derived fixture makes to
  // services_.
  TMainWindowModel& Model() {
    if (!model_) model_ = std::make_unique<TMainWindowModel>(view_, services_);
    return *model_;
  }
  // Settings that pass validation.
  void UseValidSettings() {
    // Each call overwrites every field that validation checks, so state left by a previous
    // validation case does not leak into the next.
    auto& s = Model().MutableSettings().run;
    s.format = 0;
    s.msDir = msDir_.string();
    s.moreMsDirs.clear();
    s.subfolders = false;
    s.output = (scratch_.Path() / "out").string();
    // From is 100 days before To, so the date check passes.
    s.from = 44000;
    s.to = 44100;
  }
  // DrainUntil runs queued tasks until at least `ends` runs have ended; tests assert on its
  // result.
  bool WaitForEnd(size_t ends = 1) {
    return view_.queue.DrainUntil([&] { return view_.ends.size() >= ends; });
  }
  // Opening the gate first releases any run still parked in a stage. Waiting for the last thread
  // keeps it from outliving log_, gate_ and the other members its hooks capture.
  void TearDown() override {
    gate_.Open();
    if (model_) {
      if (const auto thread = model_->Trd1().LastThread()) thread->WaitFor();
    }
  }

  test::TScratchDir scratch_;
  std::filesystem::path msDir_;
  test::TCallLog log_;
  TFakeView view_;
  MainWindowServices services_;
  platform::StoredValues stored_;
  std::vector<platform::StoredValues> written_;
  std::string failAt_;
  std::string holdIn_;
  std::string complainIn_;  // the stage that shows a message and an error
  TGate gate_;
  TRunSettings runSettings_;
  // Declared last, so it is destroyed first, before view_, services_ and the gate it refers to.
  std::unique_ptr<TMainWindowModel> model_;
};

struct ValidationCase {
  const char* name;
  std::function<void(TRunSettings&, const std::filesystem::path& scratch)> change;
  std::string message;  // empty: passes
  // Expected sole focus request on failure; not checked for valid cases.
  Control focus;
  std::string reason = "";  // ends the message's second line, after the folder
};

TEST_F(MainWindowModelTest, ValidationReportsTheFirstFailingCheck) {
  const ValidationCase cases[] = {
      {"valid", [](TRunSettings&, const std::filesystem::path&) {}, "", Control::Format},
      {"format", [](TRunSettings& s, const std::filesystem::path&) { s.format = 1; }, "Invalid option.",
       Control::Format},
      {"no EMASTER is valid",
       [](TRunSettings&, const std::filesystem::path& p) { std::filesystem::remove(p / "ms" / "EMASTER"); }, "",
       Control::Format},
      {"no MASTER",
       [](TRunSettings& s, const std::filesystem::path& p) {
         // Only EMASTER is written here, so the MASTER check fails on this folder.
         s.msDir = (p / "emaster-only").string();
         std::filesystem::create_directories(p / "emaster-only");
         test::WriteFileBytes(p / "emaster-only" / "EMASTER", "x");
         s.to = 0;  // later checks are not reached
       },
       "Invalid MetaStock directory.", Control::MsDir,
       "emaster-only" + std::string(1, kDirSeparator) + ": no MASTER file"},
      {"masters are directories",
       [](TRunSettings& s, const std::filesystem::path& p) {
         // Directories named like the index files do not count as the files.
         s.msDir = (p / "fake").string();
         std::filesystem::create_directories(p / "fake" / "MASTER");
         std::filesystem::create_directories(p / "fake" / "EMASTER");
       },
       "Invalid MetaStock directory.", Control::MsDir,
       "fake" + std::string(1, kDirSeparator) + ": no MASTER file"},
      // Every listed folder is checked, each named; with subfolders a listed
      // folder need not hold MASTER itself, but its tree must.
      {"second folder without MASTER",
       [](TRunSettings& s, const std::filesystem::path& p) {
         // The first extra folder is the valid one, so only the second fails, and the message must
         // name it.
         s.moreMsDirs = {s.msDir, (p / "bare").string()};
         std::filesystem::create_directories(p / "bare" / "ms");
       },
       "Invalid MetaStock directory.", Control::MsDir, "bare" + std::string(1, kDirSeparator) + ": no MASTER file"},
      {"a tree holding a MetaStock folder",
       [](TRunSettings& s, const std::filesystem::path& p) {
         // The scratch root holds ms/ one level down, so only the subfolder search finds the index
         // files.
         s.msDir = p.string();
         s.subfolders = true;
       },
       "", Control::Format},
      {"a tree holding none",
       [](TRunSettings& s, const std::filesystem::path& p) {
         // bare/ms exists but is empty, so the tree has no folder with MASTER.
         s.moreMsDirs = {(p / "bare").string()};
         std::filesystem::create_directories(p / "bare" / "ms");
         s.subfolders = true;
       },
       "Invalid MetaStock directory.", Control::MsDir,
       "bare" + std::string(1, kDirSeparator) + ": no folder in it holds a MASTER file"},
      {"a missing second folder",
       [](TRunSettings& s, const std::filesystem::path& p) {
         s.moreMsDirs = {(p / "gone").string()};
         s.subfolders = true;
       },
       "Invalid MetaStock directory.", Control::MsDir, "gone" + std::string(1, kDirSeparator) + ": no such folder"},
      {"output blocked by a file",
       [](TRunSettings& s, const std::filesystem::path& p) {
         // A regular file sits where a directory of the output path must be, so the output folder
         // cannot be created.
         test::WriteFileBytes(p / "file", "x");
         s.output = (p / "file" / "sub").string();
       },
       "Can't create output directory.", Control::Output, "sub" + std::string(1, kDirSeparator) + ": "},
      {"from after to", [](TRunSettings& s, const std::filesystem::path&) { s.from = s.to + kOneMinute; },
       "'From' date must be less then 'to' date.", Control::From},
      {"from equals to", [](TRunSettings& s, const std::filesystem::path&) { s.from = s.to; }, "", Control::Format},
      {"empty output", [](TRunSettings& s, const std::filesystem::path&) { s.output.clear(); }, "", Control::Format},
  };
  // All cases share one model and one scratch folder; the lines below undo what a previous case
  // changed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Restores the EMASTER that the "no EMASTER is valid" case removes.
    test::WriteFileBytes(msDir_ / "EMASTER", "");
    view_.messages.clear();
    view_.focus.clear();
    UseValidSettings();
    // The change receives the scratch root, so cases can build folders beside ms/.
    c.change(Model().MutableSettings().run, scratch_.Path());
    const bool valid = Model().ValidateSettings();
    EXPECT_EQ(valid, c.message.empty());
    if (valid) {
      EXPECT_TRUE(view_.messages.empty());
      const auto& s = Model().Settings().run;
      // Validation appends the separator to the folder it accepts.
      EXPECT_EQ(s.msDir.back(), kDirSeparator);
      EXPECT_TRUE(s.output.empty() || std::filesystem::is_directory(s.output));
    } else {
      // The system's text, then on its own line the folder and what is wrong.
      ASSERT_EQ(view_.messages.size(), 1u);
      const std::string& shown = view_.messages[0];
      // npos for a one-line message; substr(0, npos) then takes the whole text.
      const size_t lineEnd = shown.find('\n');
      EXPECT_EQ(shown.substr(0, lineEnd), c.message);
      if (!c.reason.empty()) {
        ASSERT_NE(lineEnd, std::string::npos) << shown;
        // The search starts at lineEnd, so the reason must appear on the second line, not the
        // first.
        EXPECT_NE(shown.find(c.reason, lineEnd), std::string::npos) << shown;
      }
      EXPECT_EQ(view_.focus, std::vector<Control>{c.focus});
    }
  }
}

// A scheduled start (/g /x) whose settings are refused waits for nobody: the
// refusal goes to the status bar, and the window closes with exit status 2.
// With /g alone a person is there: the box shows and the window stays.
TEST_F(MainWindowModelTest, RefusedScheduledStartShowsNoBoxAndClosesUnderSlashX) {
  struct Refusal {
    const char* name;
    std::function<void(TRunSettings&)> change;
    std::string firstLine;
  };
  // The "output" refusal below needs this file to sit where a directory of its path must be.
  test::WriteFileBytes(scratch_.Path() / "file", "x");
  const Refusal refusals[] = {
      {"format", [](TRunSettings& s) { s.format = 1; }, "Invalid option."},
      {"MetaStock directory", [&](TRunSettings& s) { s.msDir = (scratch_.Path() / "unmapped").string(); },
       "Invalid MetaStock directory."},
      {"output", [&](TRunSettings& s) { s.output = (scratch_.Path() / "file" / "sub").string(); },
       "Can't create output directory."},
      {"dates", [](TRunSettings& s) { s.from = kNow + 10; }, "'From' date must be less then 'to' date."},
  };
  for (const Refusal& refusal : refusals) {
    // Each refusal is tried with /g /x and with /g alone.
    for (const bool closesByItself : {true, false}) {
      SCOPED_TRACE(std::string(refusal.name) + (closesByItself ? " /g /x" : " /g"));
      // A fresh view and model per combination, so messages and close counts start at zero.
      TFakeView view;
      TMainWindowModel model(view, services_);
      auto& s = model.MutableSettings().run;
      s.msDir = msDir_.string();
      s.output = (scratch_.Path() / "out").string();
      refusal.change(s);
      model.FormActivate(closesByItself ? std::vector<std::string>{"/g", "/x"} : std::vector<std::string>{"/g"});
      // A refused start creates no thread at all.
      EXPECT_FALSE(model.Trd1().LastThread());
      EXPECT_EQ(model.UnstartedExitStatus(), kExitInvalidSettings);
      if (closesByItself) {
        EXPECT_TRUE(view.messages.empty());
        EXPECT_TRUE(view.step.starts_with(refusal.firstLine)) << view.step;
        // A multi-line refusal is flattened to one line in the status bar.
        EXPECT_EQ(view.step.find('\n'), std::string::npos) << view.step;
        EXPECT_EQ(view.closeRequests, 1);
      } else {
        ASSERT_EQ(view.messages.size(), 1u);
        EXPECT_TRUE(view.messages[0].starts_with(refusal.firstLine)) << view.messages[0];
        EXPECT_EQ(view.closeRequests, 0);
      }
    }
  }
}

// Under /x a message the window itself has (not a run's) goes the same way.
TEST_F(MainWindowModelTest, WindowMessagesFollowTheSameRule) {
  // Before /x is parsed, Tell shows a box with the text unchanged.
  Model().Tell("The run log cannot be opened:\n/x/runs.log");
  EXPECT_EQ(view_.messages, std::vector<std::string>{"The run log cannot be opened:\n/x/runs.log"});
  // Parsing the switch alone is enough for later messages to follow the /x rule.
  Model().ParseCommandLine({"/x"});
  Model().Tell("The run log cannot be opened:\n/x/runs.log");
  EXPECT_EQ(view_.messages.size(), 1u);
  // The newline became a single space in the status line.
  EXPECT_EQ(view_.step, "The run log cannot be opened: /x/runs.log");
}

TEST_F(MainWindowModelTest, RestoresStoredSettingsInOrderAndSavesThemOnce) {
  stored_ = {{"EdtMsDir_Text", "  \t"},  // trims to empty: the registry default applies
             {"EdtOutput_Text", " /data/out \r\n"},
             {"EdtSelected_Checked", "True"},
             {"EdtCreate_Checked", "maybe"},  // cannot be applied: stays
             {"EdtImport_Checked", "False"},
             {"EdtDelete_Checked", "false"},
             // The folders after the first, and "Include subfolders".
             {"EdtMsDirMore_Text", " /ms/b/; ;/ms/c/ "},
             {"EdtSubfolders_Checked", "True"}};
  // Rows are applied in the order stored; the restored output folder then triggers the next-start
  // search, which moves From.
  Model().RestoreSettings();
  const auto& s = Model().Settings();
  EXPECT_EQ(s.run.msDir, "registry-dir");
  EXPECT_EQ(s.run.moreMsDirs, (std::vector<std::string>{"/ms/b/", "/ms/c/"}));
  EXPECT_TRUE(s.run.subfolders);
  EXPECT_EQ(s.run.output, "/data/out");
  EXPECT_EQ(s.run.from, kNextStart);  // the restored output moved the From date
  EXPECT_TRUE(s.run.selected);
  EXPECT_TRUE(s.run.create);
  EXPECT_FALSE(s.run.import);
  EXPECT_FALSE(s.deleteEnabled);  // follows "Smart import"
  EXPECT_FALSE(s.run.deleteData);

  // A second close query writes nothing more.
  Model().FormCloseQuery();
  Model().FormCloseQuery();
  ASSERT_EQ(written_.size(), 1u);
  // Saved rows come in a fixed order after FormVersion. The Create row holds the value kept when
  // "maybe" could not be applied, and Delete_Enabled follows the Import row.
  EXPECT_EQ(written_[0], (platform::StoredValues{{"FormVersion", "0"},
                                                 {"EdtMsDir_Text", "registry-dir"},
                                                 {"EdtMsDirMore_Text", "/ms/b/;/ms/c/"},
                                                 {"EdtSubfolders_Checked", "True"},
                                                 {"EdtOutput_Text", "/data/out"},
                                                 {"EdtSelected_Checked", "True"},
                                                 {"EdtCreate_Checked", "True"},
                                                 {"EdtImport_Checked", "False"},
                                                 {"EdtDelete_Checked", "False"},
                                                 {"EdtDelete_Enabled", "False"}}));
}

TEST_F(MainWindowModelTest, PlacementIsRestoredOnlyUnderTheSamePixelsPerInchAndSavedAfterFormVersion) {
  // NormPos is left, top, right, bottom: the applied placement below has left 300 and bottom 492.
  const platform::StoredValues placement = {{"Flags", "0"},
                                            {"ShowCmd", "1"},
                                            {"PixelsPerInch", "120"},
                                            {"MinMaxPos", "-1,-1,-8,-8"},
                                            {"NormPos", "300,200,718,492"}};
  stored_ = placement;
  // Stored under 120 pixels per inch, read under 96: the placement is ignored.
  view_.pixelsPerInch = 96;
  Model().RestoreSettings();
  EXPECT_TRUE(view_.applied.empty());

  // A second model on the same view and services, so applied accumulates across both models.
  TMainWindowModel same(view_, services_);
  view_.pixelsPerInch = 120;
  same.RestoreSettings();
  ASSERT_EQ(view_.applied.size(), 1u);
  EXPECT_EQ(view_.applied[0].left, 300);
  EXPECT_EQ(view_.applied[0].bottom, 492);
  EXPECT_EQ(view_.applied[0].maxX, -8);

  // A malformed value leaves the whole placement out.
  for (const char* bad : {"300,200,718", "300,200,718,492,1", "a,200,718,492", "300,200,100,492", ""}) {
    SCOPED_TRACE(bad);
    stored_ = placement;
    // The last pair is NormPos, so only that value is made bad.
    stored_.back().second = bad;
    TMainWindowModel model(view_, services_);
    model.RestoreSettings();
    EXPECT_EQ(view_.applied.size(), 1u);
  }

  // The view now reports this placement, which SaveSettings reads.
  view_.placement = view_.applied[0];
  same.SaveSettings();
  ASSERT_EQ(written_.size(), 1u);
  // The first six saved rows are FormVersion and the five placement values in their stored order;
  // the field rows follow.
  platform::StoredValues head(written_[0].begin(), written_[0].begin() + 6);
  platform::StoredValues expected{{"FormVersion", "0"}};
  expected.insert(expected.end(), placement.begin(), placement.end());
  EXPECT_EQ(head, expected);
  EXPECT_EQ(written_[0][6].first, "EdtMsDir_Text");
}

TEST_F(MainWindowModelTest, RunStatusUpdatesMergeIntoTheLatestTexts) {
  // Replaces the fixture's hook: the analyse stage floods the status with 5000 detail updates and
  // then several step changes.
  services_.makeStages = [this](const TRunSettings&, IRunStatus& status) {
    auto stages = std::make_unique<test::TFakeStages>(log_);
    stages->onStage = [&status](const std::string& stage) {
      if (stage != "analyse") return;
      for (int i = 0; i < 5000; ++i) status.SetStatusDetail(std::to_string(i));
      status.SetStatus("step two");
      status.SetStatusDetail("last");
      status.SetStatus("step three");
    };
    return stages;
  };
  UseValidSettings();
  Model().MutableSettings().run.import = false;
  Model().BtnStartClick();
  // Waiting for the thread first means every update has been posted before the queue is inspected;
  // at most three pending tasks shows the updates merged instead of queuing one task each.
  Model().Trd1().LastThread()->WaitFor();
  // One task carries all of it: the queue does not grow with the updates.
  EXPECT_LE(view_.queue.Pending(), 3u);
  view_.statusShown = 0;
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(view_.step, "Export complete.");
  EXPECT_LE(view_.statusShown, 2);  // the merged texts, then the end
}

TEST_F(MainWindowModelTest, StoredDeleteEnabledHasTheLastWord) {
  // Import off alone would disable Delete, but the stored Enabled row is applied afterwards and
  // wins.
  stored_ = {{"EdtImport_Checked", "False"}, {"EdtDelete_Enabled", "True"}};
  Model().RestoreSettings();
  EXPECT_FALSE(Model().Settings().run.import);
  EXPECT_TRUE(Model().Settings().deleteEnabled);
}

TEST_F(MainWindowModelTest, NothingIsSavedUnlessRestoredFirst) {
  // Without RestoreSettings the close query writes no stored values.
  Model().FormCloseQuery();
  EXPECT_TRUE(written_.empty());
}

TEST_F(MainWindowModelTest, FirstActivationSetsToAndReadsTheCommandLineOnce) {
  Model().RestoreSettings();
  EXPECT_EQ(Model().Settings().run.from, kNow);  // no stored output: the moment of start
  // /s checks Selected and /t sets To.
  Model().FormActivate({"/s", "/t:20230101"});
  EXPECT_TRUE(Model().Settings().run.selected);
  EXPECT_EQ(Model().Settings().run.to, 44927);  // 2023-01-01 from the command line
  Model().MutableSettings().run.selected = false;
  // A second activation does not read the command line again, so the cleared Selected stays
  // cleared.
  Model().FormActivate({"/s"});
  EXPECT_FALSE(Model().Settings().run.selected);
  EXPECT_EQ(Model().Settings().run.to, 44927);

  TMainWindowModel second(view_, services_);
  second.FormActivate({});
  // kNow 45000.75 gives day 45000; 45000 + 1 - 1/1440 is its last minute.
  EXPECT_DOUBLE_EQ(second.Settings().run.to, 45000 + 1 - kOneMinute);  // today 23:59
  // Without /g, activation starts no run.
  EXPECT_FALSE(second.Trd1().Active());
}

TEST_F(MainWindowModelTest, ImportClickDrivesDeleteEnabled) {
  // Unchecking import disables Delete in both the settings and the view.
  Model().SetImportChecked(false);
  EXPECT_FALSE(Model().Settings().deleteEnabled);
  EXPECT_FALSE(view_.deleteEnabled);
  // Checking import enables Delete again even after it was cleared by hand.
  Model().MutableSettings().deleteEnabled = false;
  Model().SetImportChecked(true);
  EXPECT_TRUE(Model().Settings().deleteEnabled);
}

TEST_F(MainWindowModelTest, NormalRunWithAutoCloseEndsAndAsksToClose) {
  UseValidSettings();
  Model().FormActivate({"/g", "/x", "/i:n"});
  // The run is already active and the controls disabled before the queue is drained.
  EXPECT_TRUE(Model().Trd1().Active());
  EXPECT_EQ(view_.caption, "Stop");
  EXPECT_FALSE(view_.enabled);
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(view_.ends[0].end, RunEnd::Normal);
  EXPECT_EQ(view_.caption, "&Start");
  EXPECT_TRUE(view_.enabled);
  EXPECT_TRUE(view_.deleteEnabled);  // enabled after a run whatever "Smart import" says
  EXPECT_EQ(view_.step, "Export complete.");
  EXPECT_EQ(view_.detail, "");
  EXPECT_EQ(view_.closeRequests, 1);
  // The stages run in this order, and close-ms follows export.
  EXPECT_EQ(log_.Entries(), (std::vector<std::string>{"analyse", "collect", "export", "close-ms"}));
  // The run worked on the settings as validated.
  EXPECT_EQ(runSettings_.msDir, WithDirSeparator(msDir_.string()));
  EXPECT_TRUE(runSettings_.autoStart);
}

// A GlobalServer whose import tells one step and fails.
class TStepTellingServer final : public automation::IGlobalServer {
public:
  explicit TStepTellingServer(automation::StepLog log) : log_(std::move(log)) {}
  bool FindMainWindow() override { return true; }
  std::string CheckImport() override { return {}; }
  automation::DeleteOutcome Delete(double, double) override { return automation::DeleteOutcome::Deleted; }
  automation::ImportOutcome Import(const std::vector<std::string>&) override {
    log_("Import: no Browse button");
    return automation::ImportOutcome::Failed;
  }

private:
  automation::StepLog log_;
};

TEST_F(MainWindowModelTest, GlobalServerStepsShowInTheStatusDetail) {
  // Replaces the fixture's absent server for this test only.
  services_.makeGlobalServer = [](automation::StepLog log) {
    return std::make_unique<TStepTellingServer>(std::move(log));
  };
  UseValidSettings();
  // A monthly archive of the range: something to give back, so the range
  // is deleted.
  std::filesystem::create_directories(scratch_.Path() / "out");
  test::WriteFileBytes(scratch_.Path() / "out" / "d2007.omz", "archive");
  // /g starts a run with no /x, so the outcome lands in the status, not in a close.
  Model().FormActivate({"/g", "/i"});
  ASSERT_TRUE(WaitForEnd());
  EXPECT_FALSE(view_.ends[0].importOk);
  // After the delete, the final status says what GlobalServer lost.
  EXPECT_TRUE(view_.step.starts_with("Export complete, but import failed. GlobalServer's data from ")) << view_.step;
  ASSERT_FALSE(view_.details.empty());
  // The last non-empty detail shown is the step the server logged.
  EXPECT_EQ(view_.details.back(), "Import: no Browse button");
}

TEST_F(MainWindowModelTest, FailedStageKeepsItsStatusAndDoesNotClose) {
  UseValidSettings();
  // The collect stage fails, so export never runs.
  failAt_ = "collect";
  Model().FormActivate({"/g"});
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(view_.ends[0].end, RunEnd::Failed);
  // The status stays as the failing stage left it.
  EXPECT_EQ(view_.step, "working in collect");
  EXPECT_EQ(view_.detail, "1/2");
  EXPECT_EQ(view_.caption, "&Start");
  EXPECT_TRUE(view_.enabled);
  EXPECT_EQ(view_.closeRequests, 0);
  // Trd1 may still be active while end tasks are queued; draining until it is inactive lets the
  // next run and TearDown start from an idle model.
  ASSERT_TRUE(view_.queue.DrainUntil([&] { return !Model().Trd1().Active(); }));
}

// A scheduled run must end by itself: under /x a failed stage shows no box
// that would wait for a person; its messages go to the status bar, and the
// window closes with the stage's exit status.
TEST_F(MainWindowModelTest, FailedStageUnderSlashXShowsNoBoxAndClosesWithStatusThree) {
  // Collects what ShowError reports, to check that under /x nothing reaches it.
  TErrorRecorder errors;
  UseValidSettings();
  failAt_ = "collect";
  complainIn_ = "collect";
  Model().FormActivate({"/g", "/x"});
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(view_.ends[0].end, RunEnd::Failed);
  EXPECT_EQ(ExitStatusOf(view_.ends[0]), kExitStageFailed);
  EXPECT_EQ(view_.closeRequests, 1);
  EXPECT_TRUE(view_.messages.empty());
  EXPECT_TRUE(errors.Messages().empty());
  // The status shows the later of the stage's two texts, the ShowError text.
  EXPECT_EQ(view_.step, "Insufficient disk space");
  ASSERT_TRUE(view_.queue.DrainUntil([&] { return !Model().Trd1().Active(); }));

  // Without /x the same run shows both as boxes and stays open.
  view_.messages.clear();
  complainIn_ = "collect";
  // Turning autoClose off undoes /x; the close count stays at the 1 from the first run.
  Model().MutableSettings().run.autoClose = false;
  Model().BtnStartClick();
  ASSERT_TRUE(view_.queue.DrainUntil([&] { return view_.ends.size() == 2; }));
  EXPECT_EQ(view_.messages, (std::vector<std::string>{"Can't open data files."}));
  EXPECT_EQ(errors.Messages(), (std::vector<std::string>{"Insufficient disk space"}));
  EXPECT_EQ(view_.closeRequests, 1);
  ASSERT_TRUE(view_.queue.DrainUntil([&] { return !Model().Trd1().Active(); }));
}

TEST_F(MainWindowModelTest, StopEnablesAtOnceAndTheRunEndsTerminated) {
  UseValidSettings();
  holdIn_ = "collect";
  Model().FormActivate({"/g", "/x"});
  // Waits until the run is parked inside collect before clicking.
  gate_.WaitReached();
  // The click stops the run: the controls are enabled at once, but the caption stays "Stop" until
  // the run ends.
  Model().BtnStartClick();  // the button reads "Stop"
  EXPECT_TRUE(view_.enabled);
  EXPECT_FALSE(Model().Trd1().Active());
  EXPECT_EQ(view_.caption, "Stop");
  gate_.Open();
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(view_.ends[0].end, RunEnd::Stopped);
  EXPECT_EQ(view_.step, "Terminated.");
  EXPECT_EQ(view_.caption, "&Start");
  EXPECT_EQ(view_.closeRequests, 0);
  // Export is skipped after the stop, yet close-ms still runs.
  EXPECT_EQ(log_.Entries(), (std::vector<std::string>{"analyse", "collect", "close-ms"}));
}

TEST_F(MainWindowModelTest, ButtonStartsAgainOnlyAfterTheStoppedRunHasEnded) {
  UseValidSettings();
  Model().MutableSettings().run.import = false;
  holdIn_ = "analyse";
  Model().BtnStartClick();
  gate_.WaitReached();
  Model().BtnStartClick();  // stop
  // The caption still reads "Stop", so this click neither stops again nor starts a new thread.
  Model().BtnStartClick();  // still reads "Stop": nothing new starts
  // Generation counts the threads started, so 1 means no second run began.
  EXPECT_EQ(Model().Trd1().LastThread()->Generation(), 1u);
  EXPECT_FALSE(Model().Trd1().Active());
  gate_.Open();
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(view_.step, "Terminated.");
  // After the stopped run has ended, a click starts the second generation.
  Model().BtnStartClick();
  EXPECT_EQ(Model().Trd1().LastThread()->Generation(), 2u);
  ASSERT_TRUE(WaitForEnd(2));
  EXPECT_EQ(view_.ends[1].end, RunEnd::Normal);
  EXPECT_EQ(view_.step, "Export complete.");
}

TEST_F(MainWindowModelTest, CloseDuringARunStopsWaitsAndSaves) {
  // RestoreSettings first, because a close query saves only restored settings.
  Model().RestoreSettings();
  UseValidSettings();
  holdIn_ = "analyse";
  Model().BtnStartClick();
  gate_.WaitReached();
  // The close stops the run, logs the fake one-second sleep and saves once, all while the run is
  // still parked in analyse.
  Model().FormCloseQuery();
  EXPECT_FALSE(Model().Trd1().Active());
  EXPECT_EQ(written_.size(), 1u);
  const auto entries = log_.Entries();
  EXPECT_NE(std::find(entries.begin(), entries.end(), "sleep 1000"), entries.end());
  gate_.Open();
  Model().Trd1().LastThread()->WaitFor();
  model_.reset();  // posted tasks of the gone window are dropped
  // Drains for up to 300 ms; any tasks left by the destroyed model must not reach the view.
  view_.queue.DrainUntil([&] { return view_.queue.Pending() == 0; }, std::chrono::milliseconds(300));
  EXPECT_TRUE(view_.ends.empty());
}

// Nights through the window's model against GlobalServer on the simulated
// desktop, driven by the real wizard drivers: the days GlobalServer has not
// received stay recorded in the output folder until an import brings them,
// and the next From starts at the first of them.
class ImportStateNightsTest : public MainWindowModelTest {
protected:
  // How the record names a run of this process started at `now` (a whole
  // minute): the stamp of its hold on the output folder.
  static std::string RunStampAt(double now) {
    // The stamp is the range-end text of `now` with ":00" seconds added, then the process id,
    // matching how the record names a run.
    return FormatRangeEnd(now) + ":00, process " + std::to_string(platform::CurrentProcessId());
  }
  // Day numbers for 2 and 3 March 2001; one day apart.
  static constexpr double kMarch2_2001 = 36952;
  static constexpr double kMarch3_2001 = 36953;

  // The output folder gets one archive at its top and two in 2001_03, the archives the nights find
  // to import. From then comes from ContinuingStartDate, the clock from now_, and a server lent
  // the current desktop_.
  ImportStateNightsTest() {
    out_ = scratch_.Path() / "out";
    std::filesystem::create_directories(out_ / "2001_03");
    for (const char* name : {"d0103.omz", "2001_03/i010302.omz", "2001_03/i010303.omz"})
      test::WriteFileBytes(out_ / name, "archive");
    services_.nextStartDate = ContinuingStartDate;
    services_.now = [this] { return now_; };
    services_.defaultRunLog = [this] { return (scratch_.Path() / "runs.log").string(); };
    // desktop_ is read when a run asks for a server, so each night's server drives the desktop
    // that Night just created.
    services_.makeGlobalServer = [this](automation::StepLog log) {
      return automation::MakeDesktopGlobalServer(std::make_unique<test::TLentDesktop>(*desktop_), std::move(log));
    };
  }

  // One night over 2 and 3 March 2001, From as given; no GlobalServer runs
  // without a behaviour.
  RunResult Night(std::optional<test::SimServerBehaviour> behaviour, double from = kMarch2_2001,
                  bool import = true) {
    // A new simulated desktop each night; without a behaviour no server is put on it.
    desktop_ = std::make_unique<test::TSimDesktop>();
    if (behaviour) server_ = std::make_unique<test::TSimGlobalServer>(*desktop_, *behaviour);
    UseValidSettings();
    auto& s = Model().MutableSettings().run;
    s.output = out_.string();
    s.from = from;
    // To is the last minute of 3 March.
    s.to = kMarch3_2001 + 1 - kOneMinute;
    s.import = import;
    s.deleteData = true;
    s.autoStart = true;
    // The count of ends before this run, so the wait is for exactly one more.
    const size_t ends = view_.ends.size();
    // The stamp is taken from the advanced clock, the same value the run reads for its record.
    now_ += 1;  // each night a day later
    runTime_ = RunStampAt(now_);
    Model().BtnStartClick();
    EXPECT_TRUE(WaitForEnd(ends + 1));
    // Waiting for the thread after its end lets file writes finish before the record is read.
    Model().Trd1().LastThread()->WaitFor();
    return view_.ends.back();
  }
  // The file's range lines.
  std::vector<std::string> Recorded() const {
    // A missing file gives no lines; blank lines and lines starting with '#' are skipped, and a
    // trailing '\r' is removed.
    std::vector<std::string> lines;
    const std::filesystem::path file = out_ / kImportStateFileName;
    if (!std::filesystem::exists(file)) return lines;
    std::string text = test::ReadFileBytes(file);
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line[0] != '#') lines.push_back(line);
      // When no newline remains, end is text.size(), so start moves past the end and the loop
      // stops.
      start = end + 1;
    }
    return lines;
  }
  std::string RunLog() const { return test::ReadFileBytes(scratch_.Path() / "runs.log"); }
  // A range line of the last night.
  std::string Line(const std::string& why, const std::string& days = "2001-03-02 to 2001-03-03") const {
    // Builds the expected line: the days, the run stamp of the last night, then the reason.
    return days + " (run of " + runTime_ + "): " + why;
  }

  double now_ = kNow;
  std::string runTime_;
  std::filesystem::path out_;
  std::unique_ptr<test::TSimDesktop> desktop_;
  std::unique_ptr<test::TSimGlobalServer> server_;
};

struct NightCase {
  const char* name;
  std::optional<test::SimServerBehaviour> behaviour;
  int exitStatus;
  std::string recorded;  // the reason the days stay for; "" none stay
  std::string told;      // in the final status
};

TEST_F(ImportStateNightsTest, EachEndLeavesTheDaysGlobalServerLacksRecordedAndAFullImportClearsThem) {
  // Each behaviour changes one field of a default SimServerBehaviour.
  test::SimServerBehaviour refuses, noNotice, deleteStuck, importIgnored, deleteIgnored;
  refuses.refusedFile = 0;
  noNotice.notice = false;
  deleteStuck.deletingMs = test::kForever;
  importIgnored.importFinishesIgnored = -1;
  deleteIgnored.deleteFinishesIgnored = -1;
  const NightCase cases[] = {
      {"imported", test::SimServerBehaviour{}, kExitComplete, "", "Export complete."},
      {"import failed", refuses, kExitImportFailed, kWhyImportFailed, "was deleted; 3 archives not imported"},
      {"GlobalServer not running", std::nullopt, kExitComplete, kWhyNotRunning, kSmartImportNotRunning},
      {"import not confirmed, counted as imported", noNotice, kExitComplete, "",
       "did not confirm the import; the archives are taken as imported"},
      {"delete failed twice", deleteStuck, kExitImportFailed, kWhyDeleteFailed,
       "part of its data from 2001-03-02 to 2001-03-03 may already be deleted"},
      {"GlobalServer ignored the import's Finish", importIgnored, kExitImportFailed, kWhyImportFailed,
       "GlobalServer ignored Finish in its import wizard"},
      {"GlobalServer ignored the delete's Finish", deleteIgnored, kExitImportFailed, kWhyDeleteIgnored,
       "GlobalServer ignored Finish in its delete wizard"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without a record, so only this night's lines are found.
    std::filesystem::remove(out_ / kImportStateFileName);
    const RunResult result = Night(c.behaviour);
    EXPECT_EQ(ExitStatusOf(result), c.exitStatus);
    EXPECT_NE(view_.step.find(c.told), std::string::npos) << view_.step;
    // An empty reason means no days stay recorded.
    EXPECT_EQ(Recorded(), c.recorded.empty() ? std::vector<std::string>{} : std::vector<std::string>{Line(c.recorded)});
  }
}

TEST_F(ImportStateNightsTest, TheNextNightContinuesFromTheFirstDayNotImportedAndBringsIt) {
  test::SimServerBehaviour refuses;
  refuses.refusedFile = 0;
  // The import is refused, so both days stay recorded under the first night's stamp.
  Night(refuses);
  const std::string firstNight = runTime_;
  ASSERT_EQ(Recorded(), std::vector<std::string>{Line(kWhyImportFailed)});

  // The From field follows the folder: the newest day archive is of 3 March,
  // but GlobalServer lacks 2 March.
  Model().EdtOutputChange();
  EXPECT_EQ(Model().Settings().run.from, kMarch2_2001);

  // A night that starts later warns, with the switch that brings the days,
  // and leaves them recorded.
  Night(test::SimServerBehaviour{}, kMarch3_2001);
  const std::string warning = "GlobalServer still lacks the archives from 2001-03-02 to 2001-03-03 (run of " +
                              firstNight + ", import failed), before this run's range; /f:20010302 would bring them.";
  EXPECT_NE(view_.step.find(warning), std::string::npos) << view_.step;
  EXPECT_NE(RunLog().find("Note: " + warning), std::string::npos);
  // The day this night imported is no longer lacking, nor are the daily
  // rows of 2 March (its monthly archive holds them); the ticks of 2 March
  // keep their night and reason.
  EXPECT_EQ(Recorded(), std::vector<std::string>{"2001-03-02 to 2001-03-02 intraday (run of " + firstNight +
                                                 "): " + kWhyImportFailed});

  // Continuing from it brings everything, says why, and clears the record.
  Model().EdtOutputChange();
  // From is now 2 March, as recomputed from the record.
  Night(test::SimServerBehaviour{}, Model().Settings().run.from);
  EXPECT_EQ(view_.step, "Export complete.");
  EXPECT_NE(RunLog().find("Continuing from 2001-03-02: GlobalServer has not received the archives from 2001-03-02 "
                          "to 2001-03-02 (intraday data only, run of " + firstNight + ", import failed)."),
            std::string::npos);
  EXPECT_TRUE(Recorded().empty());
  // Kept, empty: the mark of a folder Smart import feeds.
  EXPECT_TRUE(std::filesystem::exists(out_ / kImportStateFileName));
  Model().EdtOutputChange();
  // With the record empty, From comes from the archives alone.
  EXPECT_EQ(Model().Settings().run.from, kMarch3_2001);
}

TEST_F(ImportStateNightsTest, TheDaysAreRecordedBeforeTheRunWritesAndSmartImportOffRecordsWhatItWrites) {
  // The run parks in analyse so the record can be read mid-run.
  holdIn_ = "analyse";
  desktop_ = std::make_unique<test::TSimDesktop>();
  server_ = std::make_unique<test::TSimGlobalServer>(*desktop_, test::SimServerBehaviour{});
  UseValidSettings();
  auto& s = Model().MutableSettings().run;
  s.output = out_.string();
  s.from = kMarch2_2001;
  // To runs to noon of 3 March.
  s.to = kMarch3_2001 + 0.5;
  s.autoStart = true;
  runTime_ = RunStampAt(now_);
  Model().BtnStartClick();
  gate_.WaitReached();
  // A run killed here leaves its days recorded.
  EXPECT_EQ(Recorded(), std::vector<std::string>{Line(kWhyRunUnfinished)});
  gate_.Open();
  ASSERT_TRUE(WaitForEnd());
  Model().Trd1().LastThread()->WaitFor();
  EXPECT_TRUE(Recorded().empty());
  holdIn_.clear();

  // Smart import off in a folder Smart import feeds: the days written are
  // recorded for the next night; a person's lines are kept.
  const std::string kept = "# by hand\n2001-03-01 to 2001-03-01 (run of someone): whatever\ngarbage line\n";
  test::WriteFileBytes(out_ / kImportStateFileName, kept);
  Night(test::SimServerBehaviour{}, kMarch2_2001, /*import=*/false);
  EXPECT_EQ(Recorded(), (std::vector<std::string>{"2001-03-01 to 2001-03-01 (run of someone): whatever",
                                                  Line(kWhySmartImportOff)}));
  // The unreadable line is kept, commented out with a note.
  EXPECT_NE(test::ReadFileBytes(out_ / kImportStateFileName).find("# could not be read: garbage line"),
            std::string::npos);
  // The damaged line is named, not a reason to stop.
  EXPECT_NE(RunLog().find("Note: 1 line of "), std::string::npos);
  EXPECT_EQ(view_.ends.back().end, RunEnd::Normal);

  // Without the file, Smart import has not fed the folder: nothing is
  // recorded.
  std::filesystem::remove(out_ / kImportStateFileName);
  // Smart import stays off and no record existed, so none is created.
  Night(test::SimServerBehaviour{}, kMarch2_2001, /*import=*/false);
  EXPECT_FALSE(std::filesystem::exists(out_ / kImportStateFileName));
}

}  // namespace
}  // namespace vz::app
