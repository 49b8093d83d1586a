#ifndef _WIN32
#include "drills/NightRun.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/TestTaskQueue.h"
#include "app/record/ImportState.h"
#include "app/run/RunFolderLock.h"
#include "app/window/ExitStatus.h"
#include "app/window/MainWindowModel.h"
#include "app/LentDesktop.h"
#include "automation/SimGlobalServer.h"
#include "drills/DrillFixture.h"
#include "support/ChildProcess.h"

namespace vz::drill {

namespace fs = std::filesystem;

namespace {

// The window as a scheduled run meets it: boxes that would wait for a
// person (none may come), the run's end, the close it requests.
class TNightView final : public app::IMainView {
public:
  test::TTaskQueue queue;
  std::optional<app::RunResult> result;
  bool closeRequested = false;
  std::vector<std::string> boxes;

  void Post(std::function<void()> task) override { queue.Post(std::move(task)); }
  void ShowSettings(const app::WindowSettings&) override {}
  void ShowStatus(const std::string&, const std::string&) override {}
  void ShowButtonCaption(const std::string&) override {}
  void ShowControlsEnabled(bool, bool) override {}
  void FocusControl(app::Control) override {}
  void ShowMessage(const std::string& text) override { boxes.push_back(text); }
  bool AskImportRange(double&, double&) override { return false; }
  void RequestClose() override { closeRequested = true; }
  void RunEnded(const app::RunResult& ended) override { result = ended; }
};

test::SimServerBehaviour BehaviourFor(const TNightPlan& plan) {
  test::SimServerBehaviour behaviour;
  switch (plan.fault) {
    case NightFault::RefusedFile: behaviour.refusedFile = plan.arg; break;
    case NightFault::QuitsAfterDelete: behaviour.closeAfterDelete = true; break;
    case NightFault::DeleteFailsOnce: behaviour.deleteWizardFailures = 1; break;
    case NightFault::DeleteFailsTwice: behaviour.deleteWizardFailures = 2; break;
    case NightFault::NoNotices:
      behaviour.notice = false;
      behaviour.deleteNotice = false;
      break;
    case NightFault::NoImportWizard: behaviour.importWizard = false; break;
    case NightFault::DeleteNeverEnds: behaviour.deletingMs = test::kForever; break;
    case NightFault::ImportNeverEnds: behaviour.importingMs = test::kForever; break;
    case NightFault::ImportFinishIgnored: behaviour.importFinishesIgnored = -1; break;
    case NightFault::DeleteFinishIgnored: behaviour.deleteFinishesIgnored = -1; break;
    default: break;
  }
  return behaviour;
}

// The switches a night adds to the scheduled command.
std::vector<std::string> NightSwitches(const TNightPlan& plan) {
  switch (plan.fault) {
    case NightFault::SmartImportOff: return {"/i:n"};
    case NightFault::DeleteOff: return {"/d:n"};
    default: return {};
  }
}

// The night in this process: the window's model started as the scheduled
// command starts the Windows program (with `switches` added), its exit
// status as that program ends.
int NightInThisProcess(const TNightPaths& paths, double now, const TNightPlan& plan,
                       const std::vector<std::string>& switches, std::vector<std::string>& refusals) {
  test::TSimDesktop desktop;
  test::TSimServerStore store(paths.Store());
  test::SimServerBehaviour behaviour = BehaviourFor(plan);
  behaviour.store = &store;
  if (plan.fault == NightFault::KilledInGlobalServer)
    behaviour.storeChanged = [left = plan.arg](const std::string&) mutable {
      if (--left == 0) std::raise(SIGKILL);
    };
  std::optional<test::TSimGlobalServer> server;
  if (plan.fault != NightFault::NotRunning) server.emplace(desktop, behaviour);

  app::MainWindowServices services = app::ProductionServices();
  services.makeGlobalServer = [&desktop](automation::StepLog log) {
    return automation::MakeDesktopGlobalServer(std::make_unique<test::TLentDesktop>(desktop), std::move(log));
  };
  services.sleep = [&desktop](int ms) { desktop.Sleep(ms); };
  services.deleteClock = [](double value) { return value; };
  services.now = [now] { return now; };
  services.defaultMsDir = [] { return std::string(); };
  services.readStored = nullptr;
  services.writeStored = nullptr;
  services.defaultRunLog = [] { return std::string(); };

  TNightView view;
  int status = app::kExitInvalidSettings;
  {
    app::TMainWindowModel model(view, services);
    model.RestoreSettings();
    // The window runs its conversion at the lowest priority, which on Linux
    // is SCHED_IDLE: on a machine busy with builds the sixty runs would wait
    // for idle moments, minutes in all. What is tested does not depend on it.
    model.Trd1().Priority = platform::ThreadPriority::Normal;
    std::vector<std::string> args{"/m:" + paths.Ms().string(), "/o:" + paths.Out().string(), "/i", "/d",
                                  "/l:" + paths.Log().string(), "/g", "/x"};
    args.insert(args.end(), switches.begin(), switches.end());
    model.FormActivate(args);
    if (model.Trd1().LastThread()) {
      view.queue.DrainUntil([&] { return view.closeRequested; }, std::chrono::minutes(2));
      model.FormCloseQuery();
      if (const auto thread = model.Trd1().LastThread()) thread->WaitFor();
      view.queue.DrainUntil([] { return false; }, std::chrono::milliseconds(0));
      if (view.result) status = app::ExitStatusOf(*view.result);
    }
  }
  if (server) refusals.insert(refusals.end(), server->StoreRefusals().begin(), server->StoreRefusals().end());
  // A scheduled run shows no box: nobody is there to close it.
  for (const std::string& box : view.boxes) refusals.push_back("box shown: " + box);
  return status;
}

// The night with its file faults, its report written at its end.
int NightWithReport(const TNightPaths& paths, double now, const TNightPlan& plan) {
  if (plan.fault == NightFault::KilledAtFileOperation)
    InstallFaultPlan({paths.Work().string(), plan.arg, 0, true});
  else if (plan.fault == NightFault::DiskFull)
    InstallFaultPlan({paths.Out().string(), plan.arg, ENOSPC, false, true});
  else if (plan.fault == NightFault::RecordUnwritable)
    InstallFaultPlan({paths.Out().string(), 1, EACCES, false, true, app::kImportStateFileName});
  else
    InstallFaultPlan({paths.Work().string(), 0});
  std::vector<std::string> refusals;
  // The other run: it holds the folder for as long as the night tries.
  std::optional<app::TRunFolderLock> other;
  if (plan.fault == NightFault::SecondRun) {
    other.emplace();
    if (!other->Take(paths.Out().string(), [now] { return now - 1.0 / 24; }, [](int) {}))
      refusals.push_back("the other run could not take the folder: " + other->Refusal());
  }
  const int status = NightInThisProcess(paths, now, plan, NightSwitches(plan), refusals);
  other.reset();
  ClearFaultPlan();

  std::ostringstream report;
  report << "failed " << FailedOperation() << '\n';
  if (plan.fault != NightFault::DiskFull && plan.fault != NightFault::RecordUnwritable) {
    const std::vector<std::string> operations = CountedOperationList();
    long output = 0;
    const std::string out = paths.Out().string() + "/";
    for (const std::string& operation : operations)
      if (operation.find(out) != std::string::npos) ++output;
    report << "operations " << operations.size() << ' ' << output << '\n';
  }
  for (const std::string& refusal : refusals) report << "refused " << refusal << '\n';
  std::ofstream(paths.Report()) << report.str();
  return status;
}

bool Killed(NightFault fault) {
  return fault == NightFault::KilledAtFileOperation || fault == NightFault::KilledInGlobalServer;
}

// args: root, now, fault name, its argument.
VZ_TEST_CHILD(month_of_nights_night) {
  if (args.size() != 4) return 120;
  const std::optional<NightFault> fault = NightFaultNamed(args[2]);
  if (!fault) return 121;
  return NightWithReport(TNightPaths{args[0]}, std::stod(args[1]), {*fault, std::stoi(args[3])});
}

}  // namespace

int RunNight(const TNightPaths& paths, double now, const TNightPlan& plan) {
  std::error_code ec;
  fs::remove(paths.Report(), ec);
  // Only a night to be killed needs a process of its own: starting one
  // each night would cost more than the nights (seconds in the sanitizer
  // build). The others leave nothing behind in this one: GlobalServer's
  // data is read from its file each night, the fault hook is removed.
  if (!Killed(plan.fault)) return NightWithReport(paths, now, plan);
  char nowText[32];
  std::snprintf(nowText, sizeof nowText, "%.10f", now);
  return test::RunChild("month_of_nights_night",
                        {paths.root.string(), nowText, NightFaultName(plan.fault), std::to_string(plan.arg)});
}

int RunByHand(const TNightPaths& paths, double now, const std::vector<std::string>& switches,
              std::vector<std::string>& refusals) {
  return NightInThisProcess(paths, now, TNightPlan{}, switches, refusals);
}

void DamageRecord(const TNightPaths& paths) {
  fs::create_directories(paths.Out());
  // Appended as a person's editor would leave it: the last line may lack
  // its line end.
  std::ofstream record(paths.Out() / app::kImportStateFileName, std::ios::app | std::ios::binary);
  record << "\n1903-01-05 to 2025-10-0 (run of 1903-01-05 22:30): typed by hand\n"
            "1996-03-04 to 1996-03-08 (run of 1996-03-08 22:30): import failed\n";
}

TNightReport ReadNightReport(const TNightPaths& paths) {
  TNightReport report;
  std::ifstream in(paths.Report());
  std::string line;
  while (std::getline(in, line)) {
    report.present = true;
    if (line.starts_with("failed ")) report.failedOperation = line.substr(7);
    if (line.starts_with("refused ")) report.refusals.push_back(line.substr(8));
    if (line.starts_with("operations ")) std::istringstream(line.substr(11)) >> report.fileOperations >> report.outputOperations;
  }
  return report;
}

}  // namespace vz::drill
#endif
