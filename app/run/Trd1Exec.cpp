#include "app/run/Trd1Exec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/run/DayText.h"
#include "app/run/ImportLists.h"
#include "vuzuz/Dates.h"

namespace vz::app {

namespace {

using automation::DeleteOutcome;
using automation::ImportOutcome;

constexpr int kDeleteAttempts = 2;
constexpr int kPauseBeforeIntradayMs = 1000;
constexpr char kDeleteSkipped[] =
    "Some data was left out of the archives, so GlobalServer's data for the range is not deleted in this run; "
    "the archives are imported.";

double DatePart(double value) { return std::trunc(value); }

std::string ArchiveCount(size_t count) { return std::to_string(count) + (count == 1 ? " archive" : " archives"); }

// Two digits at `at` of a file name.
bool TwoDigitsAt(const std::string& name, size_t at, int& value) {
  if (name.size() < at + 2 || name[at] < '0' || name[at] > '9' || name[at + 1] < '0' || name[at + 1] > '9')
    return false;
  value = (name[at] - '0') * 10 + (name[at + 1] - '0');
  return true;
}

// The first day an import list entry gives back: a day archive's day
// ("...iYYMMDD.omz"), or the first of a monthly archive's month ("...dYYMM").
bool FirstDayOf(const std::string& entry, double& day) {
  const size_t slash = entry.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? entry : entry.substr(slash + 1);
  int yy = 0, mm = 0, dd = 1;
  if (!TwoDigitsAt(name, 1, yy) || !TwoDigitsAt(name, 3, mm)) return false;
  if ((name[0] | 0x20) != 'd' && !TwoDigitsAt(name, 5, dd)) return false;
  return TryEncodeDate(2000 + yy, mm, dd, day);
}

// The earliest first day of a list's entries; false when none has one.
bool EarliestDayOf(const std::vector<std::string>& entries, double& day) {
  bool any = false;
  for (const std::string& entry : entries) {
    double first = 0;
    if (!FirstDayOf(entry, first)) continue;
    day = any ? std::min(day, first) : first;
    any = true;
  }
  return any;
}

// Runs the stages; Normal when all are done and no stop was requested.
RunEnd RunStages(IRunStatus& status, IConversionStages& stages) {
  if (!stages.AnalyseSecurities()) return RunEnd::Failed;
  if (status.StopRequested()) return RunEnd::Stopped;
  if (!stages.CollectPriceData()) return RunEnd::Failed;
  if (status.StopRequested()) return RunEnd::Stopped;
  if (!stages.ExportArchives()) return RunEnd::Failed;
  if (status.StopRequested()) return RunEnd::Stopped;
  return RunEnd::Normal;
}

// One Smart import step: the range, the check before deleting, the delete
// and the two import passes, and what it tells the user.
class TSmartImport {
public:
  TSmartImport(const TRunSettings& settings, IRunStatus& status, SmartImportServices& services)
      : settings_(settings), status_(status), services_(services) {}

  SmartImportResult Run(std::vector<std::string>& intradayImportList, bool leftOut);

private:
  // A message for the user: always in the run's log; as a message box (or
  // the console's line) when somebody will read it, never a box that would
  // hold up a run that closes by itself.
  void Tell(const std::string& text) {
    status_.LogLine(text);
    if (!HoldsBoxes(settings_.autoClose, status_.MessagesWaitForUser())) status_.ShowMessage(text);
  }
  void Note(const std::string& sentence) {
    if (!result_.status.empty()) result_.status += " ";
    result_.status += sentence;
  }
  SmartImportResult Fail(ImportEnd end) {
    result_.ok = false;
    result_.end = end;
    return result_;
  }
  // Whether deleting can be followed by the import; empty when so.
  std::string CheckBeforeDelete(const std::vector<std::string>& daily, const std::vector<std::string>& intraday);
  // The first day the delete may reach: none before the first day for which
  // each pass asked for imports an archive, so that every day deleted is
  // given back. False when no pass has anything to import.
  bool FirstDayToDelete(const std::vector<std::string>& daily, const std::vector<std::string>& intraday,
                        double& first) const;
  // The delete step; false when it failed and the import must not run.
  bool DeleteRange(const std::vector<std::string>& daily, const std::vector<std::string>& intraday, bool leftOut);
  // Takes out of the intraday list the days GlobalServer may hold already
  // (an earlier run can have imported them) that no delete of this run
  // reached: importing them would hold their ticks twice.
  void HoldBack(std::vector<std::string>& intraday);
  void ReportLoss(const std::string& why, const std::vector<std::string>& notImported);
  std::string RangeText() const { return "from " + IsoDayText(from_) + " to " + IsoDayText(to_); }

  const TRunSettings& settings_;
  IRunStatus& status_;
  SmartImportServices& services_;
  double from_ = 0;
  double to_ = 0;
  bool deleted_ = false;
  bool deleteIgnored_ = false;  // the delete's Finish was ignored: nothing was deleted
  double deletedFrom_ = 0;  // with deleted_: the delete's first day (to_ its last)
  SmartImportResult result_;
};

std::string TSmartImport::CheckBeforeDelete(const std::vector<std::string>& daily,
                                            const std::vector<std::string>& intraday) {
  if (settings_.importDaily)
    if (std::string why = UnreadableArchive(daily); !why.empty()) return why;
  if (settings_.importIntraday)
    if (std::string why = UnreadableArchive(intraday); !why.empty()) return why;
  status_.SetStatusDetail("Checking the import wizard");
  return services_.server.CheckImport();
}

bool TSmartImport::DeleteRange(const std::vector<std::string>& daily, const std::vector<std::string>& intraday,
                               bool leftOut) {
  // GlobalServer's data for the range is deleted only to be replaced by the
  // new archives; when some of it did not reach them, deleting would lose
  // what GlobalServer still has of it.
  if (leftOut) {
    status_.SetStatusDetail("Delete skipped");
    Tell(kDeleteSkipped);
    return true;
  }
  double first = from_;
  if (!FirstDayToDelete(daily, intraday, first)) {
    status_.LogLine("GlobalServer's data " + RangeText() +
                    " is not deleted: this run has no archive of it to import.");
    return true;
  }
  // Nothing is deleted unless the import that must follow can run.
  if (const std::string why = CheckBeforeDelete(daily, intraday); !why.empty()) {
    status_.SetStatusDetail("Delete skipped");
    Tell("GlobalServer's data " + RangeText() + " is not deleted in this run: " + why +
         ". The archives are imported without deleting.");
    Note("Delete skipped: " + why + ".");
    return true;
  }
  if (first > from_)
    status_.LogLine("GlobalServer's data is deleted from " + IsoDayText(first) + ", the first day this run imports "
                    "archives for, not from " + IsoDayText(from_) + ": nothing would give back the days before it.");
  const std::string deleteText = "from " + IsoDayText(first) + " to " + IsoDayText(to_);
  DeleteOutcome outcome = DeleteOutcome::Failed;
  for (int attempt = 0; attempt < kDeleteAttempts && outcome == DeleteOutcome::Failed; ++attempt)
    outcome = services_.server.Delete(services_.deleteClock(first), services_.deleteClock(to_));
  switch (outcome) {
    case DeleteOutcome::Deleted:
      deleted_ = true;
      deletedFrom_ = first;
      status_.LogLine("GlobalServer's data " + deleteText + " was deleted.");
      return true;
    case DeleteOutcome::Unconfirmed:
      // The progress window closed as it should: the data is taken as
      // deleted, and deleting again would find nothing.
      deleted_ = true;
      deletedFrom_ = first;
      status_.SetStatusDetail("Delete not confirmed; importing");
      status_.LogLine("GlobalServer did not confirm the deletion of its data " + deleteText +
                      " (its progress window closed normally); the import goes on.");
      Note("GlobalServer did not confirm the deletion; the archives were imported after it.");
      return true;
    case DeleteOutcome::NotRunning:
      return true;  // gone before the delete: nothing deleted, the import finds it gone too
    case DeleteOutcome::FinishIgnored: {
      // Nothing ran, so nothing may be imported over data still there; the
      // wizard was cancelled. Not tried again: a second wizard would meet
      // the same GlobalServer.
      status_.SetStatusDetail("GlobalServer ignored Finish");
      deleteIgnored_ = true;
      const std::string why = "GlobalServer ignored Finish in its delete wizard for its data " + RangeText() +
                              " (no progress showed and the wizard stayed open; it was cancelled): nothing was "
                              "deleted, and nothing was imported.";
      Tell(why + " Run again over the same range.");
      Note(why);
      return false;
    }
    case DeleteOutcome::Failed:
      break;
  }
  // A wizard that failed after its Finish may have deleted part of the
  // range before it stopped: the archives are the only copy now.
  const std::string output = settings_.output.empty() ? std::string(".") : settings_.output;
  Tell("GlobalServer's delete wizard failed twice for its data " + RangeText() +
       ": part of that data may already be deleted, and nothing was imported. The archives are in the folder " +
       output + " and its month folders: run again over the same range, or import them into GlobalServer by "
       "hand.");
  Note("GlobalServer's delete wizard failed twice; part of its data " + RangeText() +
       " may already be deleted, and nothing was imported. Run again over the same range.");
  return false;
}

void TSmartImport::ReportLoss(const std::string& why, const std::vector<std::string>& notImported) {
  if (!deleted_) {
    Note(why + ".");
    return;
  }
  // The range is gone from GlobalServer and the archives that should have
  // replaced it are not all in: say so, and how to put it right.
  const std::string output = settings_.output.empty() ? std::string(".") : settings_.output;
  std::string first;
  if (!notImported.empty()) {
    first = ArchiveFileOf(notImported.front());
    if (first.starts_with(settings_.output)) first = first.substr(settings_.output.size());
  }
  const std::string lost = ArchiveCount(notImported.size()) + " not imported" +
                           (first.empty() ? std::string() : ", the first " + first);
  Tell("GlobalServer's data " + RangeText() + " was deleted, but " + why + ": " + lost + ", in the folder " +
       output + " and its month folders. To recover, import those archives into GlobalServer by hand, or run "
       "again over the same range.");
  Note("GlobalServer's data " + RangeText() + " was deleted; " + lost + " (in " + output +
       "). Import them by hand or run again over the same range.");
}

bool TSmartImport::FirstDayToDelete(const std::vector<std::string>& daily, const std::vector<std::string>& intraday,
                                    double& first) const {
  bool any = false;
  const std::pair<bool, const std::vector<std::string>*> passes[] = {{settings_.importDaily, &daily},
                                                                     {settings_.importIntraday, &intraday}};
  for (const auto& [wanted, files] : passes) {
    double day = 0;
    if (!wanted || !EarliestDayOf(*files, day)) continue;
    first = std::max(first, day);
    any = true;
  }
  return any && first <= to_;
}

void TSmartImport::HoldBack(std::vector<std::string>& intraday) {
  double newest = 0;
  if (!services_.record || !services_.record->NewestOffered(newest)) return;
  std::vector<std::string> kept;
  DayRange& held = result_.imported.heldBack;
  for (const std::string& entry : intraday) {
    double day = 0;
    const bool mayBeHeld = FirstDayOf(entry, day) && day <= newest && !(deleted_ && day >= deletedFrom_);
    if (!mayBeHeld) {
      kept.push_back(entry);
      continue;
    }
    held = held.Empty() ? DayRange{day, day} : DayRange{std::min(held.first, day), std::max(held.last, day)};
    status_.LogLine("Held back: " + ArchiveFileOf(entry));
  }
  if (held.Empty()) return;
  intraday = std::move(kept);
  const std::string text = "The intraday archives from " + IsoDayText(held.first) + " to " + IsoDayText(held.last) +
                           " are not imported: GlobalServer may hold those days already, and no delete of this run "
                           "reached them. They stay recorded as needing a delete; a run with \"Delete data\" on "
                           "brings them.";
  status_.LogLine(text);
  Note(text);
}

SmartImportResult TSmartImport::Run(std::vector<std::string>& intradayImportList, bool leftOut) {
  status_.SetStatus("Smart import in progress...");
  from_ = DatePart(settings_.from);
  to_ = DatePart(settings_.to);
  // A run started by the command line takes the window's range; one started
  // by hand asks for it.
  if (!settings_.autoStart && !services_.rangeDialog.Ask(from_, to_)) return Fail(ImportEnd::Cancelled);
  // Nothing is deleted or imported unless the range is on record first: a
  // run killed after its delete must leave the days it deleted recorded.
  if (services_.record) {
    if (const std::string why = services_.record->RecordRange(from_, to_); !why.empty()) {
      Tell("Smart import did not run: the days " + RangeText() +
           " could not be recorded as not yet imported (" + why + "), and nothing is deleted or imported "
           "before they are. The archives are in the output folder.");
      Note("Smart import did not run: the record of days GlobalServer has not received cannot be written (" + why +
           ").");
      return Fail(ImportEnd::NotRecorded);
    }
  }
  // The bound counts from here: the dialog waited for a person.
  services_.server.BeginStep([this](const std::string& line) { status_.LogLine(line); },
                             automation::kSmartImportBoundMs);
  BuildImportList(settings_.output, intradayImportList, to_, from_);
  // The monthly archives always follow the window's range.
  const std::vector<std::string> daily = BuildDailyImportList(settings_.output, settings_.from, settings_.to);

  if (settings_.deleteData && !DeleteRange(daily, intradayImportList, leftOut))
    return Fail(deleteIgnored_ ? ImportEnd::DeleteIgnored : ImportEnd::DeleteFailed);
  if (settings_.importIntraday) HoldBack(intradayImportList);

  struct Pass {
    bool wanted;
    const std::vector<std::string>& files;
  };
  const Pass passes[] = {{settings_.importDaily, daily}, {settings_.importIntraday, intradayImportList}};
  std::string why;
  size_t failedPass = std::size(passes);
  bool unconfirmed = false;
  bool finishIgnored = false;
  for (size_t i = 0; i < std::size(passes) && why.empty(); ++i) {
    if (i == 1) services_.sleep(kPauseBeforeIntradayMs);
    const Pass& pass = passes[i];
    if (!pass.wanted) continue;
    // After a delete, a GlobalServer that has gone is a failed import: its
    // data for the range is gone with nothing in its place.
    if (deleted_ && !pass.files.empty() && !services_.server.FindMainWindow()) {
      why = "GlobalServer closed before the import";
    } else {
      switch (services_.server.Import(pass.files)) {
        case ImportOutcome::Imported: break;
        case ImportOutcome::Unconfirmed:
          // As with the delete: the progress window closed as it should, so
          // the archives are taken as imported, and the user is told.
          unconfirmed = true;
          status_.LogLine("GlobalServer did not confirm the import of " + ArchiveCount(pass.files.size()) +
                          " (its progress window closed normally); they are taken as imported.");
          break;
        // Nothing was sent: the archives did not reach GlobalServer.
        case ImportOutcome::NotRunning: why = "GlobalServer closed before the import"; break;
        case ImportOutcome::Failed: why = "GlobalServer's import wizard failed"; break;
        case ImportOutcome::FinishIgnored:
          // No progress and the wizard still there: nothing was imported
          // (the wizard was cancelled, so no later pass opens one beside it).
          status_.SetStatusDetail("GlobalServer ignored Finish");
          finishIgnored = true;
          why = "GlobalServer ignored Finish in its import wizard (no progress showed and the wizard stayed open; "
                "it was cancelled)";
          break;
      }
    }
    if (!why.empty()) {
      failedPass = i;
    } else if (pass.wanted) {
      for (const std::string& file : pass.files) status_.LogLine("Imported: " + ArchiveFileOf(file));
      // The monthly archives hold whole months of the window's range; the
      // day archives the range asked for.
      if (i == 0) result_.imported.daily = {FirstOfMonth(settings_.from), LastOfMonth(settings_.to)};
      else result_.imported.intraday = {from_, to_};
    }
  }
  if (unconfirmed) {
    status_.SetStatusDetail("Import not confirmed");
    Note("GlobalServer did not confirm the import; the archives are taken as imported.");
  }
  if (why.empty()) return result_;
  // A pass that failed imported none of its archives (its wizard was never
  // finished), and the passes after it were not tried.
  std::vector<std::string> notImported;
  for (size_t i = failedPass; i < std::size(passes); ++i)
    if (passes[i].wanted) notImported.insert(notImported.end(), passes[i].files.begin(), passes[i].files.end());
  for (const std::string& file : notImported) status_.LogLine("Not imported: " + ArchiveFileOf(file));
  ReportLoss(why, notImported);
  // After a delete the loss is what the status leads with; why it happened
  // follows when it is news to the user.
  if (finishIgnored && deleted_) Note("GlobalServer ignored Finish in its import wizard; the wizard was cancelled.");
  return Fail(ImportEnd::Failed);
}

}  // namespace

SmartImportResult SmartImport(const TRunSettings& settings, IRunStatus& status, SmartImportServices& services,
                              std::vector<std::string>& intradayImportList, bool leftOut) {
  TSmartImport step(settings, status, services);
  return step.Run(intradayImportList, leftOut);
}

RunResult Trd1Exec(const TRunSettings& settings, IRunStatus& status, IConversionStages& stages,
                   SmartImportServices& services, std::vector<std::string>& intradayImportList) {
  RunResult result;
  try {
    if (settings.create) result.end = RunStages(status, stages);
    if (result.end == RunEnd::Normal && settings.create) result.leftOut = stages.LeftOut();
    if (result.end == RunEnd::Normal && settings.import) {
      if (services.server.FindMainWindow()) {
        const SmartImportResult smart = SmartImport(settings, status, services, intradayImportList, result.leftOut);
        result.importOk = smart.ok;
        result.importStatus = smart.status;
        result.importEnd = smart.end;
        result.imported = smart.imported;
      } else if (services.server.OnThisSystem()) {
        result.importEnd = ImportEnd::NotRunning;
        // Not an error (the run converts for a later import), but the user
        // who asked for Smart import must learn that none took place.
        result.importStatus = kSmartImportNotRunning;
        status.LogLine(kSmartImportNotRunning);
      }
    }
  } catch (...) {
    result.end = RunEnd::Failed;
  }
  // The directory stays open after a stop or failure between the analysis
  // and the end of the collection; the next run must be able to open it.
  try {
    stages.CloseMsDirectory();
  } catch (...) {
  }
  return result;
}

}  // namespace vz::app
