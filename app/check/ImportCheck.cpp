/*
 * Checks, without importing anything, whether a scheduled Smart import run could work: the import
 * setting, a running GlobalServer, the archives already in the output folder, the record of days
 * not yet imported, and GlobalServer's import and delete wizards. Each check reports one line
 * through TCheckSteps, which tags the line, passes it to the caller's callback and keeps the first
 * failure. CheckSmartImport runs the checks in a fixed order, tries the wizards only when
 * GlobalServer's main window was found, and ends with a verdict line naming the first failure.
 */
#include "app/check/ImportCheck.h"

#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/record/ImportStateFile.h"
#include "app/run/DayText.h"
#include "app/run/ImportLists.h"
#include "platform/FileSystem.h"
#include "app/run/RunFolderLock.h"

namespace vz::app {

namespace {

// Count(1, "day archive", "day archives") gives "1 day archive"; 0 and 2 both take the plural
// form.
std::string Count(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Tells one step and keeps the first failure for the verdict.
class TCheckSteps {
public:
  explicit TCheckSteps(const CheckLineFn& tell) : tell_(tell) {}
  void Ok(const std::string& text) { Tell("[ok]     " + text); }
  void Skipped(const std::string& text) { Tell("[--]     " + text); }
  void Failed(const std::string& text) {
    // Later failures are still told, but the verdict names only the earliest one.
    if (firstFailure_.empty()) firstFailure_ = text;
    Tell("[FAILED] " + text);
  }
  bool AllOk() const { return firstFailure_.empty(); }
  const std::string& FirstFailure() const { return firstFailure_; }
  void Tell(const std::string& line) const {
    // An empty callback silences every line, while failures are still recorded for the verdict.
    if (tell_) tell_(line);
  }

private:
  // Held by reference, so the CheckLineFn passed in must outlive this object.
  const CheckLineFn& tell_;
  std::string firstFailure_;
};

// The archives a /g run over the range would import, as far as they are
// already in the output folder.
void CheckArchives(const TRunSettings& settings, TCheckSteps& steps) {
  // The day texts and the intraday list use whole days, so 45000.75 becomes 45000, while the
  // monthly list below takes the untruncated range.
  const double from = std::trunc(settings.from);
  const double to = std::trunc(settings.to);
  std::vector<std::string> intraday;
  BuildImportList(settings.output, intraday, to, from);
  // The monthly archives follow the window's range, as in a run.
  const std::vector<std::string> daily = BuildDailyImportList(settings.output, settings.from, settings.to);
  const std::string where = settings.output.empty() ? std::string("the current folder") : settings.output;
  const std::string range = "from " + IsoDayText(from) + " to " + IsoDayText(to);
  std::string why;
  // Monthly archives are tested first, so when both kinds are unreadable the failure names the
  // monthly one; a kind that is switched off is not tested at all.
  if (settings.importDaily) why = UnreadableArchive(daily);
  if (why.empty() && settings.importIntraday) why = UnreadableArchive(intraday);
  if (!why.empty()) {
    steps.Failed("Archives " + range + " in " + where + ": " + why);
    return;
  }
  // Finding no archives is not a failure.
  if (daily.empty() && intraday.empty()) {
    steps.Ok("Archives " + range + " in " + where + ": none yet (a run writes them before it imports)");
    return;
  }
  steps.Ok("Archives " + range + " in " + where + ": " + Count(daily.size(), "monthly archive", "monthly archives") +
           " and " + Count(intraday.size(), "day archive", "day archives") + ", all readable");
}

// Smart import deletes and imports nothing unless it can first record its
// days as not yet imported.
void CheckRecord(const TRunSettings& settings, TCheckSteps& steps) {
  std::error_code ec;
  // With an error_code, is_directory reports false instead of throwing; an empty output means the
  // current folder, which is always tested.
  if (!settings.output.empty() && !std::filesystem::is_directory(platform::PathFromUtf8(settings.output), ec)) {
    steps.Ok(std::string("Record of days not yet imported (") + kImportStateFileName +
             "): not tried, the output folder does not exist yet (a run creates it)");
    return;
  }
  // An empty reason from CheckImportStateWritable means the record can be written.
  if (const std::string why = CheckImportStateWritable(settings.output); why.empty())
    steps.Ok(std::string("Record of days not yet imported (") + kImportStateFileName + "): can be written");
  else
    steps.Failed(std::string("Record of days not yet imported (") + kImportStateFileName + "): " + why);
}

}  // namespace

bool CheckSmartImport(const TRunSettings& settings, automation::IGlobalServer& server, const CheckLineFn& tell) {
  TCheckSteps steps(tell);
  if (settings.import) steps.Ok("Smart import is on in the settings");
  else steps.Failed("Smart import is off in the settings (/i:y turns it on)");

  // Lines the server reports during its steps are indented beneath the tagged lines.
  server.BeginStep([&steps](const std::string& line) { steps.Tell("         " + line); },
                   automation::kSmartImportBoundMs);
  // The wizard checks further down run only when this window was found.
  const bool running = server.FindMainWindow();
  if (running) steps.Ok("GlobalServer is running");
  else steps.Failed("GlobalServer is not running (start it, logged on as the user the task runs as)");

  CheckArchives(settings, steps);
  CheckRecord(settings, steps);
  // Only told: a run holds the folder now, and a run started meanwhile
  // would end at once (exit status 2); the next night finds it free.
  if (const std::string held = RunFolderHeldBy(settings.output); !held.empty())
    steps.Skipped(held + " A run started meanwhile would end with exit status 2.");

  if (running) {
    if (const std::string why = server.CheckImport(); why.empty())
      steps.Ok("Import wizard: opened from GlobalServer's menu and cancelled");
    else steps.Failed("Import wizard: " + why);
    // With "Delete data" off, the delete wizard is skipped, and a skip never makes the verdict
    // fail.
    if (!settings.deleteData) {
      steps.Skipped("Delete wizard: not used (\"Delete data\" is off)");
    } else if (const std::string why = server.CheckDelete(); why.empty()) {
      steps.Ok("Delete wizard: opened from GlobalServer's menu and cancelled");
    } else {
      steps.Failed("Delete wizard: " + why);
    }
  } else {
    steps.Skipped("Import and delete wizards: not tried without GlobalServer");
  }

  if (steps.AllOk()) steps.Tell("A scheduled run could import. Nothing was changed in GlobalServer.");
  else steps.Tell("A scheduled run could not import: " + steps.FirstFailure() + ".");
  // True only when no step called Failed; Ok and Skipped steps both leave it true.
  return steps.AllOk();
}

}  // namespace vz::app
