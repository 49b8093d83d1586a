#pragma once
// The days GlobalServer has not received yet, as the output folder keeps
// them between runs in a small text file that a person can read and edit:
//
//   # (comment lines)
//   2002-03-08 to 2002-03-11 (run of 2026-12-10 22:30): import failed
//   2002-03-12 to 2002-03-12 intraday (run of 2026-12-11 22:30): needs a delete
//
// one range of whole days a line, with the kind of data GlobalServer lacks
// ("daily", "intraday", or neither word for both), when the run that left
// them started and why. The text is input like any other: a line that cannot
// be read is kept (as a comment, read again as such) and named every run,
// never a reason to fail; the dates it shows are not taken as days to bring,
// for a far date in a damaged line would send a run years back.
#include <string>
#include <string_view>
#include <vector>

namespace vz::app {

// Not .omz and with an extension: the next-start-date search, which lists
// extensionless folder names and .omz files, never takes it for data.
inline constexpr char kImportStateFileName[] = "not-imported.txt";

// The kinds of data a range concerns: GlobalServer's daily rows and its
// intraday ticks are imported from different archives, and only the ticks
// are doubled by importing them again.
enum DataKinds : unsigned { kNoKind = 0, kDailyKind = 1, kIntradayKind = 2, kBothKinds = 3 };

struct NotImportedRange {
  double first = 0;  // whole days, both included
  double last = 0;
  std::string run;   // the run that left them ("2026-12-10 22:30:02, process 4120"); "" unknown
  std::string why;   // "import failed", ...
  unsigned kinds = kBothKinds;
};

struct ImportState {
  // Sorted by day. Ranges of one run and reason neither overlap nor
  // touch; those of different runs may overlap.
  std::vector<NotImportedRange> ranges;
  // The lines that could not be read, as found (control characters made
  // blanks, long ones cut).
  std::vector<std::string> damaged;
  bool Empty() const { return ranges.empty() && damaged.empty(); }
};

// Reads the file's text. Comment lines (#) and blank lines are skipped,
// except those that keep a damaged line, which are listed again. A line is
// a range when it starts with two dates "YYYY-MM-DD to YYYY-MM-DD" (in
// either order), then optionally "daily" or "intraday" (neither: both
// kinds); what follows is read as " (run of WHEN): WHY" where it has that
// form, else taken whole as the reason. Ranges of one run, kinds and reason
// that overlap or touch are merged. Any other line is damaged: it is
// listed, and gives no days.
ImportState ParseImportState(std::string_view text);

// The file's text: a header that says what the file is, the ranges, then
// each damaged line as a comment (so that it is kept, and named once).
std::string FormatImportState(const ImportState& state);

// Adds a range (whole days), merged with those of the same run, kinds and
// reason that it overlaps or touches.
void AddNotImported(ImportState& state, NotImportedRange range);

// Removes `kinds` over the days first..last, splitting a range that holds
// them inside; a range that concerns other kinds too keeps them there.
void RemoveImported(ImportState& state, double first, double last, unsigned kinds = kBothKinds);

// The first recorded day that is `notBefore` or later, of any kind; false
// when there is none.
bool FirstRecordedDay(const ImportState& state, double notBefore, double& day);

// "daily", "intraday" or "" for both, as the file shows a range's kinds.
std::string KindsWord(unsigned kinds);

// Gives the ranges of `run` the reason `why`.
void SetReason(ImportState& state, const std::string& run, const std::string& why);

// The range as sentences show it: "from 2002-03-08 to 2002-03-11 (run of
// 2026-12-10 22:30, import failed)", "from ... (intraday data only, run of
// ..., needs a delete)".
std::string DescribeNotImported(const NotImportedRange& range);

}  // namespace vz::app
