// A generated directory split into a tree of MetaStock folders converts to
// the same archives, byte for byte, as one folder holding the securities in
// the tree's order: read as /m:TOP with subfolders, and as the folders
// listed one by one. The tree has names that byte order would sort another
// way, a space, Cyrillic names, a folder without MASTER above one with it,
// a link back up the tree, MASTER and XMASTER securities, daily and
// intraday ones, symbols shared across folders and selection lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "StagesFakes.h"
#include "app/run/Conversion.h"
#include "app/run/Export.h"
#include "metastock/MsDirectory.h"
#include "support/ScratchDir.h"
#include "tools/msgen/MsGen.h"
#include "tools/msgen/MsSample.h"
#include "app/run/PathText.h"
#include "app/verify/VerifyCommand.h"
#include "platform/FileSystem.h"

namespace vz::app {
namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;  // path in the output -> bytes

Files OutputFiles(const fs::path& out) {
  Files files;
  for (const auto& e : fs::recursive_directory_iterator(out))
    if (e.is_regular_file()) files[fs::relative(e.path(), out).generic_string()] = test::ReadFileBytes(e.path());
  return files;
}

fs::path U8(const char8_t* text) { return fs::path(std::u8string(text)); }

// The tree's MetaStock folders in the order a walk takes them. Byte order
// would put "Zeta" before "alpha beta" and "Яблоко" before "ёж".
std::vector<fs::path> TreeFolders() {
  return {fs::path(),           fs::path("A"),    fs::path("A") / "sub", fs::path("alpha beta"), fs::path("b"),
          fs::path("empty") / "deep", fs::path("Zeta"), U8(u8"ёж"),         U8(u8"Яблоко")};
}

// A copy of a security under a new file number, with other prices: if the
// wrong one of two securities sharing a symbol were converted, the
// archives would differ.
msgen::MsGenSecurity ShiftedCopy(const msgen::MsGenSecurity& s) {
  msgen::MsGenSecurity copy = s;
  for (msgen::MsGenBar& b : copy.bars) {
    b.open += 1;
    b.high += 1;
    b.low += 1;
    b.close += 1;
  }
  return copy;
}

// The status that keeps the run's log lines too.
class TLoggingStatus : public test::TRecordingStatus {
public:
  void LogLine(const std::string& text) override { logLines.push_back(text); }
  std::vector<std::string> logLines;
};

struct Tree {
  // Per folder of TreeFolders(), its securities in list order.
  std::vector<std::vector<msgen::MsGenSecurity>> folders;
};

// The sample's securities in the order its list gives them (MASTER ones,
// then XMASTER ones), dealt out to the folders in runs; the XMASTER ones go
// to the last folder, so that the tree's order is one folder's order.
// Two securities get a copy in a later folder under a lower file number of
// their own: the folder's place must decide, not the file number.
Tree SplitSample() {
  const msgen::MsGenDirectory sample = msgen::SampleDirectory();
  std::vector<msgen::MsGenSecurity> master, xmaster;
  for (const msgen::MsGenSecurity& s : sample.securities)
    (s.fileNumber > msgen::kMaxMasterFileNumber ? xmaster : master).push_back(s);
  Tree tree;
  const size_t n = TreeFolders().size();
  tree.folders.resize(n);
  const size_t perFolder = (master.size() + n - 2) / (n - 1);
  for (size_t i = 0; i < master.size(); ++i) tree.folders[std::min(i / perFolder, n - 2)].push_back(master[i]);
  // The last folder: one MASTER security and the XMASTER ones.
  tree.folders[n - 1].push_back(tree.folders[n - 2].back());
  tree.folders[n - 2].pop_back();
  // The originals: the first daily and the first intraday security.
  const msgen::MsGenSecurity* daily = nullptr;
  const msgen::MsGenSecurity* intraday = nullptr;
  for (size_t f = 0; f + 3 < n; ++f)
    for (size_t i = 0; i < tree.folders[f].size(); ++i) {
      const msgen::MsGenSecurity& s = tree.folders[f][i];
      const msgen::MsGenSecurity*& pick = s.period == 'D' ? daily : intraday;
      if (!pick) pick = &s;
    }
  EXPECT_TRUE(daily && intraday);
  const msgen::MsGenSecurity dailyCopy = ShiftedCopy(*daily), intradayCopy = ShiftedCopy(*intraday);
  tree.folders[n - 3].insert(tree.folders[n - 3].begin(), dailyCopy);
  tree.folders[n - 2].insert(tree.folders[n - 2].begin(), intradayCopy);
  for (const msgen::MsGenSecurity& s : xmaster) tree.folders[n - 1].push_back(s);
  return tree;
}

// Each folder numbers its MASTER securities from 1; the one folder numbers
// them all from 1 in the tree's order. XMASTER numbers stay.
void Renumber(std::vector<msgen::MsGenSecurity>& securities) {
  int next = 1;
  for (msgen::MsGenSecurity& s : securities)
    if (s.fileNumber <= msgen::kMaxMasterFileNumber) s.fileNumber = next++;
}

// The records of a selection list naming the securities, the last of them
// whose symbol no other folder has inactive. (A symbol that one folder's
// list leaves out and another's takes has no one-folder equivalent.)
std::string SelectionRecords(const std::vector<msgen::MsGenSecurity>& securities,
                             const std::map<std::string, int>& symbolCounts) {
  size_t inactive = securities.size();
  for (size_t i = 0; i < securities.size(); ++i)
    if (symbolCounts.at(securities[i].symbol) == 1) inactive = i;
  std::string text;
  for (size_t i = 0; i < securities.size(); ++i)
    text += "Symbol;" + securities[i].symbol + "\nActive;" + (i == inactive ? "False" : "True") + "\n\n";
  return text;
}

struct FolderTreeConversion : testing::Test {
  test::TFixedZone zone;
  test::TScratchDir dir;
  Tree tree = SplitSample();
  fs::path top = dir.Path() / "tree";
  fs::path one = dir.Path() / "one";

  // Writes the tree and the one folder; with `selection`, each folder's
  // IMASTER lists its own symbols (one inactive) except the first folder
  // after the top whose symbols no other folder has, which has none; the one
  // folder's lists them all in that order.
  void Write(bool selection) {
    std::vector<msgen::MsGenSecurity> all;
    std::map<std::string, int> symbolCounts;
    for (const auto& folder : tree.folders)
      for (const msgen::MsGenSecurity& s : folder) ++symbolCounts[s.symbol];
    const std::vector<fs::path> folders = TreeFolders();
    size_t unlisted = 0;
    for (size_t f = 1; f < folders.size() && unlisted == 0; ++f)
      if (std::all_of(tree.folders[f].begin(), tree.folders[f].end(),
                      [&](const msgen::MsGenSecurity& s) { return symbolCounts[s.symbol] == 1; }))
        unlisted = f;
    ASSERT_NE(unlisted, 0u);
    std::string oneSelection = "Selection\n";
    for (size_t f = 0; f < folders.size(); ++f) {
      msgen::MsGenDirectory d;
      d.securities = tree.folders[f];
      Renumber(d.securities);
      std::string error;
      ASSERT_TRUE(msgen::WriteMetastockDirectory(d, top / folders[f], &error)) << error;
      all.insert(all.end(), tree.folders[f].begin(), tree.folders[f].end());
      if (!selection || f == unlisted) continue;
      const std::string records = SelectionRecords(tree.folders[f], symbolCounts);
      test::WriteFileBytes(top / folders[f] / "IMASTER", "Selection\n" + records);
      oneSelection += records;
    }
    msgen::MsGenDirectory d;
    d.securities = all;
    Renumber(d.securities);
    std::string error;
    ASSERT_TRUE(msgen::WriteMetastockDirectory(d, one, &error)) << error;
    if (selection) test::WriteFileBytes(one / "IMASTER", oneSelection);
    // Not MetaStock folders, or not to be walked into.
    fs::create_directories(top / "empty" / "nothing here");
    // (Windows lets only some users make links: there the tree has none.)
    std::error_code ec;
    fs::create_directory_symlink(top, top / "b" / "up", ec);
  }

  // A folder as the settings hold it: UTF-8, ending with the separator.
  static std::string Folder(const fs::path& path) { return platform::Utf8FromPath(path) + kDirSeparator; }

  TRunSettings Settings(const std::string& name, bool selected) {
    TRunSettings s;
    s.from = test::DateValue(2026, 10, 1);
    s.to = test::DateValue(2026, 11, 30, 23, 59);
    s.selected = selected;
    s.autoClose = true;
    s.output = Folder(dir.Path() / name);
    fs::create_directories(dir.Path() / name);
    return s;
  }

  struct Result {
    bool analysed = false;
    Files files;
    std::string notes;
  };

  static Result Run(const TRunSettings& settings, TLoggingStatus& status) {
    ExportOptions options;
    options.stampTime = [] { return 1767225600u; };
    TConversion conversion(settings, status);
    conversion.SetExportOptions(options);
    Result result;
    result.analysed = conversion.AnalyseSecurities();
    if (result.analysed) {
      EXPECT_TRUE(conversion.CollectPriceData());
      EXPECT_TRUE(conversion.ExportArchives()) << conversion.Notes();
    }
    result.files = OutputFiles(platform::PathFromUtf8(settings.output));
    result.notes = conversion.Notes();
    return result;
  }

  void ExpectSameArchives(const Files& expected, const Files& got) {
    ASSERT_EQ(got.size(), expected.size());
    for (const auto& [path, bytes] : expected) {
      const auto it = got.find(path);
      ASSERT_NE(it, got.end()) << path;
      EXPECT_TRUE(it->second == bytes) << path;
    }
  }

  void ConvertsAsOneFolder(bool selected) {
    Write(selected);
    TLoggingStatus oneStatus;
    TRunSettings oneSettings = Settings("out-one", selected);
    oneSettings.msDir = Folder(one);
    const Result expected = Run(oneSettings, oneStatus);
    ASSERT_TRUE(expected.analysed);
    ASSERT_GT(expected.files.size(), 20u);
    // The shared symbols are noted, the copies left out.
    EXPECT_NE(expected.notes.find("Same symbol as a converted security"), std::string::npos) << expected.notes;

    {
      SCOPED_TRACE("/m:TOP /r");
      TRunSettings settings = Settings("out-tree", selected);
      settings.msDir = Folder(top);
      settings.subfolders = true;
      TLoggingStatus status;
      const Result got = Run(settings, status);
      ASSERT_TRUE(got.analysed);
      ExpectSameArchives(expected.files, got.files);
      // The log names each folder with its count, in the walk's order.
      std::vector<std::string> folderLines;
      for (const std::string& line : status.logLines)
        if (line.rfind("MetaStock folder ", 0) == 0) folderLines.push_back(line);
      ASSERT_EQ(folderLines.size(), TreeFolders().size());
      EXPECT_NE(folderLines[3].find("alpha beta"), std::string::npos) << folderLines[3];
      EXPECT_NE(folderLines[7].find(reinterpret_cast<const char*>(u8"ёж")), std::string::npos) << folderLines[7];
      // A left-out copy names its folder.
      EXPECT_NE(got.notes.find(" in " + Folder(top / "Zeta")), std::string::npos) << got.notes;
      // --verify (over the span the archives cover) reads the tree as the
      // run did; the top folder alone lacks most of the archives' securities.
      std::vector<std::string> verify = {settings.output, "/m:" + settings.msDir, "/r"};
      if (selected) verify.push_back("/s");
      std::ostringstream out, err;
      EXPECT_EQ(RunVerifyCommand(verify, out, err), 0) << out.str() << err.str();
      verify.erase(verify.begin() + 2);
      std::ostringstream topOut, topErr;
      EXPECT_EQ(RunVerifyCommand(verify, topOut, topErr), 6) << topOut.str() << topErr.str();
    }
    {
      SCOPED_TRACE("/m: repeated");
      TRunSettings settings = Settings("out-listed", selected);
      settings.msDir = Folder(top);
      for (const fs::path& f : TreeFolders())
        if (!f.empty()) settings.moreMsDirs.push_back(Folder(top / f));
      // A folder given twice counts once, at its first place.
      settings.moreMsDirs.push_back(Folder(top / "A"));
      TLoggingStatus status;
      const Result got = Run(settings, status);
      ASSERT_TRUE(got.analysed);
      ExpectSameArchives(expected.files, got.files);
    }
  }
};

TEST_F(FolderTreeConversion, ConvertsAsOneFolderHoldingItsSecuritiesInOrder) { ConvertsAsOneFolder(false); }

TEST_F(FolderTreeConversion, EachFolderSelectionListDecidesForItsOwnSecurities) { ConvertsAsOneFolder(true); }

// A folder of the tree that cannot be opened (its working files damaged
// while another program has it open) fails the run at the analysis, naming
// the folder, before any archive is written: the output stays as it was.
TEST_F(FolderTreeConversion, AFolderThatCannotBeOpenedFailsTheRunWithTheOutputUnchanged) {
  Write(false);
  const fs::path broken = top / "Zeta";
  MsDirectory* other = MsOpenDirectory(Folder(broken), 100, "Other program", "other");
  ASSERT_NE(other, nullptr) << MsLastError();
  test::WriteFileBytes(broken / "~MSFL.SEC", "damaged");
  if (test::ReadFileBytes(broken / "~MSFL.SEC") != "damaged") {
    MsCloseDirectory(other);
    GTEST_SKIP() << "the working file cannot be damaged while it is open here";
  }

  TRunSettings settings = Settings("out", false);
  test::WriteFileBytes(dir.Path() / "out" / "d2610.omz", "the archive of an earlier run");
  const Files before = OutputFiles(dir.Path() / "out");
  settings.msDir = Folder(top);
  settings.subfolders = true;
  TLoggingStatus status;
  const Result got = Run(settings, status);
  EXPECT_FALSE(got.analysed);
  EXPECT_TRUE(got.files == before);
  std::string said;
  for (const std::string& line : status.details) said += line + "\n";
  for (const std::string& line : status.logLines) said += line + "\n";
  EXPECT_NE(said.find(Folder(broken)), std::string::npos) << said;
  // The folders opened before it were closed again: their working files
  // are gone (the run was their last closer).
  EXPECT_FALSE(fs::exists(top / "~MSFL.USR"));
  MsCloseDirectory(other);
}

}  // namespace
}  // namespace vz::app
