#include "app/record/ImportState.h"

#include <algorithm>
#include <cmath>

#include "app/run/DayText.h"
#include "vuzuz/Dates.h"

namespace vz::app {

namespace {

#ifdef _WIN32
constexpr char kLineEnd[] = "\r\n";  // older Notepad shows bare LF as one line
#else
constexpr char kLineEnd[] = "\n";
#endif
constexpr char kHeader[] =
    "# Vuzuz archive creator: the days whose archives GlobalServer has not received yet.\n"
    "# One range a line: FIRST to LAST [daily|intraday] (run of WHEN): WHY; without\n"
    "# a kind, both kinds. A run whose Smart import brings those days to GlobalServer\n"
    "# removes them, and a run without /f: starts at the first of them. Deleting\n"
    "# this file forgets them all.\n";
constexpr char kDamagedMark[] = "# could not be read:";
constexpr char kDailyWord[] = "daily";
constexpr char kIntradayWord[] = "intraday";
constexpr char kRunOf[] = " (run of ";
constexpr char kRunEnd[] = "):";
constexpr size_t kDateLength = 10;       // YYYY-MM-DD
constexpr size_t kKeptLineLength = 200;  // of a damaged line
// Days outside these years are no trading days a run could bring.
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2199;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "YYYY-MM-DD" at `at` as a day; false for anything else, a day the
// calendar does not have and years far from any data included.
bool ReadDate(std::string_view text, size_t at, double& day) {
  if (at > text.size() || text.size() - at < kDateLength) return false;
  const std::string_view date = text.substr(at, kDateLength);
  for (size_t i = 0; i < kDateLength; ++i)
    if (i == 4 || i == 7 ? date[i] != '-' : !IsDigit(date[i])) return false;
  auto number = [&](size_t from, size_t count) {
    int value = 0;
    for (size_t i = from; i < from + count; ++i) value = value * 10 + (date[i] - '0');
    return value;
  };
  const int year = number(0, 4);
  return year >= kFirstYear && year <= kLastYear && TryEncodeDate(year, number(5, 2), number(8, 2), day);
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A text as it may be kept and shown: control characters made blanks, a
// long one cut at a character boundary (so that it is not cut again when
// read back).
std::string Printable(std::string_view line) {
  constexpr std::string_view kCut = "...";
  std::string out(line);
  if (out.size() > kKeptLineLength) {
    out.resize(kKeptLineLength - kCut.size());
    while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
    if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
    out += kCut;
  }
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

bool IsSeparator(char c) { return c == ' ' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// Blanks, colons and what Printable makes blanks, at the start.
std::string_view SkipSeparators(std::string_view text) {
  while (!text.empty() && IsSeparator(text.front())) text.remove_prefix(1);
  return text;
}

// A field of a range line: without the separators before it, printable,
// without blanks after it. Reading a field it gave gives it again.
std::string Field(std::string_view text) {
  std::string out = Printable(SkipSeparators(text));
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

// The kind word at the start of `text` ("daily" or "intraday", followed by
// nothing, a separator or the run's part); kNoKind for none.
unsigned KindAt(std::string_view text, size_t& length) {
  for (const auto& [word, kinds] : {std::pair{std::string_view(kDailyWord), kDailyKind},
                                    std::pair{std::string_view(kIntradayWord), kIntradayKind}}) {
    if (!text.starts_with(word)) continue;
    if (text.size() > word.size() && !IsSeparator(text[word.size()]) && text[word.size()] != '(') continue;
    length = word.size();
    return kinds;
  }
  return kNoKind;
}

bool ReadRange(std::string_view line, NotImportedRange& range) {
  constexpr std::string_view kTo = " to ";
  double first = 0, last = 0;
  if (!ReadDate(line, 0, first) || line.substr(kDateLength, kTo.size()) != kTo ||
      !ReadDate(line, kDateLength + kTo.size(), last))
    return false;
  range.first = std::min(first, last);
  range.last = std::max(first, last);
  // Split before anything is cut, so that each field is cut alone and reads
  // back as it was written.
  std::string_view rest = SkipSeparators(line.substr(2 * kDateLength + kTo.size()));
  size_t kindLength = 0;
  if (const unsigned kinds = KindAt(rest, kindLength); kinds != kNoKind) {
    range.kinds = kinds;
    rest = SkipSeparators(rest.substr(kindLength));
  }
  constexpr std::string_view kRunStart = kRunOf + 1;  // without its blank
  const size_t runEnd = rest.find(kRunEnd);
  if (rest.starts_with(kRunStart) && runEnd != std::string_view::npos) {
    range.run = Printable(rest.substr(kRunStart.size(), runEnd - kRunStart.size()));
    range.why = Field(rest.substr(runEnd + std::string_view(kRunEnd).size()));
  } else {
    range.why = Field(rest);
  }
  return true;
}

// A damaged line as it is kept: printable, without blanks at its end (the
// file's lines are read trimmed).
std::string Kept(std::string_view line) {
  std::string out = Printable(line);
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

bool SameRun(const NotImportedRange& a, const NotImportedRange& b) {
  return a.run == b.run && a.why == b.why && a.kinds == b.kinds;
}

// Merges the ranges of one run and reason that overlap or touch, then
// sorts all by day. Ranges of different runs stay apart, each with its own
// reason, even where they overlap: removing days trims them all alike.
void Normalise(std::vector<NotImportedRange>& ranges) {
  std::stable_sort(ranges.begin(), ranges.end(), [](const NotImportedRange& a, const NotImportedRange& b) {
    if (a.run != b.run) return a.run < b.run;
    if (a.why != b.why) return a.why < b.why;
    if (a.kinds != b.kinds) return a.kinds < b.kinds;
    return a.first < b.first;
  });
  std::vector<NotImportedRange> merged;
  for (NotImportedRange& range : ranges) {
    if (!merged.empty() && SameRun(merged.back(), range) && range.first <= merged.back().last + 1)
      merged.back().last = std::max(merged.back().last, range.last);
    else
      merged.push_back(std::move(range));
  }
  std::stable_sort(merged.begin(), merged.end(), [](const NotImportedRange& a, const NotImportedRange& b) {
    if (a.first != b.first) return a.first < b.first;
    return a.last != b.last ? a.last < b.last : a.kinds < b.kinds;
  });
  ranges = std::move(merged);
}

}  // namespace

ImportState ParseImportState(std::string_view text) {
  ImportState state;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trimmed(line);
    if (line.starts_with(kDamagedMark)) {
      // Kept by an earlier write: named again, so that a person learns of
      // it until the line is mended or removed.
      line.remove_prefix(std::string_view(kDamagedMark).size());
      if (line.starts_with(' ')) line.remove_prefix(1);
      state.damaged.push_back(Kept(line));
      continue;
    }
    if (line.empty() || line.front() == '#') continue;
    NotImportedRange range;
    if (ReadRange(line, range)) {
      state.ranges.push_back(std::move(range));
      continue;
    }
    // Its dates are not taken: a date mistyped years back would have the
    // next run convert, and delete in GlobalServer, all the years between.
    state.damaged.push_back(Kept(line));
  }
  Normalise(state.ranges);
  return state;
}

std::string FormatImportState(const ImportState& state) {
  std::string text;
  auto line = [&](const std::string& content) { text += content + kLineEnd; };
  std::string_view header = kHeader;
  while (!header.empty()) {
    const size_t end = header.find('\n');
    line(std::string(header.substr(0, end)));
    header.remove_prefix(end + 1);
  }
  for (const NotImportedRange& range : state.ranges) {
    std::string entry = IsoDayText(range.first) + " to " + IsoDayText(range.last);
    if (range.kinds != kBothKinds) entry += " " + KindsWord(range.kinds);
    // A reason that starts like the run's part, or like a kind, would be
    // read as one.
    size_t kindLength = 0;
    if (!range.run.empty() || range.why.starts_with(kRunOf + 1) ||
        (range.kinds == kBothKinds && KindAt(range.why, kindLength) != kNoKind))
      entry += kRunOf + range.run + kRunEnd;
    if (!range.why.empty()) entry += " " + range.why;
    line(entry);
  }
  for (const std::string& damaged : state.damaged) line(std::string(kDamagedMark) + " " + damaged);
  return text;
}

void AddNotImported(ImportState& state, NotImportedRange range) {
  range.first = std::floor(range.first);
  range.last = std::floor(range.last);
  range.kinds &= kBothKinds;
  if (range.last < range.first || range.kinds == kNoKind) return;
  state.ranges.push_back(std::move(range));
  Normalise(state.ranges);
}

void RemoveImported(ImportState& state, double first, double last, unsigned kinds) {
  first = std::floor(first);
  last = std::floor(last);
  if (last < first) return;
  std::vector<NotImportedRange> kept;
  for (const NotImportedRange& range : state.ranges) {
    if (range.last < first || range.first > last || (range.kinds & kinds) == 0) {
      kept.push_back(range);
      continue;
    }
    if (const unsigned left = range.kinds & ~kinds; left != kNoKind) {
      NotImportedRange inside = range;
      inside.first = std::max(range.first, first);
      inside.last = std::min(range.last, last);
      inside.kinds = left;
      kept.push_back(inside);
    }
    if (range.first < first) {
      NotImportedRange before = range;
      before.last = first - 1;
      kept.push_back(before);
    }
    if (range.last > last) {
      NotImportedRange after = range;
      after.first = last + 1;
      kept.push_back(after);
    }
  }
  state.ranges = std::move(kept);
  Normalise(state.ranges);
}

bool FirstRecordedDay(const ImportState& state, double notBefore, double& day) {
  bool any = false;
  for (const NotImportedRange& range : state.ranges) {
    if (range.last < notBefore) continue;
    const double first = std::max(range.first, std::floor(notBefore));
    day = any ? std::min(day, first) : first;
    any = true;
  }
  return any;
}

std::string KindsWord(unsigned kinds) {
  switch (kinds & kBothKinds) {
    case kDailyKind: return kDailyWord;
    case kIntradayKind: return kIntradayWord;
    default: return {};
  }
}

void SetReason(ImportState& state, const std::string& run, const std::string& why) {
  for (NotImportedRange& range : state.ranges)
    if (range.run == run) range.why = why;
  Normalise(state.ranges);
}

std::string DescribeNotImported(const NotImportedRange& range) {
  std::string text = "from " + IsoDayText(range.first) + " to " + IsoDayText(range.last);
  std::string about = range.kinds == kBothKinds ? std::string() : KindsWord(range.kinds) + " data only";
  if (!range.run.empty()) about += (about.empty() ? "" : ", ") + std::string("run of ") + range.run;
  if (!range.why.empty()) about += (about.empty() ? "" : ", ") + range.why;
  return about.empty() ? text : text + " (" + about + ")";
}

}  // namespace vz::app
