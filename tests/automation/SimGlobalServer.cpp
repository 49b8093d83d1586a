/*
 * Simulates the GlobalServer program on a TSimDesktop, with SimServerBehaviour switches deciding
 * which windows appear and how slowly. The constructor builds decoy windows of another process,
 * the main window with its toolbar, and hooks the desktop's onMessage and readBack. OnMessage
 * routes each logged message: WM_CLOSE destroys windows, menu keys on the main window build a path
 * that opens the import or delete wizard, and WM_COMMAND on the page, file dialog and wizard
 * drives browsing, page turns and Finish. Finish calls ShowProgress, whose end step stores the
 * files or days in the optional store, closes the wizard and shows the notice. Counters such as
 * importFinishes_ outlive each wizard, so behaviours like "ignore the first N Finishes" span
 * several runs.
 */
#include "SimGlobalServer.h"

#include <algorithm>
#include <cstdio>

#include "automation/GlobalServerWindows.h"
#include "vuzuz/Dates.h"

namespace vz::test {

namespace gs = automation::gs;

namespace {
constexpr char kDialogClass[] = "#32770";
}  // namespace

TSimGlobalServer::TSimGlobalServer(TSimDesktop& desktop, SimServerBehaviour behaviour)
    : desktop_(desktop), behaviour_(behaviour) {
  // Windows of another program bearing the very captions the drivers look
  // for: the process filter must pass them over.
  desktop_.Create("otherOpen", kDialogClass, gs::kFileDialogTitle, kOtherProcess);
  desktop_.Create("otherNotice", kDialogClass, gs::kNoticeTitle, kOtherProcess);
  desktop_.Create("otherWizard", kDialogClass, gs::kImportWizardTitle, kOtherProcess);

  main_ = desktop_.Create("main", gs::kMainWindowClass, "Vuzuz Research GlobalServer", kServerProcess);
  const WindowHandle toolbar = desktop_.Create("toolbar", "ToolbarWindow32", "", kServerProcess, main_);
  // Each toolbar part exists only when its switch is set; the drop-down list is created top-level,
  // with no parent.
  if (behaviour_.filterLabel)
    desktop_.Create("filterLabel", gs::kStaticClass, gs::kFilterLabel, kServerProcess, toolbar);
  if (behaviour_.filterCombo) combo_ = desktop_.Create("combo", gs::kComboBoxClass, "All", kServerProcess, toolbar);
  if (behaviour_.dropDownList) desktop_.Create("dropDown", gs::kComboListClass, "", kServerProcess);

  desktop_.onMessage = [this](const SimMessage& message) { OnMessage(message); };
  // Whether the read is empty is decided before the count grows, and only reads of field_ are
  // counted. With emptyReadBacks = 3, reads 0, 1 and 2 come back empty and the fourth returns the
  // typed text. A negative value keeps every read empty.
  desktop_.readBack = [this](WindowHandle window) -> std::string {
    const bool empty = behaviour_.emptyReadBacks < 0 || readBacks_ < behaviour_.emptyReadBacks;
    if (window == field_) ++readBacks_;
    return window == field_ && empty ? std::string() : desktop_.Window(window).text;
  };
}

bool TSimGlobalServer::Minimised() const { return desktop_.Window(main_).minimised; }

std::vector<std::string> TSimGlobalServer::TypedFields() const { return typed_; }

// Closed windows stay in TopLevel(), so the open flag is checked as well as the process and the
// wizard captions.
int TSimGlobalServer::OpenWizards() const {
  int open = 0;
  for (const WindowHandle window : desktop_.TopLevel()) {
    const SimWindow& shown = desktop_.Window(window);
    open += shown.open && shown.process == kServerProcess &&
            (shown.text == gs::kImportWizardTitle || shown.text == gs::kDeleteWizardTitle);
  }
  return open;
}

void TSimGlobalServer::OnMessage(const SimMessage& message) {
  const SimWindow& to = desktop_.Window(message.to);
  // Messages to other processes, such as the decoys, get no reaction.
  if (to.process != kServerProcess) return;
  if (message.message == gs::kWmClose) {
    // Only a top-level window with a wizard caption can refuse WM_CLOSE; every other server window
    // is destroyed with its children.
    const bool wizard = to.parent == 0 && (to.text == gs::kImportWizardTitle || to.text == gs::kDeleteWizardTitle);
    if (wizard && behaviour_.wizardsIgnoreClose) return;
    desktop_.Destroy(message.to);
    return;
  }
  if (message.to == main_) {
    // Only SC_MINIMIZE sets the flag; any other system command, such as a restore, clears it.
    // Every message to the main window then goes on to OnMenuKey.
    if (message.message == gs::kWmSysCommand) desktop_.Window(main_).minimised = message.wParam == gs::kScMinimize;
    OnMenuKey(message);
    return;
  }
  if (message.to == combo_) {
    if (message.message == gs::kCbSetCurSel) comboSelection_ = static_cast<int>(message.wParam);
    return;
  }
  const auto field = std::find(dateFields_.begin(), dateFields_.end(), message.to);
  // Key presses into a date field are recorded per field: VK_RIGHT is stored as '>', and any other
  // key as the character of its virtual key code.
  if (field != dateFields_.end() && message.message == gs::kWmKeyDown) {
    std::string& typed = typed_[field - dateFields_.begin()];
    if (message.wParam == gs::kVkRight)
      typed += '>';
    else
      typed += static_cast<char>(message.wParam);
    return;
  }
  if (message.message != gs::kWmCommand) return;
  if (message.to == page_ && message.wParam == gs::kCmdBrowse && behaviour_.fileDialog) OpenFileDialog();
  if (message.to == dialog_ && message.wParam == gs::kIdOk) AcceptFile();
  if (message.to == wizard_ && message.wParam == gs::kCmdNext) TurnImportPage();
  if (message.to == wizard_ && message.wParam == gs::kCmdFinish) {
    const bool deleting = desktop_.Window(wizard_).text == gs::kDeleteWizardTitle;
    // A negative count ignores every Finish; otherwise only the first N are ignored. The counter
    // grows before the check, so with importFinishesIgnored = 1 the first Finish (count 1) is
    // ignored and the second (count 2) imports.
    const auto ignored = [](int finishes, int ignoredFirst) { return ignoredFirst < 0 || finishes <= ignoredFirst; };
    if (deleting) {
      if (ignored(++deleteFinishes_, behaviour_.deleteFinishesIgnored)) return;
      ShowProgress("deleting", gs::kDeletingTitle, behaviour_.deletingMs, deleteFinished_);
    } else {
      if (ignored(++importFinishes_, behaviour_.importFinishesIgnored)) return;
      ShowProgress("importing", gs::kImportingTitle, behaviour_.importingMs, importFinished_);
    }
  }
}

void TSimGlobalServer::OnMenuKey(const SimMessage& message) {
  // A system key-down other than Alt starts a new path, and each plain key-down appends its
  // character. Key-ups are ignored. The path is compared after every key, so 'F' then 'I' then 'V'
  // opens the import wizard on the third key, while "FI" opens nothing.
  if (message.message == gs::kWmSysKeyDown && message.wParam != gs::kVkAlt) {
    menuPath_ = std::string(1, static_cast<char>(message.wParam));
    return;
  }
  if (message.message != gs::kWmKeyDown) return;
  menuPath_ += static_cast<char>(message.wParam);
  if (menuPath_ == "FIV") OpenImportWizard();
  if (menuPath_ == "EA") selectedAll_ = true;
  if (menuPath_ == "FD") OpenDeleteWizard();
}

void TSimGlobalServer::OpenImportWizard() {
  if (!behaviour_.importWizard) return;
  importPage_ = 0;
  // Remembers how many files earlier wizards took, so that StoreImport hands the store only this
  // wizard's files.
  wizardFirstFile_ = imported_.size();
  wizard_ = desktop_.Create("wizard", kDialogClass, gs::kImportWizardTitle, kServerProcess);
  auto makePage = [this] {
    page_ = desktop_.Create("page", kDialogClass, gs::kImportPageText, kServerProcess, wizard_);
    if (behaviour_.browseButton) desktop_.Create("browse", gs::kButtonClass, gs::kBrowseButton, kServerProcess, page_);
  };
  // A page delay holds back the page and its Browse button, but Next and Finish appear at once.
  if (behaviour_.pageDelayMs > 0)
    desktop_.After(behaviour_.pageDelayMs, makePage);
  else
    makePage();
  if (behaviour_.nextButton)
    desktop_.Create("next", gs::kButtonClass, Caption(gs::kNextButton, gs::kNextButtonRu), kServerProcess, wizard_);
  if (behaviour_.finishButton)
    desktop_.Create("finish", gs::kButtonClass, Caption(gs::kFinishButton, gs::kFinishButtonRu), kServerProcess,
                    wizard_);
}

void TSimGlobalServer::OpenFileDialog() {
  dialog_ =
      desktop_.Create("dialog", kDialogClass, Caption(gs::kFileDialogTitle, gs::kFileDialogTitleRu), kServerProcess);
  // The file name field sits inside a combo box, as in the system's dialog.
  const WindowHandle nameCombo = desktop_.Create("nameCombo", "ComboBoxEx32", "", kServerProcess, dialog_);
  if (behaviour_.fileNameField) field_ = desktop_.Create("field", gs::kEditClass, "", kServerProcess, nameCombo);
  if (behaviour_.openButton)
    desktop_.Create("open", gs::kButtonClass, Caption(gs::kOpenButton, gs::kOpenButtonRu), kServerProcess, dialog_);
  desktop_.Create("cancel", gs::kButtonClass, "Cancel", kServerProcess, dialog_);
}

void TSimGlobalServer::AcceptFile() {
  const std::string file = field_ != 0 ? desktop_.Window(field_).text : std::string();
  // The file is refused when the count of files already taken equals refusedFile. Then a second
  // window with the dialog's caption appears and the dialog stays open. With refusedFile = 1 and
  // files a, b, c, only "a" is taken.
  if (static_cast<int>(imported_.size()) == behaviour_.refusedFile) {
    desktop_.Create("complaint", kDialogClass, Caption(gs::kFileDialogTitle, gs::kFileDialogTitleRu), kServerProcess);
    return;
  }
  imported_.push_back(file);
  desktop_.Destroy(dialog_);
}

void TSimGlobalServer::TurnImportPage() {
  // Only the first Next on an import wizard turns the page. Any later Next, or any Next on a
  // delete wizard, does nothing.
  if (desktop_.Window(wizard_).text != gs::kImportWizardTitle || ++importPage_ != 1) return;
  desktop_.Destroy(page_);
  ShowProgress("reading", gs::kReadingSymbolsTitle, behaviour_.readingMs, readingFinished_);
  const WindowHandle symbols = desktop_.Create("symbols", kDialogClass, "", kServerProcess, wizard_);
  if (behaviour_.showGroup) desktop_.Create("show", gs::kButtonClass, gs::kShowGroup, kServerProcess, symbols);
  if (behaviour_.portfolioRadio)
    desktop_.Create("portfolio", gs::kButtonClass, gs::kPortfolioRadio, kServerProcess, symbols);
  desktop_.Create("selected", gs::kButtonClass, gs::kPortfolioSelectedRadio, kServerProcess, symbols);
  if (behaviour_.allSymbolsRadio)
    desktop_.Create("all", gs::kButtonClass, gs::kAllSymbolsRadio, kServerProcess, symbols);
}

void TSimGlobalServer::ShowProgress(const std::string& name, const std::string& title, std::int64_t ms,
                                    bool& finished) {
  // The reading progress only sets its flag; importing and deleting also store, close the wizard,
  // and then either close the main window or show a notice.
  const bool closesWizard = title != gs::kReadingSymbolsTitle;
  const bool deleting = title == gs::kDeletingTitle;
  auto end = [this, closesWizard, deleting, &finished] {
    finished = true;
    if (!closesWizard) return;
    if (deleting)
      StoreDeletion();
    else
      StoreImport();
    desktop_.Destroy(wizard_);
    if (deleting && behaviour_.closeAfterDelete) {
      desktop_.Destroy(main_);
      return;
    }
    if (behaviour_.notice && (!deleting || behaviour_.deleteNotice))
      desktop_.Create("notice", kDialogClass, gs::kNoticeTitle, kServerProcess);
  };
  // A negative duration runs the end at once, with no progress window: the wizard closes without
  // any progress being seen.
  if (ms < 0) {
    end();
    return;
  }
  const WindowHandle progress = desktop_.Create(name, kDialogClass, title, kServerProcess);
  // The progress window and the end wait on the virtual clock. With kForever they never run, and
  // the progress stays open.
  desktop_.After(ms, [this, progress, end] {
    desktop_.Destroy(progress);
    end();
  });
}

namespace {

// A date as the delete wizard's date field received it: "MM>DD>YYYY".
bool TypedDay(const std::string& typed, std::int64_t& day) {
  int month = 0, dayOfMonth = 0, year = 0;
  char end = 0;
  double date = 0;
  // Exactly three fields must match. A trailing character fills the fourth and makes the count 4,
  // so "01>02>2003x" is rejected.
  if (std::sscanf(typed.c_str(), "%2d>%2d>%4d%c", &month, &dayOfMonth, &year, &end) != 3 ||
      !TryEncodeDate(year, month, dayOfMonth, date))
    return false;
  day = DayNumber(date);
  return true;
}

}  // namespace

// GlobalServer deletes whole days, from the first date field's day to the
// second's (the time fields narrow the first and the last day; Smart import
// gives whole days).
void TSimGlobalServer::StoreDeletion() {
  if (!behaviour_.store) return;
  std::int64_t first = 0, last = 0;
  // Both of the first two typed dates must parse; otherwise a refusal naming the first typed text
  // is recorded and nothing is deleted.
  if (typed_.size() < 2 || !TypedDay(typed_[0], first) || !TypedDay(typed_[1], last)) {
    storeRefusals_.push_back("delete range not understood: " + (typed_.empty() ? std::string() : typed_[0]));
    return;
  }
  behaviour_.store->DeleteDays(first, last);
  if (behaviour_.storeChanged) behaviour_.storeChanged("deleted");
}

// The daily pass names its archives without ".omz", as GlobalServer's file
// dialog adds it.
void TSimGlobalServer::StoreImport() {
  if (!behaviour_.store) return;
  for (size_t i = wizardFirstFile_; i < imported_.size(); ++i) {
    std::string file = imported_[i];
    // The extension is added only when the name lacks it, so a name that already ends in ".omz" is
    // passed unchanged.
    if (!file.ends_with(".omz")) file += ".omz";
    std::string why;
    if (!behaviour_.store->Import(file, why)) storeRefusals_.push_back(file + ": " + why);
  }
  if (behaviour_.storeChanged) behaviour_.storeChanged("imported");
}

void TSimGlobalServer::OpenDeleteWizard() {
  // The opening counter grows only when the delete wizard is enabled, and the first
  // deleteWizardFailures openings show nothing.
  if (!behaviour_.deleteWizard || ++deleteOpenings_ <= behaviour_.deleteWizardFailures) return;
  wizard_ = desktop_.Create("wizard", kDialogClass, gs::kDeleteWizardTitle, kServerProcess);
  if (behaviour_.deletePage) {
    page_ = desktop_.Create("page", kDialogClass, gs::kDeletePageText, kServerProcess, wizard_);
    desktop_.Create("rangeLabel", gs::kStaticClass, "Range:", kServerProcess, page_);
    const char* names[] = {"startDate", "endDate", "startTime", "endTime"};
    // Each delete wizard resets both lists to four entries. Fields beyond behaviour_.dateFields
    // are never created and stay 0 in dateFields_.
    typed_.assign(4, "");
    dateFields_.assign(4, 0);
    auto makeFields = [this, names](int first, int last) {
      for (int i = first; i < last && i < behaviour_.dateFields; ++i)
        dateFields_[i] = desktop_.Create(names[i], "SysDateTimePick32", "", kServerProcess, page_, true);
    };
    // With a delay, the two date fields appear at once and the two time fields appear later on the
    // virtual clock.
    if (behaviour_.timeFieldsDelayMs > 0) {
      makeFields(0, 2);
      desktop_.After(behaviour_.timeFieldsDelayMs, [makeFields] { makeFields(2, 4); });
    } else {
      makeFields(0, 4);
    }
  }
  if (behaviour_.nextButton)
    desktop_.Create("next", gs::kButtonClass, Caption(gs::kNextButton, gs::kNextButtonRu), kServerProcess, wizard_);
  if (behaviour_.finishButton)
    desktop_.Create("finish", gs::kButtonClass, Caption(gs::kFinishButton, gs::kFinishButtonRu), kServerProcess,
                    wizard_);
}

}  // namespace vz::test
