/*
 * Builds the plain-text account of a run's settings: one line per MetaStock folder and the output
 * folder, the range with its notes, the memory budget, and the checkbox states.
 * DescribeRunSettings puts all of these together. DescribeDefaults gives only the directory and
 * checkbox lines.
 */
#include "app/run/RunSummary.h"

#include <cmath>
#include <cstdio>

#include "app/run/MemoryBudget.h"
#include "app/run/PathText.h"
#include "vuzuz/Dates.h"

namespace vz::app {

namespace {

const char* OnOff(bool value) { return value ? "on" : "off"; }

std::string Directory(const std::string& dir) {
  return dir.empty() ? std::string("(the current folder)") : WithDirSeparator(dir);
}

// One line per listed MetaStock folder; "(and subfolders)" when their
// trees are read.
std::string DirectoryLines(const TRunSettings& run) {
  const std::string trees = run.subfolders ? " (and subfolders)" : "";
  std::string text = "MetaStock directory: " + Directory(run.msDir) + trees + "\n";
  // The extra folders are indented by the width of "MetaStock directory: " so their paths line up
  // under the first one.
  for (const std::string& more : run.moreMsDirs) text += "                     " + Directory(more) + trees + "\n";
  return text + "Output directory:    " + Directory(run.output) + "\n";
}

std::string BoxesLine(const TRunSettings& run) {
  return std::string("Create archives: ") + OnOff(run.create) + ", process selected securities: " +
         OnOff(run.selected) + ", Smart import: " + OnOff(run.import) + ", delete data: " + OnOff(run.deleteData) +
         "\n";
}

// "Memory budget:       256 MiB (/b:)", or the default with how it was found.
std::string BudgetLine(const TRunSettings& run) {
  const int64_t bytes = MemoryBudgetBytes(run);
  std::string text = "Memory budget:       ";
  // A budget that is a whole number of MiB prints in MiB. Any other budget prints as an exact byte
  // count, such as "1000000 bytes".
  if (bytes % kMiB == 0) text += std::to_string(bytes / kMiB) + " MiB";
  else text += std::to_string(bytes) + " bytes";
  // Either override, bytes or MiB, counts as set by /b:. Only when both are zero is the default
  // explained.
  if (run.memoryBudgetBytes > 0 || run.memoryBudgetMiB > 0) text += " (/b:)";
  else text += " (a quarter of the memory, at most 2048 MiB; /b: sets another)";
  return text + "\n";
}

bool AtMidnight(double dateTime) { return dateTime == std::floor(dateTime); }

}  // namespace

std::string FormatRangeEnd(double dateTime) {
  // Rounded to the minute first, so that 23:59:59.99 prints as the next day.
  const double minutes = std::round(dateTime * 1440);
  // Rounding first moves a time just before midnight into the next day. For example, day 45000 at
  // 23:59:59.99 rounds to minute 45001 * 1440, which gives day 45001 at 00:00.
  const double day = std::floor(minutes / 1440);
  const int minuteOfDay = static_cast<int>(minutes - day * 1440);
  const DateTimeParts p = DecodeDateTime(day);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", p.year, p.month, p.day, minuteOfDay / 60,
                minuteOfDay % 60);
  return text;
}

std::string DescribeRunSettings(const TRunSettings& run, const RunSummaryNotes& notes) {
  std::string text = DirectoryLines(run);
  text += "Range:               " + FormatRangeEnd(run.from) + " to " + FormatRangeEnd(run.to) + "\n";
  if (notes.fromReplaced)
    text += "  From follows the newest day archive in the output directory: an /o: after the /f: replaced it\n"
            "  (put /f: after /o: to keep it).\n";
  text += notes.importState;
  // A whole-number date-time is exactly 00:00. Substring 0 to 10 of the printed end is its
  // "YYYY-MM-DD" part.
  if (AtMidnight(run.to))
    text += "  To is midnight at the start of " + FormatRangeEnd(run.to).substr(0, 10) +
            ": that day's intraday bars are left out.\n";
  text += BudgetLine(run);
  text += BoxesLine(run);
  if (!run.create) text += "Create archives is off: this run converts nothing.\n";
  if (run.import && !notes.smartImportAvailable)
    text += "Smart import needs GlobalServer's windows, which this system does not have: it is skipped.\n";
  return text;
}

std::string DescribeDefaults(const TRunSettings& run) { return DirectoryLines(run) + BoxesLine(run); }

}  // namespace vz::app
