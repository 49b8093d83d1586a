#ifndef _WIN32
// Sixty nights of the same scheduled command over a MetaStock directory that
// grows by one trading day each night, against a GlobalServer that
// misbehaves on some of them in every way it can, a run killed or out of
// disk on others, nights with Smart import or Delete data off, a record of
// days not imported that cannot be written or that a person damaged, a
// directory that forgets its oldest intraday days, and runs started by hand
// during the day with /i:d, /i:i and /f:. At the end GlobalServer holds every
// day of the source once, daily rows and intraday ticks alike, and each night
// ended with the exit status its fault calls for.
#include <gtest/gtest.h>

#include <csignal>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <set>
#include <sstream>

#include "app/run/DayText.h"
#include "app/window/ExitStatus.h"
#include "automation/SimServerStore.h"
#include "drills/DrillFixture.h"
#include "drills/NightRun.h"
#include "drills/NightSource.h"
#include "vuzuz/Dates.h"

namespace vz::drill {
namespace {

constexpr int kNights = 60;
constexpr int kEachFault = 3;  // nights on which each fault comes
constexpr std::uint32_t kSeed = 20261211;
constexpr double kNightTime = 22.5 / 24;  // the scheduled start, 22:30
constexpr double kHandRunTime = 12.0 / 24;  // a person's run, at noon
// Every night has at least these file operations (in both folders, and in
// the output folder alone): the kills and the full disks drawn below them
// fall inside the run. The quiet nights check it.
constexpr int kFileOperationBound = 30;
constexpr int kOutputOperationBound = 8;
constexpr int kKilled = 128 + SIGKILL;

std::uint32_t SeedToUse() {
  // Another seed, for exploring: VZ_NIGHTS_SEED=123.
  if (const char* text = std::getenv("VZ_NIGHTS_SEED"); text && *text)
    return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10));
  return kSeed;
}

// What GlobalServer holds of the source at the end of a month.
struct TMonthCount {
  int lacking = 0;        // days of which some symbol's daily row or intraday ticks are missing
  int doubled = 0;        // days of which some symbol's ticks were imported more than once
  int monthsIncomplete = 0;  // months of which some daily row is missing
  bool Clean() const { return lacking == 0 && doubled == 0 && monthsIncomplete == 0; }
};

// What GlobalServer lacks of one source day, or holds more than once: ""
// when it holds the day once.
std::string DayProblem(const test::TSimServerStore& store, double day, bool& lacking, bool& doubled) {
  const std::int64_t number = DayNumber(day);
  std::string problem;
  auto add = [&problem](const std::string& text) { problem += (problem.empty() ? "" : ", ") + text; };
  for (const std::string& symbol : TNightSource::kIntradaySymbols) {
    const auto held = store.Intraday().find({symbol, number});
    constexpr std::int64_t kTicks = 4 * TNightSource::kBarsPerDay;
    if (held == store.Intraday().end() || held->second.ticks == 0) {
      add(symbol + " lacking");
      lacking = true;
    } else if (held->second.imports != 1 || held->second.ticks > kTicks) {
      add(symbol + " imported " + std::to_string(held->second.imports) + " times, " +
          std::to_string(held->second.ticks) + " ticks");
      doubled = true;
    } else if (held->second.ticks != kTicks) {
      add(symbol + " with " + std::to_string(held->second.ticks) + " ticks");
      lacking = true;
    }
  }
  for (const std::string& symbol : TNightSource::kDailySymbols)
    if (!store.Daily().contains({symbol, number})) {
      add(symbol + " daily row lacking");
      lacking = true;
    }
  return problem;
}

TMonthCount CountHeld(const test::TSimServerStore& store, const TNightSource& source, std::ostream& out) {
  TMonthCount count;
  std::set<std::pair<int, int>> incomplete;
  for (const double day : source.Days()) {
    bool lacking = false, doubled = false;
    const std::string problem = DayProblem(store, day, lacking, doubled);
    if (problem.empty()) continue;
    count.lacking += lacking;
    count.doubled += doubled;
    for (const std::string& symbol : TNightSource::kDailySymbols)
      if (!store.Daily().contains({symbol, DayNumber(day)})) {
        const DateTimeParts parts = DecodeDateTime(day);
        incomplete.insert({parts.year, parts.month});
      }
    out << "  " << app::IsoDayText(day) << ": " << problem << '\n';
  }
  count.monthsIncomplete = static_cast<int>(incomplete.size());
  return count;
}

// A month of nights from `seed`: each night's status checked as it ends,
// then what GlobalServer holds counted. `out` receives the nights.
TMonthCount RunMonth(std::uint32_t seed, std::ostream& out) {
  const TNightSource source(kNights);
  const std::vector<TNightPlan> schedule =
      DrawNightSchedule(seed, kNights, kEachFault, {kFileOperationBound, kOutputOperationBound});
  TDrillFolder folder;
  const TNightPaths paths{folder.Path()};
  size_t firstIntraday = 0;  // the MetaStock directory's oldest intraday day

  for (int night = 1; night <= kNights; ++night) {
    const TNightPlan& plan = schedule[static_cast<size_t>(night - 1)];
    const double day = source.LastDayOf(night);
    const std::string when = "seed " + std::to_string(seed) + ", night " + std::to_string(night) + " (" +
                             NightFaultText(plan) + ")";
    if (plan.fault == NightFault::IntradayHistoryCut)
      firstIntraday = std::max(firstIntraday, TNightSource::LastIndexOf(night) + 1 - static_cast<size_t>(plan.arg));
    EXPECT_EQ(source.Write(paths.Ms(), night, firstIntraday), "") << when;

    // A person's run during the day, on the directory as it stands.
    if (plan.hand != HandRun::None) {
      std::vector<std::string> switches;
      if (plan.hand == HandRun::DailyOnly) switches.push_back("/i:d");
      if (plan.hand == HandRun::IntradayFrom) switches.push_back("/i:i");
      if (plan.hand != HandRun::DailyOnly) {
        const size_t back = std::min(TNightSource::LastIndexOf(night), static_cast<size_t>(plan.handArg));
        std::string date = app::IsoDayText(source.Days()[TNightSource::LastIndexOf(night) - back]);
        std::erase(date, '-');
        switches.push_back("/f:" + date);
      }
      std::vector<std::string> refusals;
      EXPECT_EQ(RunByHand(paths, day + kHandRunTime, switches, refusals), app::kExitComplete) << when << ", hand run";
      for (const std::string& refusal : refusals) ADD_FAILURE() << when << ", hand run: " << refusal;
    }
    if (plan.fault == NightFault::DamagedRecordLine) DamageRecord(paths);

    const int status = RunNight(paths, day + kNightTime, plan);
    const TNightReport report = ReadNightReport(paths);
    const std::optional<int> expected = ExpectedNightStatus(plan.fault);
    out << "night " << (night < 10 ? " " : "") << night << "  " << app::IsoDayText(day) << "  status "
        << (status == kKilled ? std::string("killed") : std::to_string(status)) << "  " << NightFaultText(plan)
        << '\n';

    if (expected) {
      EXPECT_EQ(status, *expected) << when;
    } else {
      EXPECT_EQ(status, kKilled) << when << ": the run was not killed";
    }
    if (plan.fault == NightFault::DiskFull || plan.fault == NightFault::RecordUnwritable)
      EXPECT_NE(report.failedOperation, "") << when << ": the fault never came";
    if (plan.fault == NightFault::None) {
      EXPECT_GE(report.fileOperations, kFileOperationBound) << when;
      EXPECT_GE(report.outputOperations, kOutputOperationBound) << when;
    }
    EXPECT_EQ(report.present, status != kKilled) << when;
    for (const std::string& refusal : report.refusals) ADD_FAILURE() << when << ": " << refusal;
  }

  const test::TSimServerStore store(paths.Store());
  const TMonthCount count = CountHeld(store, source, out);
  out << "Seed " << seed << ": days of the source " << source.Days().size() << "; days lacking " << count.lacking
      << ", days doubled " << count.doubled << ", daily months incomplete " << count.monthsIncomplete << '\n';
  return count;
}

TEST(MonthOfNights, GlobalServerEndsWithEveryDayOnceAndEachNightWithItsStatus) {
  const std::uint32_t seed = SeedToUse();
  std::cout << "Month of nights, seed " << seed << " (VZ_NIGHTS_SEED chooses another)\n";
  const TMonthCount count = RunMonth(seed, std::cout);
  EXPECT_TRUE(count.Clean()) << "seed " << seed;
}

// More seeds, for a sweep by hand (each month takes seconds, too long for
// every build): VZ_NIGHTS_SEEDS=21 runs the 21 seeds after the fixed one.
TEST(MonthOfNights, ManySeeds) {
  const char* text = std::getenv("VZ_NIGHTS_SEEDS");
  const int seeds = text ? std::atoi(text) : 0;
  if (seeds <= 0) GTEST_SKIP() << "VZ_NIGHTS_SEEDS=N runs N more seeds";
  int clean = 0;
  for (int i = 1; i <= seeds; ++i) {
    const std::uint32_t seed = kSeed + static_cast<std::uint32_t>(i);
    std::ostringstream nights;
    const TMonthCount count = RunMonth(seed, nights);
    std::cout << "Seed " << seed << ": days lacking " << count.lacking << ", days doubled " << count.doubled
              << ", daily months incomplete " << count.monthsIncomplete << '\n';
    if (count.Clean()) ++clean;
    else std::cout << nights.str();
  }
  std::cout << "Seeds that ended with every day once: " << clean << " of " << seeds << '\n';
  EXPECT_EQ(clean, seeds);
}

}  // namespace
}  // namespace vz::drill
#endif
