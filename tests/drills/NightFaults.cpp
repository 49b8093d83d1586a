#ifndef _WIN32
#include "drills/NightFaults.h"

#include <algorithm>
#include <random>

#include "app/window/ExitStatus.h"

namespace vz::drill {

namespace {

constexpr NightFault kFaults[] = {
    NightFault::RefusedFile,        NightFault::QuitsAfterDelete, NightFault::NotRunning,
    NightFault::DeleteFailsOnce,    NightFault::DeleteFailsTwice, NightFault::NoNotices,
    NightFault::NoImportWizard,     NightFault::DeleteNeverEnds,  NightFault::ImportNeverEnds,
    NightFault::KilledAtFileOperation, NightFault::KilledInGlobalServer,
    NightFault::DiskFull,           NightFault::SmartImportOff,   NightFault::DeleteOff,
    NightFault::RecordUnwritable,   NightFault::DamagedRecordLine, NightFault::IntradayHistoryCut,
    NightFault::ImportFinishIgnored, NightFault::DeleteFinishIgnored, NightFault::SecondRun,
};

constexpr HandRun kHandRuns[] = {HandRun::DailyOnly, HandRun::IntradayFrom, HandRun::From};

std::string HandRunText(const TNightPlan& plan) {
  switch (plan.hand) {
    case HandRun::None: return {};
    case HandRun::DailyOnly: return "hand run /i:d; ";
    case HandRun::IntradayFrom: return "hand run /i:i /f: " + std::to_string(plan.handArg) + " days back; ";
    case HandRun::From: return "hand run /f: " + std::to_string(plan.handArg) + " days back; ";
  }
  return {};
}

}  // namespace

std::string NightFaultName(NightFault fault) {
  switch (fault) {
    case NightFault::None: return "none";
    case NightFault::RefusedFile: return "refused file";
    case NightFault::QuitsAfterDelete: return "quits after the delete";
    case NightFault::NotRunning: return "not running";
    case NightFault::DeleteFailsOnce: return "delete fails once";
    case NightFault::DeleteFailsTwice: return "delete fails twice";
    case NightFault::NoNotices: return "no notices";
    case NightFault::NoImportWizard: return "no import wizard";
    case NightFault::DeleteNeverEnds: return "delete never ends";
    case NightFault::ImportNeverEnds: return "import never ends";
    case NightFault::KilledAtFileOperation: return "killed at file operation";
    case NightFault::KilledInGlobalServer: return "killed at GlobalServer change";
    case NightFault::DiskFull: return "disk full at output operation";
    case NightFault::SmartImportOff: return "Smart import off";
    case NightFault::DeleteOff: return "Delete data off";
    case NightFault::RecordUnwritable: return "record cannot be written";
    case NightFault::DamagedRecordLine: return "damaged record line";
    case NightFault::IntradayHistoryCut: return "intraday history cut to";
    case NightFault::ImportFinishIgnored: return "import's Finish ignored";
    case NightFault::DeleteFinishIgnored: return "delete's Finish ignored";
    case NightFault::SecondRun: return "second run";
  }
  return "?";
}

std::optional<NightFault> NightFaultNamed(const std::string& name) {
  if (name == NightFaultName(NightFault::None)) return NightFault::None;
  for (const NightFault fault : kFaults)
    if (name == NightFaultName(fault)) return fault;
  return std::nullopt;
}

std::string NightFaultText(const TNightPlan& plan) {
  switch (plan.fault) {
    case NightFault::RefusedFile:
    case NightFault::KilledAtFileOperation:
    case NightFault::KilledInGlobalServer:
    case NightFault::DiskFull:
    case NightFault::IntradayHistoryCut:
      return HandRunText(plan) + NightFaultName(plan.fault) + " " + std::to_string(plan.arg);
    default:
      return HandRunText(plan) + NightFaultName(plan.fault);
  }
}

std::optional<int> ExpectedNightStatus(NightFault fault) {
  switch (fault) {
    case NightFault::None:
    case NightFault::NotRunning:       // converted for a later import: no failure
    case NightFault::DeleteFailsOnce:  // the second attempt deleted
    case NightFault::NoNotices:        // deleted and imported, not confirmed
    case NightFault::SmartImportOff:   // recorded for the next night
    case NightFault::DeleteOff:        // what may be held already waits for a delete
    case NightFault::DamagedRecordLine:  // named, left alone
    case NightFault::IntradayHistoryCut:  // the output folder still has the archives
      return app::kExitComplete;
    case NightFault::SecondRun:  // refused, having done nothing
      return app::kExitInvalidSettings;
    case NightFault::ImportFinishIgnored:  // the wizard cancelled, the days kept
    case NightFault::DeleteFinishIgnored:
    case NightFault::RecordUnwritable:  // nothing deleted or imported before it is on record
    case NightFault::RefusedFile:
    case NightFault::QuitsAfterDelete:
    case NightFault::DeleteFailsTwice:
    case NightFault::NoImportWizard:
    case NightFault::DeleteNeverEnds:  // a failed delete: nothing imported
    case NightFault::ImportNeverEnds:
      return app::kExitImportFailed;
    case NightFault::DiskFull:
      return app::kExitStageFailed;
    case NightFault::KilledAtFileOperation:
    case NightFault::KilledInGlobalServer:
      return std::nullopt;
  }
  return std::nullopt;
}

std::vector<TNightPlan> DrawNightSchedule(std::uint32_t seed, int nights, int each, const TNightBounds& bounds) {
  // mt19937's numbers are the same everywhere; the draws below use them
  // directly rather than the library's distributions, which are not.
  std::mt19937 random(seed);
  auto below = [&random](int n) { return static_cast<int>(random() % static_cast<std::uint32_t>(n)); };
  std::vector<TNightPlan> schedule(static_cast<size_t>(nights));
  // GlobalServer's faults, the kills and the full disk come `each` times;
  // the ways a night is run or what it finds, one time less, so that all
  // fit in sixty nights.
  std::vector<TNightPlan> faults;
  for (const NightFault fault : kFaults) {
    const int times = fault >= NightFault::SmartImportOff ? std::max(1, each - 1) : each;
    for (int i = 0; i < times; ++i) faults.push_back({fault, 0});
  }
  // Places: a shuffle of the nights between the first, which sets the
  // output folder up (a run that never imported, or could not record, in a
  // new folder leaves nothing that says what GlobalServer lacks), and the
  // last.
  std::vector<int> places;
  for (int night = 1; night + 1 < nights; ++night) places.push_back(night);
  for (size_t i = places.size(); i > 1; --i) std::swap(places[i - 1], places[static_cast<size_t>(below(static_cast<int>(i)))]);
  for (size_t i = 0; i < faults.size() && i < places.size(); ++i) {
    TNightPlan& plan = faults[i];
    switch (plan.fault) {
      case NightFault::RefusedFile: plan.arg = below(2); break;  // a monthly archive or the first of the next
      case NightFault::KilledAtFileOperation: plan.arg = 1 + below(bounds.fileOperations); break;
      case NightFault::KilledInGlobalServer: plan.arg = 1 + below(3); break;  // the delete, either import
      case NightFault::DiskFull: plan.arg = 1 + below(bounds.outputOperations); break;
      case NightFault::IntradayHistoryCut: plan.arg = 3 + below(5); break;
      default: break;
    }
    schedule[static_cast<size_t>(places[i])] = plan;
  }
  // A night with Smart import off is followed by a second one, in place of
  // that night's fault: only a second one in a row leaves days that
  // neither the night before nor the newest day archive brings.
  for (int night = 1; night + 2 < nights; ++night) {
    TNightPlan& next = schedule[static_cast<size_t>(night + 1)];
    if (schedule[static_cast<size_t>(night)].fault == NightFault::SmartImportOff) {
      next.fault = NightFault::SmartImportOff;
      ++night;
    }
  }
  // The hand runs: places of their own, so that some come before a faulty
  // night and some after one.
  for (size_t i = places.size(); i > 1; --i) std::swap(places[i - 1], places[static_cast<size_t>(below(static_cast<int>(i)))]);
  size_t next = 0;
  for (const HandRun hand : kHandRuns)
    for (int i = 0; i < each && next < places.size(); ++i, ++next) {
      TNightPlan& plan = schedule[static_cast<size_t>(places[next])];
      plan.hand = hand;
      plan.handArg = hand == HandRun::DailyOnly ? 0 : 1 + below(6);
    }
  return schedule;
}

}  // namespace vz::drill
#endif
