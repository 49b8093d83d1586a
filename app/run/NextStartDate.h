#pragma once
// Helpers of the next-start-date search, shared with the export's tests.
#include <string>

namespace vz::app {

// The decimal integer a text holds (an optional sign, then digits); false
// for anything else.
bool TryParseNameInt(const std::string& text, int& value);

// The day of the newest day archive in the newest month folder that has
// one (the next start date without its fallback); false when there is none.
bool NewestDayArchive(const std::string& outputDir, double& day);

// The oldest day the output folder can give back: the first of the month of
// its oldest monthly archive, or the day of its oldest day archive, whichever
// is earlier; false when it holds neither.
bool OldestArchiveDay(const std::string& outputDir, double& day);

// `today`'s date at 00:00 moved back by three calendar months, the day
// reduced to the last day of the target month when that month is shorter.
double ThreeMonthsBefore(double today);

}  // namespace vz::app
