// The From date that follows the archives already written: the day of the
// newest day archive in the newest month folder (YYYY_MM) that has one.
#include "app/run/NextStartDate.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/run/Conversion.h"
#include "vuzuz/Dates.h"
#include "app/run/TextFields.h"
#include "platform/FileSystem.h"

namespace vz::app {

namespace fs = std::filesystem;

namespace {

// This is the exclusive upper bound on month folders. NewestDayArchive starts its search below
// 2199_01, and OldestArchiveDay skips folders whose year is 2199 or later.
constexpr int kUpperYear = 2199;

struct YearMonth {
  int year = 0;
  int month = 0;
  // The key counts months, so comparing keys orders by year and then by month. For example,
  // 2024_03 gives 2024 * 12 + 2 = 24290.
  int Key() const { return year * 12 + (month - 1); }
};

// Names of the entries of a folder; empty when it cannot be listed.
std::vector<std::string> ListNames(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) names.push_back(platform::Utf8FromPath(it->path().filename()));
  return names;
}

bool HasOmzExtension(const std::string& name) {
  if (name.size() < 4) return false;
  const std::string ext = name.substr(name.size() - 4);
  // OR-ing with 0x20 lowercases ASCII letters, so ".OMZ", ".Omz" and ".omz" all match.
  return ext[0] == '.' && (ext[1] | 0x20) == 'o' && (ext[2] | 0x20) == 'm' && (ext[3] | 0x20) == 'z';
}

// Characters first..first+1 (1-based) of a name as an integer.
bool NamePart(const std::string& name, size_t first, int& value) {
  if (name.size() < first) return false;
  // A name such as "i240315.omz" read at positions 2, 4 and 6 gives 24, 3 and 15.
  return TryParseNameInt(name.substr(first - 1, 2), value);
}

std::string TwoDigits(int n) {
  // This keeps only the last two decimal digits, so 2024 is rebuilt as TwoDigits(20) +
  // TwoDigits(24), which is "2024".
  return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

}  // namespace

bool TryParseNameInt(const std::string& text, int& value) {
  std::string_view view = text;
  // A leading '+' is removed here because from_chars does not accept it. The end check then
  // rejects any trailing characters, so "12a" is false.
  if (!view.empty() && view.front() == '+') view.remove_prefix(1);
  if (view.empty()) return false;
  const auto [end, ec] = std::from_chars(view.data(), view.data() + view.size(), value);
  return ec == std::errc() && end == view.data() + view.size();
}

double ThreeMonthsBefore(double today) {
  const DateTimeParts date = DecodeDateTime(std::floor(today));
  // January minus three months becomes October of the year before.
  int year = date.year, month = date.month - 3;
  if (month < 1) {
    month += 12;
    year -= 1;
  }
  double result = 0;
  // The day steps down until the date exists. For example, May 31 becomes February 31, then 30,
  // then 29 in a leap year or 28 otherwise. The function returns 0 only if no day encodes.
  for (int day = date.day; day >= 1; --day)
    if (vz::TryEncodeDate(year, month, day, result)) return result;
  return 0;
}

double FindNextStartDate(const std::string& outputDir, double today) {
  double newest = 0;
  return NewestDayArchive(outputDir, newest) ? newest : ThreeMonthsBefore(today);
}

bool NewestDayArchive(const std::string& outputDir, double& day) {
  const fs::path root = outputDir.empty() ? fs::path(".") : platform::PathFromUtf8(outputDir);
  YearMonth upper{kUpperYear, 1};
  const std::vector<std::string> rootNames = ListNames(root);
  // Each pass takes the newest valid month folder below `upper`. If that folder holds no matching
  // day archive, `upper` moves down to it and the next older folder is tried. The loop ends when
  // no folder qualifies.
  while (true) {
    // Because best starts at 1900_01, that month and anything earlier can never be chosen; a best
    // year still equal to 1900 means nothing was found.
    YearMonth best{1900, 1};
    for (const std::string& name : rootNames) {
      if (name.find('.') != std::string::npos) continue;  // only names without an extension
      if (CountTextFields(name, '_') != 2) continue;
      YearMonth candidate;
      double first = 0;
      if (!TryParseNameInt(ExtractTextField(name, 1, '_'), candidate.year) ||
          !TryParseNameInt(ExtractTextField(name, 2, '_'), candidate.month) ||
          !vz::TryEncodeDate(candidate.year, candidate.month, 1, first))
        continue;
      if (candidate.Key() > best.Key() && candidate.Key() < upper.Key()) best = candidate;
    }
    if (best.year == 1900) return false;

    // The folder name is rebuilt with zero-padded parts, so the listed name "2024_3" is looked up
    // as "2024_03".
    const std::string folder = TwoDigits(best.year / 100) + TwoDigits(best.year % 100) + "_" + TwoDigits(best.month);
    int bestDay = 0;
    for (const std::string& name : ListNames(root / folder)) {
      if (!HasOmzExtension(name)) continue;
      int yy = 0, mm = 0, dd = 0;
      if (!NamePart(name, 2, yy) || !NamePart(name, 4, mm) || !NamePart(name, 6, dd)) continue;
      // A day the month does not have (i010431.omz) names no date: skipped.
      double date = 0;
      // The day is checked against the folder's year and month, not against the month in the
      // archive's name.
      if (!vz::TryEncodeDate(best.year, best.month, dd, date)) continue;
      // Only archives whose two-digit year and month match the folder are counted. For example,
      // i240315.omz counts in 2024_03 but not in 2024_04.
      if (mm == best.month && yy == best.year % 100 && dd > bestDay) bestDay = dd;
    }
    if (bestDay != 0) return vz::TryEncodeDate(best.year, best.month, bestDay, day);
    upper = best;
  }
}

bool OldestArchiveDay(const std::string& outputDir, double& day) {
  const fs::path root = outputDir.empty() ? fs::path(".") : platform::PathFromUtf8(outputDir);
  bool any = false;
  auto take = [&](int year, int month, int dayOfMonth) {
    double date = 0;
    if (!vz::TryEncodeDate(year, month, dayOfMonth, date)) return;
    // The first valid date starts the minimum, and each later one can only lower it.
    day = any ? std::min(day, date) : date;
    any = true;
  };
  for (const std::string& name : ListNames(root)) {
    // A monthly daily archive, dYYMM.omz, gives back its whole month.
    int yy = 0, mm = 0;
    // A nine-character name dYYMM.omz counts only if its month is between 1 and 12. The YY part is
    // read as 2000 + YY, so d2403.omz gives 2024-03-01.
    if (name.size() == 9 && (name[0] | 0x20) == 'd' && HasOmzExtension(name) && NamePart(name, 2, yy) &&
        NamePart(name, 4, mm) && yy >= 0 && mm >= 1 && mm <= 12)
      take(2000 + yy, mm, 1);
    // A month folder gives back the days of its day archives.
    if (name.find('.') != std::string::npos || CountTextFields(name, '_') != 2) continue;
    YearMonth folder;
    if (!TryParseNameInt(ExtractTextField(name, 1, '_'), folder.year) ||
        !TryParseNameInt(ExtractTextField(name, 2, '_'), folder.month) || folder.year >= kUpperYear)
      continue;
    for (const std::string& archive : ListNames(root / name)) {
      int dd = 0;
      if (!HasOmzExtension(archive) || !NamePart(archive, 2, yy) || !NamePart(archive, 4, mm) ||
          !NamePart(archive, 6, dd) || mm != folder.month || yy != folder.year % 100)
        continue;
      take(folder.year, folder.month, dd);
    }
  }
  return any;
}

}  // namespace vz::app
