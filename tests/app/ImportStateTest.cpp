// The file of days GlobalServer has not received: its text read and
// written, ranges added and removed, the file on disk, and what a run reads
// from it (the next From and the notes).
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "app/record/ImportState.h"
#include "app/record/ImportStateFile.h"
#include "app/record/ImportStateRun.h"
#include "app/run/DayText.h"
#include "app/run/PathText.h"
#include "platform/FileFault.h"
#include "support/ScratchDir.h"
#include "vuzuz/Dates.h"

namespace vz::app {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Encodes a calendar date as the day number the ranges use; a date TryEncodeDate refuses fails the
// test and gives 0. The cases add whole days (d8 + 4 is 12 March) or fractions, which are times
// within a day.
double Day(int y, int m, int d) {
  double v = 0;
  EXPECT_TRUE(TryEncodeDate(y, m, d, v));
  return v;
}

// "2002-03-08..2002-03-11 [run] why", the way the cases read; a range of
// one kind shows it after the days ("2002-03-08..2002-03-11 intraday [run]").
Lines Shown(const ImportState& state) {
  Lines out;
  for (const auto& r : state.ranges) {
    // A range of both kinds gives an empty word, so no kind and no extra space are shown, as in
    // "2002-03-08..2002-03-11 [A] a"; only a one-kind range names its kind.
    const std::string kind = KindsWord(r.kinds);
    out.push_back(IsoDayText(r.first) + ".." + IsoDayText(r.last) + (kind.empty() ? "" : " " + kind) + " [" + r.run +
                  "] " + r.why);
  }
  return out;
}

// One parse case: the text given, its ranges as Shown renders them, and how many lines must come
// back as damaged.
struct ParseCase {
  const char* name;
  std::string text;
  Lines ranges;
  size_t damaged;
};

TEST(ImportStateText, ReadsRangesAndTheirKindsAndNamesDamagedLinesWithoutTakingTheirDates) {
  // The "NUL inside" text is built with an explicit length of 24 so the NUL and the byte before it
  // stay in the string; without the length the constructor would stop at the NUL.
  const ParseCase cases[] = {
      {"empty", "", {}, 0},
      {"comments, blanks and CR LF",
       "# a comment\r\n\r\n  2002-03-08 to 2002-03-11 (run of 2026-12-10 22:30): import failed  \r\n", 
       {"2002-03-08..2002-03-11 [2026-12-10 22:30] import failed"}, 0},
      {"reversed days", "2002-03-11 to 2002-03-08 (run of R): x", {"2002-03-08..2002-03-11 [R] x"}, 0},
      {"reason without run", "2002-03-08 to 2002-03-08 a person wrote this",
       {"2002-03-08..2002-03-08 [] a person wrote this"}, 0},
      {"no reason at all", "2002-03-08 to 2002-03-09", {"2002-03-08..2002-03-09 [] "}, 0},
      // One run's ranges that overlap or touch are merged; other runs' stay
      // apart with their own reasons.
      {"sorted by day, one run's ranges merged",
       "2002-04-01 to 2002-04-02 (run of 2026-12-03 22:30): c\n"
       "2002-03-01 to 2002-03-02 (run of 2026-12-01 22:30): a\n"
       "2002-03-02 to 2002-03-04 (run of 2026-12-02 22:30): b\n"
       "2002-03-03 to 2002-03-05 (run of 2026-12-01 22:30): a\n"
       "2002-03-06 to 2002-03-06 (run of 2026-12-01 22:30): a\n"
       "2002-03-08 to 2002-03-09 (run of 2026-12-01 22:30): a\n",
       {"2002-03-01..2002-03-06 [2026-12-01 22:30] a", "2002-03-02..2002-03-04 [2026-12-02 22:30] b",
        "2002-03-08..2002-03-09 [2026-12-01 22:30] a", "2002-04-01..2002-04-02 [2026-12-03 22:30] c"},
       0},
      // A kind after the days; none (as older files have it) is both.
      {"kinds",
       "2002-03-08 to 2002-03-09 intraday (run of R): needs a delete\n"
       "2002-03-08 to 2002-03-09 daily: x\n"
       "2002-03-10 to 2002-03-10 intraday\n"
       "2002-03-11 to 2002-03-11 dailyish note\n",
       {"2002-03-08..2002-03-09 daily [] x", "2002-03-08..2002-03-09 intraday [R] needs a delete",
        "2002-03-10..2002-03-10 intraday [] ", "2002-03-11..2002-03-11 [] dailyish note"},
       0},
      // Damaged lines are named and give no days: a far date mistyped would
      // send the next run years back.
      {"a day the month lacks", "2002-02-30 to 2002-03-02 (run of R): x", {}, 1},
      {"dates in prose", "lost 2002-03-09, and 2002-03-04 too", {}, 1},
      {"no date", "garbage\n\x01\x02\x7f", {}, 2},
      {"years far from any data", "0001-01-01 to 9999-12-31", {}, 1},
      {"NUL inside", std::string("2002-03-08 to 2002-03-0\0", 24), {}, 1},
      {"truncated", "2002-03-08 to 2002-0", {}, 1},
      {"kept by an earlier write", "# could not be read: 1902-01-01 to 2002-0\n# a comment\n", {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportState state = ParseImportState(c.text);
    EXPECT_EQ(Shown(state), c.ranges);
    EXPECT_EQ(state.damaged.size(), c.damaged);
    // Damaged lines are shown to the user, so no byte below space may survive in them: the CR of
    // CR LF text, a NUL, or the \x01\x02 of the "no date" case.
    for (const std::string& line : state.damaged)
      for (const char ch : line) EXPECT_GE(static_cast<unsigned char>(ch), 0x20u) << line;
  }
}

TEST(ImportStateText, WrittenTextReadsBackAndKeepsDamagedLinesAsComments) {
  const std::string longLine(500, 'x');
  // Five readable lines, one of them with an empty reason after its run, then two damaged ones: a
  // date in prose and a 500-byte line.
  const ImportState state = ParseImportState(
      "2002-03-08 to 2002-03-11 (run of 2026-12-10 22:30): import failed\n"
      "2002-03-12 to 2002-03-12 intraday (run of 2026-12-11 22:30): needs a delete\n"
      "2002-04-01 to 2002-04-02 (run of ): daily rows lost\n"
      "2002-05-01 to 2002-05-01 a note\n"
      "2002-06-01 to 2002-06-02 (run of 2026-12-11 22:30):\n"
      "broken 2002-07-04\n" + longLine + "\n");
  ASSERT_EQ(state.damaged.size(), 2u);
  EXPECT_LT(state.damaged[1].size(), 210u);  // a long line is cut
  // Damaged lines come out as "# could not be read: " comments, which the parser reads back as
  // damaged lines (the "kept by an earlier write" case), so they survive every write.
  const std::string text = FormatImportState(state);
  EXPECT_TRUE(text.starts_with("# Vuzuz archive creator: the days whose archives GlobalServer has not received"));
  EXPECT_NE(text.find("2002-03-08 to 2002-03-11 (run of 2026-12-10 22:30): import failed"), std::string::npos);
  EXPECT_NE(text.find("2002-03-12 to 2002-03-12 intraday (run of 2026-12-11 22:30): needs a delete"),
            std::string::npos);
  // A reason that starts like a kind keeps its run part, so that it is not
  // read as one.
  EXPECT_NE(text.find("2002-04-01 to 2002-04-02 (run of ): daily rows lost"), std::string::npos);
  EXPECT_NE(text.find("# could not be read: broken 2002-07-04"), std::string::npos);
  const ImportState again = ParseImportState(text);
  EXPECT_EQ(Shown(again), Shown(state));
  EXPECT_EQ(again.damaged, state.damaged);  // kept as comments, and named every run
  // Formatting is stable: the text of what was read back is the same text, byte for byte.
  EXPECT_EQ(FormatImportState(again), text);
}

// One change case: an edit applied to the two-range state built in the loop, and the ranges
// expected after it.
struct ChangeCase {
  const char* name;
  std::function<void(ImportState&)> change;
  Lines expected;
};

TEST(ImportStateText, AddingMergesAndRemovingSplits) {
  // With d8 as 8 March, "added over another run's days" adds 9 to 22 March (1.5 and 14.99 fall on
  // those days). "added touching" adds 12 to 13 March and joins A's 8 to 11. "with a day between"
  // adds 13 to 14 March and leaves 12 March as a gap, so it stays apart. "removed across" clears
  // 10 to 20 March (12.75 falls on the 20th), leaving A at 8 to 9 and B at 21.
  const double d8 = Day(2002, 3, 8);
  const ChangeCase cases[] = {
      {"added apart", [&](auto& s) { AddNotImported(s, {d8 + 20, d8 + 21, "N", "new"}); },
       {"2002-03-08..2002-03-11 [A] a", "2002-03-20..2002-03-21 [B] b", "2002-03-28..2002-03-29 [N] new"}},
      {"added over another run's days, apart from them",
       [&](auto& s) { AddNotImported(s, {d8 + 1.5, d8 + 14.99, "N", "new"}); },
       {"2002-03-08..2002-03-11 [A] a", "2002-03-09..2002-03-22 [N] new", "2002-03-20..2002-03-21 [B] b"}},
      {"added touching the same run's days, merged", [&](auto& s) { AddNotImported(s, {d8 + 4, d8 + 5, "A", "a"}); },
       {"2002-03-08..2002-03-13 [A] a", "2002-03-20..2002-03-21 [B] b"}},
      {"added with a day between", [&](auto& s) { AddNotImported(s, {d8 + 5, d8 + 6, "A", "a"}); },
       {"2002-03-08..2002-03-11 [A] a", "2002-03-13..2002-03-14 [A] a", "2002-03-20..2002-03-21 [B] b"}},
      {"nothing added for an empty range", [&](auto& s) { AddNotImported(s, {d8 + 5, d8 + 4, "N", "new"}); },
       {"2002-03-08..2002-03-11 [A] a", "2002-03-20..2002-03-21 [B] b"}},
      {"removed inside, split", [&](auto& s) { RemoveImported(s, d8 + 1, d8 + 2); },
       {"2002-03-08..2002-03-08 [A] a", "2002-03-11..2002-03-11 [A] a", "2002-03-20..2002-03-21 [B] b"}},
      {"removed across the end of one and the start of the next",
       [&](auto& s) { RemoveImported(s, d8 + 2, d8 + 12.75); },
       {"2002-03-08..2002-03-09 [A] a", "2002-03-21..2002-03-21 [B] b"}},
      {"removed all", [&](auto& s) { RemoveImported(s, d8 - 100, d8 + 100); }, {}},
      {"removed nothing", [&](auto& s) { RemoveImported(s, d8 + 5, d8 + 1); },
       {"2002-03-08..2002-03-11 [A] a", "2002-03-20..2002-03-21 [B] b"}},
      {"a run's reason", [&](auto& s) { SetReason(s, "B", "why"); },
       {"2002-03-08..2002-03-11 [A] a", "2002-03-20..2002-03-21 [B] why"}},
      // A kind leaves the record over what its own pass brought; the other
      // kind stays there.
      {"daily removed inside", [&](auto& s) { RemoveImported(s, d8 + 1, d8 + 2, kDailyKind); },
       {"2002-03-08..2002-03-08 [A] a", "2002-03-09..2002-03-10 intraday [A] a", "2002-03-11..2002-03-11 [A] a",
        "2002-03-20..2002-03-21 [B] b"}},
      {"both kinds removed in two passes", [&](auto& s) {
         // The intraday pass clears 8 to 11 March and the daily pass clears 3 to 11 March, so A's
         // days leave the record entirely and B, outside both, stays.
         RemoveImported(s, d8, d8 + 3, kIntradayKind);
         RemoveImported(s, d8 - 5, d8 + 3, kDailyKind);
       },
       {"2002-03-20..2002-03-21 [B] b"}},
      {"one kind added, merged only with that kind",
       [&](auto& s) {
         // 12 March and then 13 March intraday merge into one intraday range, but not into A's
         // range of both kinds, although 12 March touches its last day.
         AddNotImported(s, {d8 + 4, d8 + 4, "A", "a", kIntradayKind});
         AddNotImported(s, {d8 + 5, d8 + 5, "A", "a", kIntradayKind});
       },
       {"2002-03-08..2002-03-11 [A] a", "2002-03-12..2002-03-13 intraday [A] a", "2002-03-20..2002-03-21 [B] b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh state for each case, so no case sees another's edits; A covers 8 to 11 March and B
    // 20 to 21 March.
    ImportState state;
    state.ranges = {{d8, d8 + 3, "A", "a"}, {d8 + 12, d8 + 13, "B", "b"}};
    c.change(state);
    EXPECT_EQ(Shown(state), c.expected);
  }
}

// Output is the scratch folder with a trailing separator, the form the run settings take;
// StateFile is the record's path inside it.
class ImportStateFileTest : public testing::Test {
protected:
  std::string Output() const { return WithDirSeparator(scratch_.Path().string()); }
  fs::path StateFile() const { return scratch_.Path() / kImportStateFileName; }
  test::TScratchDir scratch_;
};

TEST_F(ImportStateFileTest, WritesReadsAndKeepsTheFileWhenNothingIsLeft) {
  // Before any write there is no file, and reading says so rather than failing.
  EXPECT_FALSE(ReadImportStateFile(Output()).exists);
  // A temporary of a write that was killed.
  test::WriteFileBytes(scratch_.Path() / "not-imported.txt.123-4.tmp", "half");
  // Only a name of the temporary form is cleared by a write; this neighbour must outlive it.
  test::WriteFileBytes(scratch_.Path() / "not-imported.txt.keep", "not ours");
  ImportState state;
  AddNotImported(state, {Day(2002, 3, 8), Day(2002, 3, 11), "2026-12-10 22:30", "import failed"});
  // An empty string from a write means success; otherwise it is the message to show.
  ASSERT_EQ(WriteImportStateFile(Output(), state), "");
  const ImportStateFile read = ReadImportStateFile(Output());
  EXPECT_TRUE(read.exists);
  EXPECT_EQ(read.problem, "");
  EXPECT_EQ(Shown(read.state), Shown(state));
  // The write cleared the temporary a killed write left behind.
  EXPECT_FALSE(fs::exists(scratch_.Path() / "not-imported.txt.123-4.tmp"));
  EXPECT_TRUE(fs::exists(scratch_.Path() / "not-imported.txt.keep"));

  // The file stays as the mark of a folder that Smart import feeds.
  ASSERT_EQ(WriteImportStateFile(Output(), ImportState{}), "");
  const ImportStateFile emptied = ReadImportStateFile(Output());
  EXPECT_TRUE(emptied.exists);
  EXPECT_TRUE(emptied.state.Empty());
}

TEST_F(ImportStateFileTest, AFileThatCannotBeReadIsNamedAndNeverReplaced) {
  // Two files that cannot be read: a folder in the file's place, and a file one byte over 1 << 20
  // (1048577 bytes).
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"a folder", [&] { fs::create_directories(StateFile()); }},
      {"too large", [&] { test::WriteFileBytes(StateFile(), std::string((1 << 20) + 1, '#')); }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    // Clears what the previous case made, so each case starts with only its own unreadable file.
    fs::remove_all(StateFile());
    make();
    TRunSettings settings;
    settings.output = Output();
    settings.from = Day(2002, 3, 12);
    settings.to = Day(2002, 3, 13);
    // The file is read when the run is built: File() and Notes() are checked without any other
    // call.
    TImportStateRun run(settings, "2026-12-11 22:30");
    EXPECT_TRUE(run.File().exists);
    EXPECT_NE(run.File().problem.find("not-imported.txt"), std::string::npos) << run.File().problem;
    ASSERT_EQ(run.Notes().size(), 1u);
    EXPECT_NE(run.Notes()[0].find("cannot be read"), std::string::npos);
    // A non-empty answer from the start is the message that the days could not go on record.
    EXPECT_NE(run.RecordStart(), "");
    // Smart import must not delete or import: the days could not go on record.
    EXPECT_NE(static_cast<IImportRecord&>(run).RecordRange(settings.from, settings.to), "");
    EXPECT_EQ(run.RecordEnd(RunResult{}), "");  // nothing recorded, nothing to settle
    // Neither file is replaced: the folder is still a folder, and the large file keeps all 1048577
    // bytes.
    EXPECT_EQ(fs::is_directory(StateFile()), std::string(name) == "a folder");
    if (std::string(name) == "too large") {
      EXPECT_EQ(fs::file_size(StateFile()), (1u << 20) + 1);
    }
  }
}

// A full disk for the write at the start: the end writes the days with the
// run's reason; a full import afterwards still clears them.
int FailFirstStateWrite(platform::FileOperation operation, const std::string& path) {
  // The flag makes only the first Create of a path naming the state file fail, with ENOSPC; every
  // later call, and every other path, gets 0 and goes ahead. The flag stays set for the rest of
  // the test binary.
  static bool failed = false;
  if (failed || operation != platform::FileOperation::Create || path.find(kImportStateFileName) == std::string::npos)
    return 0;
  failed = true;
  return ENOSPC;
}

TEST_F(ImportStateFileTest, DaysTheStartCouldNotRecordAreRecordedAtTheEnd) {
  TRunSettings settings;
  settings.output = Output();
  // The fractions are times within 12 and 13 March; the record still shows the whole days 12 to
  // 13.
  settings.from = Day(2002, 3, 12) + 0.25;
  settings.to = Day(2002, 3, 13) + 0.99;
  // The hook is set only around RecordStart and cleared before the end, so the start's write fails
  // and RecordEnd's write goes through.
  platform::SetFileFaultHookForTesting(FailFirstStateWrite);
  TImportStateRun run(settings, "2026-12-11 22:30");
  const std::string told = run.RecordStart();
  platform::SetFileFaultHookForTesting(nullptr);
  EXPECT_NE(told.find("could not be recorded"), std::string::npos) << told;
  // The failed start left no file on disk, not even an empty one.
  EXPECT_FALSE(fs::exists(StateFile()));
  RunResult failed;
  failed.importEnd = ImportEnd::Failed;
  // A failed import makes the end write the run's days itself, with kWhyImportFailed as the
  // reason.
  EXPECT_EQ(run.RecordEnd(failed), "");
  EXPECT_EQ(Shown(ReadImportStateFile(Output()).state),
            Lines{"2002-03-12..2002-03-13 [2026-12-11 22:30] " + std::string(kWhyImportFailed)});

  TImportStateRun next(settings, "2026-12-12 22:30");
  EXPECT_EQ(next.RecordStart(), "");
  RunResult imported;
  imported.importEnd = ImportEnd::Imported;
  // Daily over all of March and intraday over 12 to 13 March cover the recorded range for both
  // kinds, so the next run's end clears it.
  imported.imported.daily = {Day(2002, 3, 1), Day(2002, 3, 31)};
  imported.imported.intraday = {Day(2002, 3, 12), Day(2002, 3, 13)};
  EXPECT_EQ(next.RecordEnd(imported), "");
  EXPECT_TRUE(ReadImportStateFile(Output()).state.Empty());
}

TEST_F(ImportStateFileTest, NextStartIsTheEarlierOfTheNewestArchiveAndTheFirstDayNotImported) {
  fs::create_directories(scratch_.Path() / "2002_03");
  // The newest archive is the intraday one of 12 March, which gives From when nothing is recorded.
  test::WriteFileBytes(scratch_.Path() / "2002_03" / "i020312.omz", "x");
  // March's monthly archive: the folder gives back days from 1 March on.
  test::WriteFileBytes(scratch_.Path() / "d0203.omz", "x");
  const double today = Day(2002, 3, 13);
  EXPECT_EQ(ContinuingStartDate(Output(), today), Day(2002, 3, 12));
  // 8 to 11 March moves From back to 8 March; 14 to 15 March is after 12 March and does not move
  // it; a one-kind intraday range counts like one of both kinds. 20 February to 13 March starts
  // before March's archive and is moved up to its first day, 1 March.
  const std::pair<std::string, double> cases[] = {
      {"2002-03-08 to 2002-03-11 (run of R): import failed\n2002-03-20 to 2002-03-20 x\n", Day(2002, 3, 8)},
      {"2002-03-14 to 2002-03-15 x\n", Day(2002, 3, 12)},
      {"2002-03-10 to 2002-03-10 intraday (run of R): needs a delete\n", Day(2002, 3, 10)},
      // Neither a damaged line nor days older than any archive move From.
      {"damaged line naming 2002-03-01\n", Day(2002, 3, 12)},
      {"1995-01-02 to 1995-01-31 (run of R): import failed\n", Day(2002, 3, 12)},
      // Partly older: From at the oldest day the folder gives back.
      {"2002-02-20 to 2002-03-13 (run of R): import failed\n", Day(2002, 3, 1)},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    test::WriteFileBytes(StateFile(), text);
    EXPECT_EQ(ContinuingStartDate(Output(), today), expected);
  }
}

TEST_F(ImportStateFileTest, TheRunSaysWhyFromContinuesAndWarnsWhenItStartsAfterDaysNotImported) {
  // Two recorded ranges: 8 to 11 March from one run and 20 March from another.
  test::WriteFileBytes(StateFile(),
                       "2002-03-08 to 2002-03-11 (run of 2026-12-10 22:30): import failed\n"
                       "2002-03-20 to 2002-03-20 (run of 2026-12-11 22:30): the run did not finish\n");
  TRunSettings settings;
  settings.output = Output();
  settings.to = Day(2002, 3, 31);
  const std::string lacking =
      "the archives from 2002-03-08 to 2002-03-11 (run of 2026-12-10 22:30, import failed)";

  // From at 8 March starts on the first missing day, so the summary says why it continues and
  // there is no warning.
  settings.from = Day(2002, 3, 8);
  TImportStateRun continuing(settings, "");
  EXPECT_EQ(continuing.SummaryLines(), "  Continuing from 2002-03-08: GlobalServer has not received " + lacking + ".\n");
  EXPECT_TRUE(continuing.Notes().empty());

  // From at 12 March skips 8 to 11 March; a note warns and names /f:20020308, and the summary
  // stays empty so the warning is given only once.
  settings.from = Day(2002, 3, 12);
  TImportStateRun later(settings, "");
  const std::string warning = "GlobalServer still lacks " + lacking +
                              ", before this run's range; /f:20020308 would bring them.";
  EXPECT_EQ(later.Notes(), Lines{warning});
  EXPECT_EQ(later.SummaryLines(), "");  // the note says it, once

  // From at 1 March covers the missing days, so neither summary nor note mentions them.
  settings.from = Day(2002, 3, 1);
  EXPECT_EQ(TImportStateRun(settings, "").SummaryLines(), "");  // the range brings them
}

// One end case: which passes the run had, how its import ended, the days each kind brought, and
// the file's ranges afterwards.
struct EndCase {
  const char* name;
  bool importDaily;
  bool importIntraday;
  ImportEnd end;
  ImportedDays imported;
  Lines expected;  // the file's ranges after the run (of 2026-12-12 22:30)
};

// A run over 12 to 14 March 2002, after one that left 8 to 11 March: each
// kind leaves the record over what its own pass brought, and only that.
TEST_F(ImportStateFileTest, ARunsEndClearsEachKindOverWhatItsPassBroughtAndKeepsTheRest) {
  // March covers every day of the month, so a daily pass that brought March also clears the daily
  // side of the earlier 8 to 11 March range, leaving it intraday.
  const double d12 = Day(2002, 3, 12), d14 = Day(2002, 3, 14);
  const DayRange march{Day(2002, 3, 1), Day(2002, 3, 31)};
  const std::string earlier = "[2026-12-11 22:30] import failed";
  // In imported, the first range is daily, the second intraday, and the third the days held back.
  // "a day held back" keeps 12 March intraday with kWhyNeedsDelete; "the delete's Finish ignored"
  // and "not recorded" bring nothing, so both ranges keep both kinds.
  const EndCase cases[] = {
      {"both kinds", true, true, ImportEnd::Imported, {march, {d12, d14}, {}}, {"2002-03-08..2002-03-11 intraday " + earlier}},
      // /i:d: the ticks of the run's days wait for a run that imports them.
      {"daily only", true, false, ImportEnd::Imported, {march, {}, {}},
       {"2002-03-08..2002-03-11 intraday " + earlier,
        "2002-03-12..2002-03-14 intraday [2026-12-12 22:30] " + std::string(kWhyIntradayOff)}},
      {"intraday only", false, true, ImportEnd::Imported, {{}, {d12, d14}, {}},
       {"2002-03-08..2002-03-11 " + earlier, "2002-03-12..2002-03-14 daily [2026-12-12 22:30] " +
                                                  std::string(kWhyDailyOff)}},
      // Nothing deleted 12 March, which an earlier run may have imported.
      {"a day held back", true, true, ImportEnd::Imported, {march, {d12, d14}, {d12, d12}},
       {"2002-03-08..2002-03-11 intraday " + earlier,
        "2002-03-12..2002-03-12 intraday [2026-12-12 22:30] " + std::string(kWhyNeedsDelete)}},
      // The daily pass brought its months before the intraday pass failed.
      {"intraday pass failed", true, true, ImportEnd::Failed, {march, {}, {}},
       {"2002-03-08..2002-03-11 intraday " + earlier,
        "2002-03-12..2002-03-14 intraday [2026-12-12 22:30] " + std::string(kWhyImportFailed)}},
      {"the delete's Finish ignored", true, true, ImportEnd::DeleteIgnored, {},
       {"2002-03-08..2002-03-11 " + earlier, "2002-03-12..2002-03-14 [2026-12-12 22:30] " +
                                                  std::string(kWhyDeleteIgnored)}},
      {"not recorded", true, true, ImportEnd::NotRecorded, {},
       {"2002-03-08..2002-03-11 " + earlier, "2002-03-12..2002-03-14 [2026-12-12 22:30] " +
                                                  std::string(kWhyNotRecorded)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is rewritten for each case so every run starts from the same earlier range.
    test::WriteFileBytes(StateFile(), "2002-03-08 to 2002-03-11 (run of 2026-12-11 22:30): import failed\n");
    TRunSettings settings;
    settings.output = Output();
    settings.from = d12;
    // The 0.99 fraction ends within 14 March, so the run's days show as 12 to 14.
    settings.to = d14 + 0.99;
    settings.importDaily = c.importDaily;
    settings.importIntraday = c.importIntraday;
    TImportStateRun run(settings, "2026-12-12 22:30");
    ASSERT_EQ(run.RecordStart(), "");
    RunResult result;
    result.importEnd = c.end;
    // importOk is set only for Imported, so the other endings run with it false.
    result.importOk = c.end == ImportEnd::Imported;
    result.imported = c.imported;
    EXPECT_EQ(run.RecordEnd(result), "");
    EXPECT_EQ(Shown(ReadImportStateFile(Output()).state), c.expected);
  }
}

TEST_F(ImportStateFileTest, SmartImportOffRecordsTheDaysWrittenOnlyInAFolderSmartImportFeeds) {
  TRunSettings settings;
  settings.output = Output();
  settings.from = Day(2002, 3, 12);
  settings.to = Day(2002, 3, 13) + 0.99;
  // With import off, days go on record only if the folder already has the file.
  settings.import = false;
  EXPECT_EQ(TImportStateRun(settings, "2026-12-12 22:30").RecordStart(), "");
  EXPECT_FALSE(fs::exists(StateFile()));  // never fed: nothing to say

  // An empty file marks the folder as one Smart import feeds; RecordStart alone then records the
  // run's days with kWhySmartImportOff.
  ASSERT_EQ(WriteImportStateFile(Output(), ImportState{}), "");
  EXPECT_EQ(TImportStateRun(settings, "2026-12-12 22:30").RecordStart(), "");
  EXPECT_EQ(Shown(ReadImportStateFile(Output()).state),
            Lines{"2002-03-12..2002-03-13 [2026-12-12 22:30] " + std::string(kWhySmartImportOff)});
}

TEST_F(ImportStateFileTest, DaysOlderThanAnyArchiveAndDamagedLinesAreNamedEveryRunAndLeftAlone) {
  test::WriteFileBytes(scratch_.Path() / "d0203.omz", "x");
  fs::create_directories(scratch_.Path() / "2002_03");
  test::WriteFileBytes(scratch_.Path() / "2002_03" / "i020312.omz", "x");
  test::WriteFileBytes(StateFile(),
                       "1996-03-04 to 1996-03-08 (run of 1996-03-08 22:30): import failed\n"
                       "1903-01-05 to 2002-03-0 typed by hand\n"
                       "2002-03-10 to 2002-03-10 intraday (run of 2026-12-11 22:30): needs a delete\n");
  TRunSettings settings;
  settings.output = Output();
  // From comes out at 10 March, from the intraday range and before the 12 March archive. The 1996
  // range is older than any archive and the damaged line gives no days, so neither moves it.
  settings.from = ContinuingStartDate(Output(), Day(2002, 3, 13));
  settings.to = Day(2002, 3, 13);
  EXPECT_EQ(settings.from, Day(2002, 3, 10));
  // Two nights in turn: each names the damaged line and the old days again, and leaves both as
  // they were.
  for (const char* night : {"2026-12-12 22:30", "2026-12-13 22:30"}) {
    SCOPED_TRACE(night);
    TImportStateRun run(settings, night);
    const Lines notes = run.Notes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_NE(notes[0].find("could not be read (the first: \"1903-01-05 to 2002-03-0 typed by hand\")"),
              std::string::npos);
    EXPECT_NE(notes[1].find("older than any archive in the output folder, left alone: from 1996-03-04 to 1996-03-08"),
              std::string::npos);
    ASSERT_EQ(run.RecordStart(), "");
    RunResult result;
    result.importEnd = ImportEnd::Imported;
    // Daily over March and intraday over 10 to 13 March clear the 10 March range. Only the 1996
    // range remains, and the second night still names the damaged line, so the first night's write
    // kept it.
    result.imported = {{Day(2002, 3, 1), Day(2002, 3, 31)}, {Day(2002, 3, 10), Day(2002, 3, 13)}, {}};
    EXPECT_EQ(run.RecordEnd(result), "");
    EXPECT_EQ(Shown(ReadImportStateFile(Output()).state),
              Lines{"1996-03-04..1996-03-08 [1996-03-08 22:30] import failed"});
  }
}

}  // namespace
}  // namespace vz::app
