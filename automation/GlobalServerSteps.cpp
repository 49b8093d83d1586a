/*
 * Implements TWizardSteps. Its lookups write their search text or class into the shared
 * LookupState and hand that state to FindWindowWith. Its polling waits are built on those lookups,
 * and thin wrappers send or post messages through IDesktop. All three waits check KeepWaiting
 * after each look that misses. KeepWaiting notes long waits to the step bound and stops them once
 * the bound is spent. WaitForProgress and WaitAfterFinish pair a short wait for a window to show
 * with a longer wait for it to close.
 */
#include "automation/GlobalServerSteps.h"

#include "automation/GlobalServerWindows.h"

namespace vz::automation {

void TWizardSteps::Log(const std::string& text) const {
  // An empty log does nothing, so logging is optional.
  if (log_) log_(text);
}

WindowHandle TWizardSteps::FindMainWindow() {
  const WindowHandle window = desktop_.FindWindowByClass(gs::kMainWindowClass);
  // ServerProcessId changes only when the window is found. Otherwise the earlier value stays.
  if (window != 0) state_.ServerProcessId = desktop_.ProcessId(window);
  return window;
}

WindowHandle TWizardSteps::TopLevelByText(const std::string& text) {
  // Each lookup overwrites only the fields it uses, so a SearchClass from an earlier call stays in
  // the state.
  state_.SearchText = text;
  return FindWindowWith(desktop_, state_, EnumByTextProc, 0);
}

WindowHandle TWizardSteps::TopLevelByClass(const std::string& className) {
  state_.SearchClass = className;
  return FindWindowWith(desktop_, state_, EnumByClassProc, 0);
}

// The second title costs a second enumeration, and only when the first title finds nothing.
WindowHandle TWizardSteps::TopLevelByText(const std::string& text, const std::string& second) {
  const WindowHandle window = TopLevelByText(text);
  return window != 0 ? window : TopLevelByText(second);
}

WindowHandle TWizardSteps::InsideByText(WindowHandle window, const std::string& text) {
  state_.SearchText = text;
  return FindWindowWith(desktop_, state_, EnumByTextProc, window);
}

WindowHandle TWizardSteps::InsideByClass(WindowHandle window, const std::string& className) {
  state_.SearchClass = className;
  return FindWindowWith(desktop_, state_, EnumByClassProc, window);
}

WindowHandle TWizardSteps::Inside(WindowHandle window, const std::string& className, const std::string& text) {
  // Both fields are set, because EnumByClassTextProc matches on class and text together.
  state_.SearchClass = className;
  state_.SearchText = text;
  return FindWindowWith(desktop_, state_, EnumByClassTextProc, window);
}

WindowHandle TWizardSteps::Inside(WindowHandle window, const std::string& className, const std::string& text,
                                  const std::string& second) {
  const WindowHandle control = Inside(window, className, text);
  return control != 0 ? control : Inside(window, className, second);
}

bool TWizardSteps::BoundSpent() {
  // With no bound, or a bound with no deadline, this is always false.
  if (!bound_ || !bound_->Spent(desktop_)) return false;
  if (!boundTold_) {
    boundTold_ = true;
    // The minutes come from integer division. For example, a bound of 90000 ms prints "1 minutes".
    Log("the Smart import time bound of " + std::to_string(kSmartImportBoundMs / 60000) + " minutes is spent");
  }
  return true;
}

bool TWizardSteps::KeepWaiting(std::int64_t startMs, std::int64_t& lastNoteMs, const std::string& what) {
  if (bound_) {
    const std::int64_t waited = desktop_.NowMs() - startMs;
    if (waited - lastNoteMs >= kWaitNoteIntervalMs) {
      // lastNoteMs is rounded down to a whole interval so that notes do not drift by the poll
      // length. With an interval of 30000 and 61234 ms waited, lastNoteMs becomes 60000 and the
      // next note comes at 90000.
      lastNoteMs = waited - waited % kWaitNoteIntervalMs;
      bound_->Note("still waiting for " + (what.empty() ? std::string("GlobalServer") : what) + ", " +
                   std::to_string(waited / 1000) + " s so far");
    }
  }
  // This is checked after every poll that misses, so a wait never outlasts the bound by more than
  // one poll.
  return !BoundSpent();
}

WindowHandle TWizardSteps::WaitFor(int polls, const Lookup& lookup, const std::string& what) {
  const std::int64_t start = desktop_.NowMs();
  std::int64_t lastNote = 0;
  // The sleep comes before each look, so even an immediate hit costs one kPollMs.
  for (int poll = 0; poll < polls; ++poll) {
    desktop_.Sleep(gs::kPollMs);
    // A window that is found is returned before the bound is checked, so a late success still
    // counts.
    if (const WindowHandle window = lookup()) return window;
    if (!KeepWaiting(start, lastNote, what)) break;
  }
  return 0;
}

WindowHandle TWizardSteps::WaitPresent(int polls, const Lookup& lookup) {
  // This is one extra look with no sleep, and it is followed by the full WaitFor.
  if (const WindowHandle window = lookup()) return window;
  return WaitFor(polls, lookup);
}

WindowHandle TWizardSteps::WaitForClose(int polls, const Lookup& lookup, const std::string& what) {
  const std::int64_t start = desktop_.NowMs();
  std::int64_t lastNote = 0;
  WindowHandle window = 0;
  for (int poll = 0; poll < polls; ++poll) {
    desktop_.Sleep(gs::kPollMs);
    window = lookup();
    // With polls of 0 or less the loop never runs and 0 is returned, the same as when the window
    // is gone.
    if (window == 0) return 0;
    if (!KeepWaiting(start, lastNote, what)) break;
  }
  return window;
}

bool TWizardSteps::WaitForProgress(const std::string& title) {
  const Lookup progress = [&] { return TopLevelByText(title); };
  // A progress window that never shows is taken as work already finished.
  if (WaitFor(gs::kProgressShowPolls, progress) == 0) {
    Log("\"" + title + "\" did not show; taken as done");
    return true;
  }
  Log("waiting for \"" + title + "\" to close");
  const WindowHandle stuck = WaitForClose(gs::kProgressClosePolls, progress, "\"" + title + "\" to close");
  if (stuck == 0) return true;
  Log("\"" + title + "\" still open; closing it");
  // The stuck window is closed before false is returned, so the caller only has to handle the
  // wizard.
  Close(stuck);
  return false;
}

TWizardSteps::AfterFinish TWizardSteps::WaitAfterFinish(const std::string& title, WindowHandle wizard,
                                                        const std::string& wizardTitle) {
  const Lookup progress = [&] { return TopLevelByText(title); };
  const Lookup stillOpen = [&] { return TopLevelByText(wizardTitle); };
  if (WaitFor(gs::kProgressShowPolls, progress) == 0) {
    // This is a single look with no waiting, since the progress wait has already used up its
    // polls.
    if (stillOpen() == 0) {
      Log("\"" + title + "\" did not show, but the wizard closed");
      return AfterFinish::WizardClosed;
    }
    // A Finish that GlobalServer did not act on: nothing ran. The wizard is
    // cancelled, not left for the next pass to open another beside it.
    Log("GlobalServer ignored Finish: \"" + title + "\" did not show and \"" + wizardTitle +
        "\" stays open; cancelling it");
    Close(wizard);
    // A wizard that stays open is only logged, and Ignored is returned either way.
    if (WaitForClose(gs::kWizardPolls, stillOpen, "\"" + wizardTitle + "\" to close") != 0)
      Log("\"" + wizardTitle + "\" did not close when cancelled");
    return AfterFinish::Ignored;
  }
  Log("waiting for \"" + title + "\" to close");
  const WindowHandle stuck = WaitForClose(gs::kProgressClosePolls, progress, "\"" + title + "\" to close");
  if (stuck == 0) return AfterFinish::Progressed;
  Log("\"" + title + "\" still open; closing it");
  Close(stuck);
  return AfterFinish::Stuck;
}

bool TWizardSteps::CancelLeftOpen(const std::string& wizardTitle) {
  const Lookup open = [&] { return TopLevelByText(wizardTitle); };
  const WindowHandle left = open();
  if (left == 0) return true;
  Log("\"" + wizardTitle + "\" is still open; cancelling it first");
  Close(left);
  // True only when the left-over wizard is gone within kWizardPolls polls.
  return WaitForClose(gs::kWizardPolls, open, "\"" + wizardTitle + "\" to close") == 0;
}

void TWizardSteps::Send(WindowHandle window, std::uint32_t message, MessageWParam wParam, MessageLParam lParam) {
  desktop_.Send(window, message, wParam, lParam);
}

void TWizardSteps::Post(WindowHandle window, std::uint32_t message, MessageWParam wParam, MessageLParam lParam) {
  desktop_.Post(window, message, wParam, lParam);
}

// The close is sent with zero parameters rather than posted, so it is delivered before the next
// step.
void TWizardSteps::Close(WindowHandle window) { desktop_.Send(window, gs::kWmClose, 0, 0); }

void TWizardSteps::PostCommand(WindowHandle window, MessageWParam command, WindowHandle control) {
  // The control's handle travels as lParam, as a command notification from that control would.
  desktop_.Post(window, gs::kWmCommand, command, static_cast<MessageLParam>(control));
}

void TWizardSteps::BringForward(WindowHandle mainWindow) {
  desktop_.Send(mainWindow, gs::kWmSysCommand, gs::kScRestore, 0);
  desktop_.Send(mainWindow, gs::kWmActivate, gs::kWaActive, 0);
}

void TWizardSteps::PostMenuPath(WindowHandle mainWindow, char menu, char item) {
  const auto menuKey = static_cast<MessageWParam>(menu);
  const auto itemKey = static_cast<MessageWParam>(item);
  // Six keystrokes are sent: Alt down, the menu letter as system key down and up, Alt up, then the
  // item letter down and up.
  const gs::Keystroke keys[] = {
      {gs::kWmSysKeyDown, gs::kVkAlt, gs::kAltDown},    {gs::kWmSysKeyDown, menuKey, gs::kMenuLetterSysDown},
      {gs::kWmSysKeyUp, menuKey, gs::kMenuLetterSysUp}, {gs::kWmKeyUp, gs::kVkAlt, gs::kAltUp},
      {gs::kWmKeyDown, itemKey, gs::kItemLetterDown},   {gs::kWmKeyUp, itemKey, gs::kItemLetterUp},
  };
  // The keys are posted in array order and none is awaited, so the caller polls for the result.
  for (const auto& key : keys) desktop_.Post(mainWindow, key.message, key.key, key.lParam);
}

}  // namespace vz::automation
