// A run over a tree of MetaStock folders against a run over one folder
// holding the same securities, and the cost of finding the folders of a
// large tree.
//
//   bench_folder_tree [--small] [daily-per-folder]
// The tree: 26 folders A..Z below a top folder without MASTER, each with
// `daily-per-folder` daily securities (default 60, 20 with --small) over
// five years and one intraday security of 1-minute bars over two months. The one folder holds
// all of them in the tree's order, those beyond file number 255 in XMASTER.
// Both are converted (analysis, collection, export) over the same range,
// alternately, five times each; the figure is the median of the five
// tree / one-folder ratios (a busy machine moves single runs by tens of
// percent); the archives must be identical. Opening and
// closing a MetaStock folder writes and syncs its files, a cost per folder
// that the tree pays 26 times: the figure holds for runs of some seconds. Then a tree
// of 10,000 folders (100 x 100, MASTER in 26 of them) is walked, best of 3.
// Prints its figures last:
//   tree_conversion_vs_one_folder        26-folder run / one-folder run, median (target <= 1.10)
//   one_folder_conversion_seconds        the one-folder run, median
//   walk_10000_folders_seconds           finding the MetaStock folders of the large tree
//   walk_10000_folders_share_of_run      that time / the 26-folder run
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/run/Conversion.h"
#include "app/run/Export.h"
#include "app/run/MsFolderTree.h"
#include "tools/msgen/MsGen.h"
#include "vuzuz/Dates.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class TQuietStatus : public vz::app::IRunStatus {
public:
  void SetStatus(const std::string&) override {}
  void SetStatusDetail(const std::string&) override {}
  void ShowMessage(const std::string& text) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
  bool StopRequested() const override { return false; }
};

int32_t DateNumber(double day) {
  const vz::DateTimeParts p = vz::DecodeDateTime(day);
  return p.year * 10000 + p.month * 100 + p.day;
}

double Date(int year, int month, int day) {
  double value = 0;
  vz::TryEncodeDate(year, month, day, value);
  return value;
}

bool Weekday(double day) {
  const int dow = (static_cast<int>(day) + 5) % 7;  // 0 Monday
  return dow < 5;
}

vz::msgen::MsGenSecurity Daily(int n, double first, double last) {
  vz::msgen::MsGenSecurity s;
  s.symbol = "D" + std::to_string(n);
  s.name = "Daily " + std::to_string(n);
  s.period = 'D';
  s.fieldMask = vz::msgen::kMaskDohlcv;
  float price = 10.0f + static_cast<float>(n % 50);
  for (double day = first; day <= last; ++day) {
    if (!Weekday(day)) continue;
    price += static_cast<float>((static_cast<int>(day) * 7 + n) % 11 - 5) / 100;
    vz::msgen::MsGenBar b;
    b.date = DateNumber(day);
    b.open = price;
    b.high = price + 0.5f;
    b.low = price - 0.5f;
    b.close = price + 0.25f;
    b.volume = static_cast<float>(1000 + n);
    s.bars.push_back(b);
  }
  return s;
}

vz::msgen::MsGenSecurity Intraday(int n, double first, double last) {
  vz::msgen::MsGenSecurity s;
  s.symbol = "I" + std::to_string(n);
  s.name = "M1_Intraday " + std::to_string(n);
  s.period = 'I';
  s.interval = 1;
  s.fieldMask = vz::msgen::kMaskDtohlcv;
  float price = 50.0f + static_cast<float>(n);
  for (double day = first; day <= last; ++day) {
    if (!Weekday(day)) continue;
    for (int minute = 9 * 60 + 30; minute < 16 * 60; ++minute) {
      price += static_cast<float>((minute * 3 + n) % 7 - 3) / 100;
      vz::msgen::MsGenBar b;
      b.date = DateNumber(day);
      b.time = minute / 60 * 10000 + minute % 60 * 100;
      b.open = price;
      b.high = price + 0.1f;
      b.low = price - 0.1f;
      b.close = price + 0.05f;
      b.volume = 100;
      s.bars.push_back(b);
    }
  }
  return s;
}

bool Write(const vz::msgen::MsGenDirectory& d, const fs::path& dir) {
  std::string error;
  if (vz::msgen::WriteMetastockDirectory(d, dir, &error)) return true;
  std::fprintf(stderr, "cannot write %s: %s\n", dir.string().c_str(), error.c_str());
  return false;
}

// The run's seconds; the archives' bytes by path in `files`.
double Convert(const vz::app::TRunSettings& settings, std::map<std::string, std::string>* files) {
  fs::remove_all(settings.output);
  fs::create_directories(settings.output);
  TQuietStatus status;
  vz::app::ExportOptions options;
  options.stampTime = [] { return 1767225600u; };
  const auto start = Clock::now();
  {
    vz::app::TConversion conversion(settings, status);
    conversion.SetExportOptions(options);
    const bool analysed = conversion.AnalyseSecurities();
    const auto afterAnalysis = Clock::now();
    const bool collected = analysed && conversion.CollectPriceData();
    const auto afterCollection = Clock::now();
    if (!collected || !conversion.ExportArchives()) {
      std::fprintf(stderr, "conversion failed\n");
      std::exit(1);
    }
    std::fprintf(stderr, "  %s: analysis %.3f s, collection %.3f s, export %.3f s\n", settings.msDir.c_str(),
                 std::chrono::duration<double>(afterAnalysis - start).count(),
                 std::chrono::duration<double>(afterCollection - afterAnalysis).count(),
                 std::chrono::duration<double>(Clock::now() - afterCollection).count());
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (files) {
    files->clear();
    for (const auto& e : fs::recursive_directory_iterator(settings.output)) {
      if (!e.is_regular_file()) continue;
      std::FILE* f = std::fopen(e.path().c_str(), "rb");
      std::string bytes;
      char buffer[65536];
      size_t n = 0;
      while (f && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
      if (f) std::fclose(f);
      (*files)[fs::relative(e.path(), settings.output).generic_string()] = bytes;
    }
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  int perFolder = 60;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--small") perFolder = 20;
    else if (std::atoi(argv[i]) > 0) perFolder = std::atoi(argv[i]);
  }
  const fs::path base = fs::temp_directory_path() / ("bench-folder-tree-" + std::to_string(Clock::now().time_since_epoch().count()));
  fs::remove_all(base);
  const double first = Date(2021, 1, 1), last = Date(2025, 12, 31);
  const double intradayFirst = Date(2025, 11, 1);

  // The tree and the one folder, the same securities in the same order.
  vz::msgen::MsGenDirectory one;
  int next = 1;
  for (int f = 0; f < 26; ++f) {
    vz::msgen::MsGenDirectory folder;
    for (int i = 0; i < perFolder + 1; ++i) {
      const int n = f * (perFolder + 1) + i;
      vz::msgen::MsGenSecurity s = i < perFolder ? Daily(n, first, last) : Intraday(n, intradayFirst, last);
      s.fileNumber = i + 1;
      folder.securities.push_back(s);
      // Beyond MASTER's 255, the one folder lists them in XMASTER.
      s.fileNumber = next <= vz::msgen::kMaxMasterFileNumber ? next : 1000 + next;
      ++next;
      one.securities.push_back(s);
    }
    if (!Write(folder, base / "tree" / std::string(1, static_cast<char>('A' + f)))) return 1;
  }
  // In the one folder XMASTER securities come after all MASTER ones, as
  // in the tree when the MASTER ones are the first 255.
  if (!Write(one, base / "one")) return 1;

  vz::app::TRunSettings settings;
  settings.from = Date(2025, 7, 1);
  settings.to = Date(2025, 12, 31) + 0.999;
  settings.autoClose = true;
  vz::app::TRunSettings oneSettings = settings, treeSettings = settings;
  oneSettings.msDir = (base / "one").string() + "/";
  oneSettings.output = (base / "out-one").string() + "/";
  treeSettings.msDir = (base / "tree").string() + "/";
  treeSettings.subfolders = true;
  treeSettings.output = (base / "out-tree").string() + "/";

  std::map<std::string, std::string> oneFiles, treeFiles;
  std::vector<double> ratios, ones, trees;
  for (int round = 0; round < 5; ++round) {
    ones.push_back(Convert(oneSettings, round == 0 ? &oneFiles : nullptr));
    trees.push_back(Convert(treeSettings, round == 0 ? &treeFiles : nullptr));
    ratios.push_back(trees.back() / ones.back());
  }
  auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  if (oneFiles != treeFiles || oneFiles.empty()) {
    std::fprintf(stderr, "the tree's archives differ from the one folder's (%zu and %zu files)\n", treeFiles.size(),
                 oneFiles.size());
    return 1;
  }

  // 10,000 folders, MASTER in 26 of them.
  const fs::path big = base / "big";
  for (int i = 0; i < 100; ++i) {
    for (int j = 0; j < 100; ++j) {
      const fs::path folder = big / ("F" + std::to_string(i)) / ("S" + std::to_string(j));
      fs::create_directories(folder);
      if (j == 0 && i < 26) std::fclose(std::fopen((folder / "MASTER").c_str(), "wb"));
    }
  }
  double bestWalk = 1e9;
  size_t found = 0, listed = 0;
  for (int round = 0; round < 3; ++round) {
    const auto start = Clock::now();
    const vz::app::MsFolderSearch search = vz::app::FindMsFolders({big.string() + "/"}, true);
    bestWalk = std::min(bestWalk, std::chrono::duration<double>(Clock::now() - start).count());
    found = search.folders.size();
    listed = search.listed;
  }
  fs::remove_all(base);
  std::fprintf(stderr, "%zu archives; walk listed %zu folders, found %zu\n", oneFiles.size(), listed, found);
  std::printf("tree_conversion_vs_one_folder %.3f\n", median(ratios));
  std::printf("one_folder_conversion_seconds %.3f\n", median(ones));
  std::printf("walk_10000_folders_seconds %.4f\n", bestWalk);
  std::printf("walk_10000_folders_share_of_run %.4f\n", bestWalk / median(trees));
  return 0;
}
