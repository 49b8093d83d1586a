#include "app/record/ImportStateRun.h"

#include <algorithm>
#include <cmath>

#include "app/run/ConversionStages.h"
#include "app/run/DayText.h"
#include "app/run/NextStartDate.h"

namespace vz::app {

namespace {

double Day(double dateTime) { return std::floor(dateTime); }

std::string SwitchDate(double day) {
  std::string text = IsoDayText(day);
  text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
  return "/f:" + text;
}

// Before any day a run can bring: a record read without an output folder
// to compare with is taken whole.
constexpr double kNoDay = -1e9;

std::string ReasonOf(const RunResult& result) {
  switch (result.end) {
    case RunEnd::Stopped: return kWhyStopped;
    case RunEnd::Failed: return kWhyStageFailed;
    case RunEnd::Normal: break;
  }
  switch (result.importEnd) {
    case ImportEnd::NotRunning: return kWhyNotRunning;
    case ImportEnd::Cancelled: return kWhyCancelled;
    case ImportEnd::DeleteFailed: return kWhyDeleteFailed;
    case ImportEnd::DeleteIgnored: return kWhyDeleteIgnored;
    case ImportEnd::NotRecorded: return kWhyNotRecorded;
    case ImportEnd::Failed: return kWhyImportFailed;
    case ImportEnd::NotTried:
    case ImportEnd::Imported: break;
  }
  return kWhyNotImported;
}

// The ranges of `run` whose only kind was not asked for get a reason that
// says so; the others `why`.
void SettleReasons(ImportState& state, const std::string& run, const std::string& why, const TRunSettings& settings) {
  std::vector<NotImportedRange> ranges = std::move(state.ranges);
  state.ranges.clear();
  for (NotImportedRange& range : ranges) {
    if (range.run == run) {
      range.why = why;
      if (range.kinds == kDailyKind && !settings.importDaily) range.why = kWhyDailyOff;
      if (range.kinds == kIntradayKind && !settings.importIntraday) range.why = kWhyIntradayOff;
    }
    AddNotImported(state, std::move(range));
  }
}

std::string NotUpdated(const std::string& why) {
  return "The record of days GlobalServer has not received could not be updated: " + why + ".";
}

}  // namespace

double ContinuingStartDate(const std::string& outputDir, double today) {
  const double newest = NextStartDate(outputDir, today);
  const ImportStateFile file = ReadImportStateFile(outputDir);
  double oldest = kNoDay;
  if (file.state.ranges.empty() || !OldestArchiveDay(outputDir, oldest)) oldest = kNoDay;
  double first = 0;
  if (!FirstRecordedDay(file.state, oldest, first)) return newest;
  return std::min(newest, first);
}

TImportStateRun::TImportStateRun(const TRunSettings& settings, std::string runTime)
    : settings_(settings), runTime_(std::move(runTime)), file_(ReadImportStateFile(settings.output)) {
  hasOldest_ = !file_.state.ranges.empty() && OldestArchiveDay(settings_.output, oldest_);
  hasNewest_ = NewestDayArchive(settings_.output, newest_);
}

const NotImportedRange* TImportStateRun::FirstPending() const {
  const double notBefore = hasOldest_ ? oldest_ : kNoDay;
  for (const NotImportedRange& range : file_.state.ranges)
    if (range.last >= notBefore) return &range;
  return nullptr;
}

std::string TImportStateRun::SummaryLines() const {
  std::string text;
  const NotImportedRange* pending = FirstPending();
  if (!pending) return text;
  NotImportedRange shown = *pending;
  if (hasOldest_) shown.first = std::max(shown.first, oldest_);
  if (Day(settings_.from) == shown.first) {
    text += "  Continuing from " + IsoDayText(shown.first) + ": GlobalServer has not received the archives " +
            DescribeNotImported(shown) + ".\n";
  }
  return text;
}

std::vector<std::string> TImportStateRun::Notes() const {
  std::vector<std::string> notes;
  if (!file_.problem.empty())
    notes.push_back("The record of days GlobalServer has not received cannot be read (" + file_.problem +
                    "): the days it holds are not known to this run, it is left as it is, and Smart import "
                    "deletes and imports nothing until it can be written.");
  const auto& damaged = file_.state.damaged;
  if (!damaged.empty())
    notes.push_back(std::to_string(damaged.size()) + (damaged.size() == 1 ? " line" : " lines") + " of " +
                    file_.path + " could not be read (the first: \"" + damaged.front() +
                    "\"); left as they are, and the days they show are not brought: mend or remove them.");
  // Days nothing can give back any more: a delete over them would lose
  // what GlobalServer still has, so they are only named.
  for (const NotImportedRange& range : file_.state.ranges) {
    if (!hasOldest_ || range.last >= oldest_) break;
    notes.push_back("The record names days older than any archive in the output folder, left alone: " +
                    DescribeNotImported(range) + ".");
  }
  const NotImportedRange* pending = FirstPending();
  if (pending) {
    NotImportedRange shown = *pending;
    if (hasOldest_) shown.first = std::max(shown.first, oldest_);
    if (Day(settings_.from) > shown.first)
      notes.push_back("GlobalServer still lacks the archives " + DescribeNotImported(shown) +
                      ", before this run's range; " + SwitchDate(shown.first) + " would bring them.");
  }
  return notes;
}

std::string TImportStateRun::Write(const ImportState& state) { return WriteImportStateFile(settings_.output, state); }

std::string TImportStateRun::RecordStart() {
  if (!settings_.import) {
    // The folder Smart import feeds: the days written now are brought by
    // the next run with Smart import on. Elsewhere nothing is recorded.
    if (!file_.exists || !file_.problem.empty()) return {};
    ImportState state = file_.state;
    AddNotImported(state, {Day(settings_.from), Day(settings_.to), runTime_, kWhySmartImportOff, kBothKinds});
    if (const std::string why = Write(state); !why.empty())
      return "The days this run writes could not be recorded as not yet imported (Smart import is off): " + why + ".";
    return {};
  }
  if (!file_.problem.empty())
    return "This run's days are not recorded as not yet imported: the record cannot be read.";
  // Settled at the end even when this write fails (a full disk for a
  // moment): the days then go in with the run's reason.
  tracking_ = true;
  ImportState state = file_.state;
  AddNotImported(state, {Day(settings_.from), Day(settings_.to), runTime_, kWhyRunUnfinished, kBothKinds});
  if (const std::string why = Write(state); !why.empty())
    return "This run's days could not be recorded as not yet imported: " + why + ".";
  recorded_ = true;
  return {};
}

std::string TImportStateRun::RecordRange(double first, double last) {
  if (!tracking_) return file_.problem.empty() ? "the record was not read" : file_.problem;
  // Read again: a person may have changed the file while the run worked.
  const ImportStateFile now = ReadImportStateFile(settings_.output);
  if (!now.problem.empty()) return now.problem;
  ImportState state = now.state;
  AddNotImported(state, {Day(first), Day(last), runTime_, kWhyRunUnfinished, kBothKinds});
  if (std::string why = Write(state); !why.empty()) return why;
  recorded_ = true;
  return {};
}

bool TImportStateRun::NewestOffered(double& day) const {
  day = newest_;
  return hasNewest_;
}

std::string TImportStateRun::RecordEnd(const RunResult& result) {
  if (!tracking_) return {};
  // Read again: a person may have changed the file while the run worked.
  const ImportStateFile now = ReadImportStateFile(settings_.output);
  if (!now.problem.empty()) return NotUpdated(now.problem);
  ImportState state = now.state;
  // Each kind leaves the record over what its own pass brought, also when
  // a later pass failed.
  const ImportedDays& got = result.imported;
  if (!got.daily.Empty()) RemoveImported(state, got.daily.first, got.daily.last, kDailyKind);
  if (!got.intraday.Empty()) RemoveImported(state, got.intraday.first, got.intraday.last, kIntradayKind);
  if (result.end == RunEnd::Normal && result.importEnd == ImportEnd::Imported) {
    SettleReasons(state, runTime_, kWhyOutsideImport, settings_);
  } else {
    const std::string why = ReasonOf(result);
    SettleReasons(state, runTime_, why, settings_);
    if (!recorded_) AddNotImported(state, {Day(settings_.from), Day(settings_.to), runTime_, why, kBothKinds});
  }
  if (!got.heldBack.Empty()) {
    RemoveImported(state, got.heldBack.first, got.heldBack.last, kIntradayKind);
    AddNotImported(state, {got.heldBack.first, got.heldBack.last, runTime_, kWhyNeedsDelete, kIntradayKind});
  }
  if (const std::string why = Write(state); !why.empty()) return NotUpdated(why);
  return {};
}

}  // namespace vz::app
