/*
 * Implements the --verify command. It reads the output folder and the switches, lists every .omz
 * archive in the folder and one level of subfolders, and checks each archive for damage. When /m:
 * names MetaStock directories, ChooseRange fixes a date range and TSourceSets collects what a run
 * would write over it. Each archive in the range is then compared with that, cheapest test first.
 * VerifyAll spreads VerifyOne over at most two threads. Verify then prints the reports in archive
 * order, the archives the source expects but the folder lacks, a summary and an exit status.
 */
#include "app/verify/VerifyCommand.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>

#include "app/verify/VerifyArchive.h"
#include "app/verify/VerifyCompare.h"
#include "app/verify/VerifySource.h"
#include "app/run/DayText.h"
#include "app/window/CommandLine.h"
#include "app/window/ExitStatus.h"
#include "platform/FileSystem.h"
#include "vuzuz/Dates.h"
#include "vuzuz/OmzFile.h"

namespace vz::app {

namespace fs = std::filesystem;

namespace {

// Caps how many problems or differences one report line names; the rest are counted as "and N
// more".
constexpr size_t kProblemsPerLine = 3;
// One second in day units, since dates here are day numbers with the time as a fraction;
// subtracting it turns an exclusive end into an inclusive one.
constexpr double kOneSecond = 1.0 / 86400;

struct VerifyArgs {
  std::string outDir;
  std::vector<std::string> msDirs;  // /m:, repeated
  bool subfolders = false;         // /r
  // Bounds from /f: and /t: as date values; when unset, ChooseRange takes them from the archives.
  std::optional<double> from;
  std::optional<double> to;
  // Set by /s: compare only the selection list's securities.
  bool selected = false;
};

// The switches of --verify, read as the run reads them; "" or the problem.
// The output folder comes first (an absolute path on Linux begins with
// "/", as a switch does); switches follow.
std::string ParseArgs(const std::vector<std::string>& args, VerifyArgs& parsed) {
  // An empty first argument counts as missing, so an empty folder name never reaches the listing.
  if (args.empty() || args[0].empty()) return "the output folder is missing";
  parsed.outDir = args[0];
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A bare "/" or "-" is too short to be a switch and is refused as a second folder.
    const bool isSwitch = arg.size() >= 2 && (arg[0] == '/' || arg[0] == '-');
    if (!isSwitch) return arg + ": one output folder only, and it comes first";
    // Switch letters are case-insensitive: "/M:dir" and "-m:dir" read the same.
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(arg[1])));
    if (letter != 's' && letter != 'm' && letter != 'f' && letter != 't' && letter != 'r')
      return arg + ": not a switch of --verify";
    // Any problem SwitchProblem reports ends parsing, with the switch put in front of it.
    if (const std::string problem = SwitchProblem(arg); !problem.empty()) return arg + ": " + problem;
    if (letter == 's' || letter == 'r') {
      // /s, /s:y, /s:t, /s:+ on; /s:n, /s:f, /s:- off, as for a run; /r alike.
      const char value = arg.size() > 3 ? static_cast<char>(std::tolower(static_cast<unsigned char>(arg[3]))) : 'y';
      (letter == 's' ? parsed.selected : parsed.subfolders) = value == 'y' || value == 't' || value == '+';
      continue;
    }
    if (letter == 'm') {
      // The value starts after "/m:", so a usable switch has at least four characters.
      if (arg.size() < 4) return arg + ": the MetaStock directory follows a colon: /m:DIR";
      std::string value = arg.substr(3);
      // Strips quotes from both ends; e.g. /m:"C:\Data" gives C:\Data, and a value made only of
      // quotes becomes empty and is refused below.
      value.erase(0, value.find_first_not_of('"'));
      value.erase(value.find_last_not_of('"') + 1);
      if (value.empty()) return arg + ": the MetaStock directory follows a colon: /m:DIR";
      parsed.msDirs.push_back(value);
      continue;
    }
    double value = 0;
    // The date text follows the colon; a later /f: or /t: overwrites an earlier one.
    ParseSwitchDate(arg.substr(3), value);
    (letter == 'f' ? parsed.from : parsed.to) = value;
  }
  // Checked only when both bounds are given; a single bound meets the archives' span in
  // ChooseRange.
  if (parsed.from && parsed.to && *parsed.from > *parsed.to) return "/f: comes after /t:";
  return {};
}

// Case-insensitive test of the last four characters, so "A.OMZ" counts and so does a bare ".omz".
bool IsOmzName(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".omz";
}

// A temporary archive a killed run left behind (the next run removes it).
bool IsLeftoverTemporary(const std::string& name) {
  // E.g. "x.omz.1.tmp" matches; a plain "x.tmp" without ".omz." is not counted.
  return name.size() > 4 && name.ends_with(".tmp") && name.find(".omz.") != std::string::npos;
}

// Daily archives (in the folder itself) before the month folders' ones,
// each in name order.
bool ArchiveOrder(const std::string& a, const std::string& b) {
  // A '/' marks an archive from a subfolder, because ListArchives puts the folder name and '/' in
  // front of those.
  const bool inFolderA = a.find('/') != std::string::npos;
  const bool inFolderB = b.find('/') != std::string::npos;
  // Root archives sort first; e.g. "b.omz" comes before "a/c.omz". Verify sorts with this order
  // and also binary-searches with it, so both uses must keep this same order.
  return inFolderA != inFolderB ? inFolderB : a < b;
}

// Every .omz in the folder and in its subfolders, '/'-separated below it,
// in ArchiveOrder; temporaries a killed run left are counted.
bool ListArchives(const fs::path& root, std::vector<std::string>& archives, size_t& temporaries, std::string& why) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    why = "not a folder";
    return false;
  }
  std::vector<fs::path> folders;
  // Lists one folder. The prefix is "" for the root and "name/" for a subfolder. Only the root's
  // own directories are queued, so the search goes one level deep.
  auto scan = [&](const fs::path& folder, const std::string& prefix) {
    std::error_code walk;
    // Errors land in walk instead of throwing; a failure partway through the listing makes the
    // lambda return false.
    for (fs::directory_iterator it(folder, walk), end; !walk && it != end; it.increment(walk)) {
      const std::string name = platform::Utf8FromPath(it->path().filename());
      std::error_code type;
      if (it->is_regular_file(type)) {
        if (IsOmzName(name)) archives.push_back(prefix + name);
        else if (IsLeftoverTemporary(name)) ++temporaries;
      } else if (prefix.empty() && it->is_directory(type) && !it->is_symlink(type)) {
        folders.push_back(it->path());
      }
    }
    return !walk;
  };
  if (!scan(root, "")) {
    why = "cannot be listed";
    return false;
  }
  // Only the root scan fills folders, so this loop never grows while it runs.
  for (const fs::path& folder : folders)
    if (!scan(folder, platform::Utf8FromPath(folder.filename()) + "/")) {
      why = platform::Utf8FromPath(folder.filename()) + " cannot be listed";
      return false;
    }
  // Directory order is unspecified; sorting makes the report order fixed and allows the later
  // binary_search.
  std::sort(archives.begin(), archives.end(), ArchiveOrder);
  return true;
}

double FirstDayOfMonth(int month) {
  double value = 0;
  // A month is counted as year*12 + month-1; e.g. 24289 gives year 2024, month 2, day 1.
  TryEncodeDate(month / 12, month % 12 + 1, 1, value);
  return value;
}

// The range to compare: /f: and /t: as a run reads them (the daily months
// from the month of /f: to that of /t:, the days from /f: to /t:); a bound
// not given is that of the span the archives cover, and without either
// the days are those of the day archives. False when there is nothing to
// compare (no archives and no dates).
bool ChooseRange(const VerifyArgs& args, const std::vector<ArchivePlace>& places, VerifyRange& range,
                 std::string& said) {
  std::optional<int> firstMonth, lastMonth;
  std::optional<int64_t> firstDay, lastDay;
  for (const ArchivePlace& p : places) {
    // value_or seeds the comparison with the first place's own month, so no sentinel is needed.
    firstMonth = std::min(firstMonth.value_or(p.month), p.month);
    lastMonth = std::max(lastMonth.value_or(p.month), p.month);
    // Only intraday archives give day bounds; daily archives add months alone.
    if (p.kind != ArchiveKind::Intraday) continue;
    firstDay = std::min(firstDay.value_or(p.day), p.day);
    lastDay = std::max(lastDay.value_or(p.day), p.day);
  }
  std::optional<double> from = args.from;
  std::optional<double> to = args.to;
  // Without /f:, the start is the earlier of the first month's first day and the first day
  // archive; HUGE_VAL lets the month win when there are no day archives.
  if (!from && firstMonth)
    from = std::min(FirstDayOfMonth(*firstMonth), firstDay ? static_cast<double>(*firstDay) : HUGE_VAL);
  // Through the last second of the later of the last month and the last day.
  if (!to && lastMonth)
    to = std::max(FirstDayOfMonth(*lastMonth + 1), lastDay ? static_cast<double>(*lastDay + 1) : -HUGE_VAL) -
         kOneSecond;
  // Fails when a bound is still unset (no archives and not both dates given), or when /f: falls
  // after the default /t:, e.g. /f: later than every archive.
  if (!from || !to || *from > *to) {
    said = "nothing to compare (no archives in the range; give /f: and /t:)";
    return false;
  }
  // Clears the range, so the day bounds keep their defaults unless set below.
  range = {};
  range.selected = args.selected;
  range.from = *from;
  range.to = *to;
  range.firstMonth = MonthOfDateTime(*from);
  range.lastMonth = MonthOfDateTime(*to);
  // With either date given, the day bounds come from the final from and to, including a bound
  // taken from the archives.
  if (args.from || args.to) {
    range.firstDay = DayNumber(*from);
    range.lastDay = DayNumber(*to);
  } else if (firstDay) {
    range.firstDay = *firstDay;
    range.lastDay = *lastDay;
  }
  // An inverted pair means no days are compared, and the message says so.
  const bool days = range.firstDay <= range.lastDay;
  said = "daily archives of " + IsoMonthText(range.firstMonth) + " to " + IsoMonthText(range.lastMonth) +
         ", day archives of " +
         (days ? IsoDayText(static_cast<double>(range.firstDay)) + " to " + IsoDayText(static_cast<double>(range.lastDay))
               : std::string("none (the folder has none; give /f: and /t: to compare days)"));
  said += args.from || args.to ? " (/f: and /t: as a run reads them; /t: is midnight at the start of its day)"
                               : " (the span the archives cover; give /f: and /t: to choose)";
  return true;
}

std::string Plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Joins at most kProblemsPerLine items. total may exceed problems.size() when the list holds only
// the first few; e.g. 3 shown of a total of 7 gives "a; b; c; and 4 more".
std::string JoinFirst(const std::vector<std::string>& problems, size_t total) {
  std::string text;
  for (size_t i = 0; i < problems.size() && i < kProblemsPerLine; ++i) text += (i ? "; " : "") + problems[i];
  const size_t shown = std::min(problems.size(), kProblemsPerLine);
  if (total > shown) text += "; and " + std::to_string(total - shown) + " more";
  return text;
}

// Skipped is for names ParseArchivePlace rejects; only Damaged and Differs (with missing archives)
// make the folder unsound.
enum class Verdict { Ok, Damaged, Differs, Skipped };

struct ArchiveReport {
  Verdict verdict = Verdict::Ok;
  std::string line;
};

// Daily archives are in range by month, intraday ones by day number.
bool InRange(const ArchivePlace& place, const VerifyRange& range) {
  if (place.kind == ArchiveKind::Daily) return place.month >= range.firstMonth && place.month <= range.lastMonth;
  return place.day >= range.firstDay && place.day <= range.lastDay;
}

// Builds one archive's report line. It reads the whole file and checks it, then compares it with
// the source only when a source is given and the archive falls in the range.
ArchiveReport VerifyOne(const fs::path& root, const std::string& relative, const TSourceSets* source,
                        const VerifyRange& range) {
  ArchiveReport report;
  ArchivePlace place;
  std::string why;
  // A name the program never writes is reported without being read.
  if (!ParseArchivePlace(relative, place, why)) {
    report.verdict = Verdict::Skipped;
    report.line = relative + ": skipped: " + why;
    return report;
  }
  Bytes bytes;
  omz::Failure error;
  ArchiveCheck check;
  // A read failure is recorded as damage, so the archive counts as Damaged.
  if (!omz::ReadWholeFile(platform::PathFromUtf8(root.string() + "/" + relative), bytes, error))
    check.damage.push_back("cannot be read: " + error.text);
  else
    CheckArchive(bytes, place, check);
  // Frees the file's bytes before the source files are built, so both are not held at once.
  std::vector<uint8_t>().swap(bytes);
  if (!check.damage.empty()) {
    report.verdict = Verdict::Damaged;
    report.line = relative + ": DAMAGED: " + JoinFirst(check.damage, check.damage.size());
    return report;
  }
  const bool daily = place.kind == ArchiveKind::Daily;
  const std::string contents = Plural(check.securities, "security", "securities") + ", " +
                               (daily ? Plural(check.daily.size(), "row", "rows")
                                      : Plural(check.ticks.size(), "tick", "ticks"));
  // With no source, or outside the range, the archive gets only the damage check.
  if (source && InRange(place, range)) {
    // The files a run writes for the source's bars, compared whole first:
    // equal bytes agree bar for bar, and only files that differ are read
    // back to name the differences.
    if (!daily && source->TicksAgree(relative, check.ticks)) {
      report.line = relative + ": ok (" + contents + ", as the source has them)";
      return report;
    }
    // Equal bytes end the comparison here; BuildFiles returns nothing when the source has no place
    // of that name.
    if (SameDataFiles(place.kind, check.files, source->BuildFiles(relative))) {
      report.line = relative + ": ok (" + contents + ", as the source has them)";
      return report;
    }
    // The source is decoded only after the bytes differ. differences.count goes to JoinFirst as
    // the total, so differences beyond the named ones show as "and N more".
    const SourceSet expected = source->Build(relative);
    const Differences differences = daily ? CompareDailyRows(check.daily, expected.daily, kProblemsPerLine)
                                          : CompareTicks(check.ticks, expected.ticks, kProblemsPerLine);
    if (differences.count > 0) {
      report.verdict = Verdict::Differs;
      report.line = relative + ": DIFFERS from the source (" + Plural(differences.count, "difference", "differences") +
                    "): " + JoinFirst(differences.first, differences.count);
      return report;
    }
    // The bytes differed, yet the decoded contents agree; that still counts as ok.
    report.line = relative + ": ok (" + contents + ", as the source has them)";
  } else {
    report.line = relative + ": ok (" + contents + (source ? "; not compared: outside the range)" : ")");
  }
  return report;
}

// Checks the archives on up to two threads (the machine's cores); the
// reports keep the archives' order.
std::vector<ArchiveReport> VerifyAll(const fs::path& root, const std::vector<std::string>& archives,
                                     const TSourceSets* source, const VerifyRange& range) {
  // One slot per archive, written only by the thread that claimed its index, so no lock is needed
  // and the archives' order is kept.
  std::vector<ArchiveReport> reports(archives.size());
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::atomic<bool> failed{false};
  auto work = [&] {
    try {
      // next++ hands each index to exactly one thread; after a failure, the others stop at their
      // next claim.
      for (size_t i = next++; i < archives.size() && !failed; i = next++)
        reports[i] = VerifyOne(root, archives[i], source, range);
    } catch (...) {
      // exchange lets only the first failing thread store its exception; later ones are dropped.
      if (!failed.exchange(true)) failure = std::current_exception();
    }
  };
  // hardware_concurrency may report 0, which max turns into 1; never more than two threads.
  const unsigned cores = std::max(1u, std::min(2u, std::thread::hardware_concurrency()));
  std::vector<std::thread> helpers;
  // A single archive gets no helper thread; the calling thread always works too.
  for (unsigned t = 1; t < cores && archives.size() > 1; ++t) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
  // join makes the store of failure visible here; the exception then reaches RunVerifyCommand's
  // catch.
  if (failure) std::rethrow_exception(failure);
  return reports;
}

// Returns kExitComplete only when nothing is damaged, differs or is missing, kExitVerifyFailed
// otherwise, and kExitSetupFailed when the folder or the source cannot be opened.
int Verify(const VerifyArgs& args, std::ostream& out, std::ostream& err) {
  const fs::path root = platform::PathFromUtf8(args.outDir);
  std::vector<std::string> archives;
  size_t temporaries = 0;
  std::string why;
  if (!ListArchives(root, archives, temporaries, why)) {
    err << "Can't verify the output folder " << args.outDir << ": " << why << "\n";
    return kExitSetupFailed;
  }
  // Only names that parse shape the default range; the others are reported as skipped later.
  std::vector<ArchivePlace> places;
  for (const std::string& relative : archives) {
    ArchivePlace place;
    if (ParseArchivePlace(relative, place, why)) places.push_back(place);
  }
  out << "Verifying " << args.outDir << ": " << Plural(archives.size(), "archive", "archives") << "\n";

  VerifyRange range;
  TSourceSets source;
  const bool compare = !args.msDirs.empty();
  if (compare) {
    std::string said;
    const bool any = ChooseRange(args, places, range, said);
    std::string folders;
    for (const std::string& dir : args.msDirs) folders += (folders.empty() ? "" : ", ") + dir;
    out << "Comparing with " << folders << (args.subfolders ? " (and subfolders)" : "")
        << (args.selected ? " (the selection list's securities)" : "") << ": " << said << "\n";
    // When ChooseRange finds nothing, the source stays uncollected, and the line above has already
    // said why.
    if (any && !source.Collect(args.msDirs, args.subfolders, range, why)) {
      err << "Can't open the MetaStock directory " << why << "\n";
      return kExitSetupFailed;
    }
    if (!source.Notes().empty()) out << "A run over this range would note:\n" << source.Notes() << "\n";
  }
  // Flushes the header before the verification, which may take long.
  out.flush();

  const std::vector<ArchiveReport> reports = VerifyAll(root, archives, compare ? &source : nullptr, range);
  size_t ok = 0, damaged = 0, differs = 0, skipped = 0;
  for (const ArchiveReport& report : reports) {
    out << report.line << "\n";
    ok += report.verdict == Verdict::Ok;
    damaged += report.verdict == Verdict::Damaged;
    differs += report.verdict == Verdict::Differs;
    skipped += report.verdict == Verdict::Skipped;
  }
  size_t missing = 0;
  if (compare) {
    for (const std::string& relative : source.Places()) {
      // ListArchives sorted archives by ArchiveOrder, which this binary_search needs.
      if (std::binary_search(archives.begin(), archives.end(), relative, ArchiveOrder)) continue;
      const SourceSet expected = source.Build(relative);
      if (expected.bars == 0) continue;  // a run writes no archive for it either
      ++missing;
      // A month place counts daily rows; a day place counts bars, each stored as four ticks.
      const bool daily = !expected.daily.empty();
      out << relative << ": MISSING: the source has "
          << Plural(expected.bars, daily ? "row" : "bar", daily ? "rows" : "bars")
          << " of " << Plural(expected.securities, "security", "securities") << " for it\n";
    }
  }
  out << "Summary: " << Plural(reports.size(), "archive", "archives") << ", " << ok << " ok, " << damaged
      << " damaged";
  if (compare) out << ", " << differs << " differ from the source, " << missing << " missing";
  if (skipped) out << ", " << skipped << " skipped (names the program never writes)";
  out << "\n";
  if (temporaries)
    out << Plural(temporaries, "temporary file", "temporary files")
        << " of an interrupted run lie in the folder; the next run removes them\n";
  // Skipped archives and leftover temporaries do not make the folder unsound.
  const bool sound = damaged == 0 && differs == 0 && missing == 0;
  out << (sound ? (compare ? "The archives are sound and agree with the source.\n" : "The archives are sound.\n")
                : "The folder has problems: see the lines above.\n");
  return sound ? kExitComplete : kExitVerifyFailed;
}

}  // namespace

// Entry point for --verify. A parse error prints the usage line and returns kExitSetupFailed. Any
// std::exception from the verification, including one rethrown from a worker thread, is reported
// and returns the same status.
int RunVerifyCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  VerifyArgs parsed;
  if (const std::string problem = ParseArgs(args, parsed); !problem.empty()) {
    err << "error: " << problem
        << "\nusage: vuzuz-archive-creator --verify OUTDIR [/m:MSDIR] [/s] [/f:DATE] [/t:DATE]\n";
    return kExitSetupFailed;
  }
  try {
    return Verify(parsed, out, err);
  } catch (const std::exception& e) {
    err << "Can't verify " << parsed.outDir << ": " << e.what() << "\n";
    return kExitSetupFailed;
  }
}

}  // namespace vz::app
