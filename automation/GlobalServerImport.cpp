/*
 * Drives GlobalServer's import wizard with posted and sent window messages. GlobalServerImport
 * finds the main window and opens the wizard from its menu. It then feeds each archive through the
 * file dialog, picks all symbols, steps on to Finish and reads what GlobalServer shows afterwards.
 * GlobalServerCheckImport only opens the wizard and cancels it, to see that it answers. Every step
 * goes through one TWizardSteps whose LookupState is shared, so SkipWindow is reset at each entry
 * point and set only around AddFile's one look for a complaint.
 */
#include <string>

#include "automation/GlobalServerSteps.h"
#include "automation/GlobalServerWindows.h"
#include "automation/GlobalServerWizards.h"

namespace vz::automation {

namespace {

// Adds one archive through the wizard's file dialog. False when the dialog
// did not take it; what was opened for it is closed then, the wizard too.
bool AddFile(TWizardSteps& steps, WindowHandle wizard, WindowHandle page, WindowHandle browse, const std::string& file,
             bool first) {
  // Setting and reading the field's text goes straight to IDesktop, since TWizardSteps has no
  // wrapper for either.
  IDesktop& desktop = steps.Desktop();
  // The posted Browse returns at once, so the dialog is then polled for under either of its two
  // titles.
  steps.PostCommand(page, gs::kCmdBrowse, browse);
  const WindowHandle dialog = steps.WaitFor(
      gs::kFileDialogPolls, [&] { return steps.TopLevelByText(gs::kFileDialogTitle, gs::kFileDialogTitleRu); },
      "the file dialog");
  // Only the wizard is open at this point, so it is the only window closed.
  if (dialog == 0) {
    steps.Log("Import: no file dialog");
    steps.Close(wizard);
    return false;
  }
  const WindowHandle field =
      steps.WaitFor(gs::kFileDialogPolls, [&] { return steps.InsideByClass(dialog, gs::kEditClass); });
  if (field == 0) {
    steps.Log("Import: no file name field");
    steps.Close(dialog);
    steps.Close(wizard);
    return false;
  }
  // The file dialog of a freshly opened wizard takes a while to settle.
  if (first) steps.Sleep(gs::kFirstFilePauseMs);

  // The field may ignore the text while the dialog is still busy: type it
  // again until something reads back, but not forever.
  bool typed = false;
  // Each try sets the text, marks the field modified and reads it back between two step pauses.
  // The loop ends on the first non-empty read-back, so any text counts, not only the file name.
  for (int attempt = 0; attempt < gs::kReadBackTries && !typed; ++attempt) {
    desktop.SendSetText(field, file);
    steps.Send(field, gs::kEmSetModify, 1, 0);
    steps.Sleep(gs::kStepPauseMs);
    typed = !desktop.SendGetText(field, gs::kReadBackBufferSize).empty();
    steps.Sleep(gs::kStepPauseMs);
  }
  if (!typed) {
    steps.Log("Import: the file name field stays empty");
    steps.Close(dialog);
    steps.Close(wizard);
    return false;
  }

  // WaitPresent looks once without sleeping, because the Open button usually exists as soon as the
  // field does.
  const WindowHandle open = steps.WaitPresent(
      gs::kControlPolls, [&] { return steps.Inside(dialog, gs::kButtonClass, gs::kOpenButton, gs::kOpenButtonRu); });
  if (open == 0) {
    steps.Log("Import: no Open button");
    steps.Close(dialog);
    steps.Close(wizard);
    return false;
  }
  // Open is pressed by posting kIdOk to the dialog with the button's handle as lParam.
  steps.PostCommand(dialog, gs::kIdOk, open);

  // A second window titled like the dialog is its complaint about the file.
  steps.State().SkipWindow = dialog;
  // The pause gives the dialog time to close or to complain. SkipWindow goes back to 0 straight
  // after this one look, so later searches of this TWizardSteps are not affected.
  steps.Sleep(gs::kSecondOpenPauseMs);
  const WindowHandle complaint = steps.TopLevelByText(gs::kFileDialogTitle, gs::kFileDialogTitleRu);
  steps.State().SkipWindow = 0;
  if (complaint != 0) {
    steps.Log("Import: GlobalServer refused " + file);
    // The windows are closed innermost first: the complaint, then the dialog that raised it, then
    // the wizard.
    steps.Close(complaint);
    steps.Close(dialog);
    steps.Close(wizard);
    return false;
  }
  steps.Sleep(gs::kStepPauseMs);
  return true;
}

// Clears the two portfolio choices and picks "All Symbols".
bool ChooseAllSymbols(TWizardSteps& steps, WindowHandle wizard) {
  // Both portfolio radios must exist. If the second is missing, the first has already been
  // unchecked when false is returned.
  for (const char* radio : {gs::kPortfolioRadio, gs::kPortfolioSelectedRadio}) {
    const WindowHandle button = steps.Inside(wizard, gs::kButtonClass, radio);
    if (button == 0) {
      steps.Log(std::string("Import: no \"") + radio + "\"");
      return false;
    }
    steps.Post(button, gs::kBmSetCheck, gs::kBstUnchecked, 0);
  }
  const WindowHandle all = steps.Inside(wizard, gs::kButtonClass, gs::kAllSymbolsRadio);
  // A post to no window would land in this thread's own queue.
  const WindowHandle group = all != 0 ? steps.Desktop().Parent(all) : 0;
  // The group is 0 either when the radio is missing or when it has no parent, and both cases fail
  // here.
  if (group == 0) {
    steps.Log("Import: no \"All Symbols\"");
    return false;
  }
  // The command goes to the radio's parent, with the radio's handle as lParam.
  steps.PostCommand(group, gs::kCmdAllSymbols, all);
  steps.Sleep(gs::kStepPauseMs);
  return true;
}

// The import wizard, opened from GlobalServer's menu, with its first page
// and the page's Browse button; `why` says what did not answer.
struct OpenedWizard {
  // Handles are filled in order, and each one after the first that was not found stays 0.
  WindowHandle wizard = 0;
  WindowHandle page = 0;
  WindowHandle browse = 0;
  // This stays empty when all three handles were found.
  std::string why;
};

// The function returns at the first window that does not answer. When wizard is non-zero but page
// or browse is 0, the wizard is still open and the caller has to close it.
OpenedWizard OpenImportWizard(TWizardSteps& steps, WindowHandle mainWindow) {
  OpenedWizard opened;
  // A wizard still open from before is cancelled first. If it will not close, no new one is opened
  // beside it.
  if (!steps.CancelLeftOpen(gs::kImportWizardTitle)) {
    opened.why = "an import wizard left open does not close";
    return opened;
  }
  // The main window is restored and activated before the menu keys are posted to it.
  steps.BringForward(mainWindow);
  steps.PostMenuPath(mainWindow, gs::kFileMenu, gs::kImportItem);
  // After the menu path, a further key down and key up are posted for the item named by
  // kImportVuzuzItem.
  steps.Post(mainWindow, gs::kWmKeyDown, static_cast<MessageWParam>(gs::kImportVuzuzItem), gs::kImportVuzuzDown);
  steps.Post(mainWindow, gs::kWmKeyUp, static_cast<MessageWParam>(gs::kImportVuzuzItem), gs::kImportVuzuzUp);
  steps.Log("Import: menu keys sent");

  opened.wizard = steps.WaitFor(
      gs::kWizardPolls, [&] { return steps.TopLevelByText(gs::kImportWizardTitle); }, "the import wizard");
  if (opened.wizard == 0) {
    opened.why = "the import wizard did not open from GlobalServer's menu";
    return opened;
  }
  opened.page =
      steps.WaitPresent(gs::kControlPolls, [&] { return steps.InsideByText(opened.wizard, gs::kImportPageText); });
  if (opened.page == 0) {
    opened.why = "the import wizard showed no first page";
    return opened;
  }
  opened.browse = steps.WaitPresent(
      gs::kControlPolls, [&] { return steps.Inside(opened.page, gs::kButtonClass, gs::kBrowseButton); });
  // Here wizard and page stay set even though why is filled in.
  if (opened.browse == 0) opened.why = "the import wizard's first page has no Browse button";
  return opened;
}

ImportOutcome RunImportWizard(TWizardSteps& steps, WindowHandle mainWindow, const std::vector<std::string>& files) {
  constexpr ImportOutcome kFailed = ImportOutcome::Failed;
  const OpenedWizard opened = OpenImportWizard(steps, mainWindow);
  const WindowHandle wizard = opened.wizard;
  const WindowHandle page = opened.page;
  const WindowHandle browse = opened.browse;
  if (wizard == 0) {
    steps.Log("Import: " + opened.why);
    return kFailed;
  }
  // The lambda returns kFailed, so each failure point can read `return abandon(...)`.
  auto abandon = [&](const std::string& why) {
    steps.Log("Import: " + why + "; closing the wizard");
    steps.Close(wizard);
    return kFailed;
  };
  if (page == 0) return abandon("no wizard page");
  if (browse == 0) return abandon("no Browse button");

  // With three files, the log reads "file 1 of 3" and so on. Only the first file gets the longer
  // pause, and AddFile closes the wizard itself before returning false.
  for (size_t i = 0; i < files.size(); ++i) {
    steps.Log("Import: file " + std::to_string(i + 1) + " of " + std::to_string(files.size()));
    if (!AddFile(steps, wizard, page, browse, files[i], i == 0)) return kFailed;
  }

  // Next is found once, and the same handle is posted three times.
  const WindowHandle next = steps.Inside(wizard, gs::kButtonClass, gs::kNextButton, gs::kNextButtonRu);
  if (next == 0) return abandon("no Next button");
  steps.PostCommand(wizard, gs::kCmdNext, next);
  // WaitForProgress also returns true when the reading window never shows at all.
  if (!steps.WaitForProgress(gs::kReadingSymbolsTitle)) return abandon("reading symbols never ended");

  const WindowHandle show =
      steps.WaitFor(gs::kSymbolChoicePolls, [&] { return steps.Inside(wizard, gs::kButtonClass, gs::kShowGroup); });
  if (show == 0) return abandon("no symbol choice");
  if (!ChooseAllSymbols(steps, wizard)) return abandon("symbol choice incomplete");

  // Two more Next presses follow, each with a step pause, and then Finish is looked for once
  // without any waiting.
  steps.PostCommand(wizard, gs::kCmdNext, next);
  steps.Sleep(gs::kStepPauseMs);
  steps.PostCommand(wizard, gs::kCmdNext, next);
  steps.Sleep(gs::kStepPauseMs);
  const WindowHandle finish = steps.Inside(wizard, gs::kButtonClass, gs::kFinishButton, gs::kFinishButtonRu);
  if (finish == 0) return abandon("no Finish button");
  steps.PostCommand(wizard, gs::kCmdFinish, finish);
  steps.Log("Import: finished the wizard");
  using AfterFinish = TWizardSteps::AfterFinish;
  // Stuck and Ignored have already closed their window inside WaitAfterFinish.
  const AfterFinish after = steps.WaitAfterFinish(gs::kImportingTitle, wizard, gs::kImportWizardTitle);
  if (after == AfterFinish::Stuck) return abandon("the import never ended");
  if (after == AfterFinish::Ignored) {
    steps.Log("Import: GlobalServer ignored Finish; nothing was imported");
    return ImportOutcome::FinishIgnored;
  }

  // The notice is awaited only after Progressed or WizardClosed.
  const WindowHandle notice = steps.WaitFor(
      gs::kImportNoticePolls, [&] { return steps.TopLevelByText(gs::kNoticeTitle); }, "GlobalServer's notice");
  if (notice == 0) {
    // A progress window seen to close is the sign that the import ran,
    // whether or not GlobalServer says so; a wizard that merely closed,
    // with neither progress nor notice, shows nothing of the kind.
    if (after == AfterFinish::WizardClosed) {
      steps.Log("Import: the wizard closed without progress or notice; not taken as imported");
      return kFailed;
    }
    // This branch is Progressed with no notice: the import ran but GlobalServer never said so.
    steps.Log("Import: GlobalServer never confirmed");
    return ImportOutcome::Unconfirmed;
  }
  // The notice is closed, and the main window is then minimized by a sent system command.
  steps.Close(notice);
  steps.Send(mainWindow, gs::kWmSysCommand, gs::kScMinimize, 0);
  steps.Log("Import: done");
  return ImportOutcome::Imported;
}

}  // namespace

// The function returns an empty string when the wizard opens and closes again. Otherwise it
// returns the first reason found.
std::string GlobalServerCheckImport(IDesktop& desktop, const StepLog& log, const TStepBound* bound) {
  TWizardSteps steps(desktop, log, bound);
  steps.State().SkipWindow = 0;
  const WindowHandle mainWindow = steps.FindMainWindow();
  if (mainWindow == 0) return "GlobalServer is not running";
  steps.Log("Check: opening the import wizard");
  const OpenedWizard opened = OpenImportWizard(steps, mainWindow);
  if (opened.wizard == 0) return opened.why;
  // Cancelled as the drivers abandon a wizard; the import opens it afresh.
  steps.Close(opened.wizard);
  // The wait for the close also runs when why is set, so a half-opened wizard is gone before the
  // reason is returned.
  const WindowHandle stays = steps.WaitForClose(
      gs::kWizardPolls, [&] { return steps.TopLevelByText(gs::kImportWizardTitle); }, "the import wizard to close");
  // A missing page or Browse button is reported in preference to a wizard that stayed open.
  if (!opened.why.empty()) return opened.why;
  if (stays != 0) return "the import wizard did not close when cancelled";
  steps.Log("Check: the import wizard answers");
  return {};
}

ImportOutcome GlobalServerImport(IDesktop& desktop, const std::vector<std::string>& files, const StepLog& log,
                                 const TStepBound* bound) {
  // An empty list counts as imported without looking for GlobalServer at all.
  if (files.empty()) return ImportOutcome::Imported;
  TWizardSteps steps(desktop, log, bound);
  steps.State().SkipWindow = 0;
  const WindowHandle mainWindow = steps.FindMainWindow();
  if (mainWindow == 0) {
    steps.Log("Import: GlobalServer is not running");
    return ImportOutcome::NotRunning;
  }
  steps.Log("Import: GlobalServer found");
  return RunImportWizard(steps, mainWindow, files);
}

}  // namespace vz::automation
