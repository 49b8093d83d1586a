// The walk through a tree of MetaStock folders: which folders, in which
// order, links not followed, repeats taken once; and the order of sibling
// names without regard to case.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/run/FolderNameOrder.h"
#include "app/run/MsFolderList.h"
#include "app/run/MsFolderTree.h"
#include "app/run/PathText.h"
#include "platform/FileSystem.h"
#include "support/ScratchDir.h"

namespace vz::app {
namespace {

namespace fs = std::filesystem;

std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

TEST(FolderNameOrder, UpperCasesEachCharacterThenComparesCodePoints) {
  struct Case {
    std::string a, b;
    bool less;
  };
  const Case cases[] = {
      {"alpha", "Beta", true},            // byte order says otherwise
      {"Zeta", "alpha beta", false},      //
      {"a", "A", false},                  // equal ignoring case: by the original characters
      {"A", "a", true},                   //
      {"ab", "AB c", true},               // a prefix first
      {"Z", "_", true},                   // upper-case letters before "_" (0x5F)...
      {"z", "_", true},                   // ...and so lower-case ones too
      {U8(u8"ёж"), U8(u8"Яблоко"), true},  // Cyrillic: Ё (U+0401) before Я (U+042F)
      {U8(u8"яма"), U8(u8"Ель"), false},  //
      {U8(u8"été"), "Ezra", false},       // É (U+00C9) after every ASCII letter
      {U8(u8"ÿ"), U8(u8"Ÿ"), true},       // U+00FF upper-cases to U+0178: by the originals
      {U8(u8"σ"), U8(u8"Τ"), true},       // Greek
      {"\xff", "a", false},               // a byte that is no UTF-8 still orders
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FolderNameLess(c.a, c.b), c.less) << c.a << " < " << c.b;
    if (c.a != c.b) {
      EXPECT_EQ(FolderNameLess(c.b, c.a), !c.less) << c.b << " < " << c.a;
    }
  }
  EXPECT_EQ(SimpleUpper(U'ß'), U'ß');  // no single upper-case letter
  EXPECT_EQ(SimpleUpper(U'ı'), U'I');
  EXPECT_EQ(SimpleUpper(U'ł'), U'Ł');
  EXPECT_EQ(SimpleUpper(U'ς'), U'Σ');
  EXPECT_EQ(SimpleUpper(U'ѓ'), U'Ѓ');
  EXPECT_EQ(SimpleUpper(U'ґ'), U'Ґ');
  EXPECT_EQ(SimpleUpper(U'ӂ'), U'Ӂ');
}

class MsFolderTree : public testing::Test {
protected:
  test::TScratchDir dir;

  // A folder, with a MASTER file (any spelling) when `master` is set.
  std::string Make(const fs::path& relative, const char* master = nullptr) {
    fs::create_directories(dir.Path() / relative);
    if (master) test::WriteFileBytes(dir.Path() / relative / master, "");
    return Folder(relative);
  }
  // A folder as the settings hold it: UTF-8, ending with the separator.
  std::string Folder(const fs::path& relative) const {
    return platform::Utf8FromPath(relative.empty() ? dir.Path() : dir.Path() / relative) + kDirSeparator;
  }
  // A link to a folder; false where the system lets this user make none
  // (Windows without the privilege).
  bool Link(const fs::path& target, const fs::path& link) {
    std::error_code ec;
    fs::create_directory_symlink(dir.Path() / target, dir.Path() / link, ec);
    return !ec;
  }
};

TEST_F(MsFolderTree, TakesEachFolderBeforeItsSubfoldersAndSiblingsByNameIgnoringCase) {
  Make("top", "MASTER");
  Make(fs::path("top") / "b", "master");
  Make(fs::path("top") / "A" / "z", "Master");
  Make(fs::path("top") / "A" / "Y", "MASTER");
  Make(fs::path("top") / "Zeta", "MASTER");
  Make(fs::path("top") / "alpha beta", "MASTER");
  Make(fs::path("top") / "empty" / "deep", "MASTER");  // "empty" holds none itself
  Make(fs::path("top") / "empty" / "none");
  Make(fs::path("top") / fs::path(std::u8string(u8"Яблоко")), "MASTER");
  Make(fs::path("top") / fs::path(std::u8string(u8"ёж")), "MASTER");
  Make(fs::path("top") / "notes");
  test::WriteFileBytes(dir.Path() / "top" / "notes" / "MASTER.txt", "");  // not a MASTER file
  fs::create_directories(dir.Path() / "top" / "dirmaster" / "MASTER");      // a folder named MASTER
  // A link back up the tree and one out of it: neither is followed.
  Link("top", fs::path("top") / "b" / "up");
  Make("outside", "MASTER");
  Link("outside", fs::path("top") / "0link");

  const MsFolderSearch search = FindMsFolders({Folder("top")}, true);
  ASSERT_EQ(search.problem, "");
  const std::vector<std::string> expected = {
      Folder("top"),
      Folder(fs::path("top") / "A" / "Y"),
      Folder(fs::path("top") / "A" / "z"),
      Folder(fs::path("top") / "alpha beta"),
      Folder(fs::path("top") / "b"),
      Folder(fs::path("top") / "empty" / "deep"),
      Folder(fs::path("top") / "Zeta"),
      Folder("top") + U8(u8"ёж") + kDirSeparator,
      Folder("top") + U8(u8"Яблоко") + kDirSeparator,
  };
  EXPECT_EQ(search.folders, expected);

  // The check stops at the first.
  EXPECT_EQ(CheckMsFolders({Folder("top")}, true).folders, std::vector<std::string>{Folder("top")});
  // Without subfolders the listed folder alone.
  EXPECT_EQ(FindMsFolders({Folder("top")}, false).folders, std::vector<std::string>{Folder("top")});
}

TEST_F(MsFolderTree, AFolderReachedTwiceIsTakenOnceAtItsFirstPlace) {
  const std::string top = Make("top", "MASTER");
  const std::string a = Make(fs::path("top") / "a", "MASTER");
  const std::string b = Make(fs::path("top") / "b", "MASTER");
  const std::string other = Make("other", "MASTER");
  // Listed after its tree, listed twice, spelled with "..".
  const std::string spelled = Folder(fs::path("other") / ".." / "top" / "b");
  EXPECT_EQ(FindMsFolders({b, top, other, spelled, other}, true).folders, (std::vector<std::string>{b, top, a, other}));
  EXPECT_EQ(FindMsFolders({other, b, other, spelled}, false).folders, (std::vector<std::string>{other, b}));
  // Through a link: the folder it leads to.
  if (!Link("top", "alias")) GTEST_SKIP() << "no links here";
  EXPECT_EQ(FindMsFolders({b, top, Folder("alias")}, true).folders, (std::vector<std::string>{b, top, a}));
  EXPECT_EQ(FindMsFolders({top, Folder("alias")}, false).folders, (std::vector<std::string>{top}));
}

TEST_F(MsFolderTree, FailsNamingTheListedFolderThatIsMissingOrHoldsNoMetaStockFolder) {
  const std::string top = Make("top", "MASTER");
  const std::string bare = Make(fs::path("bare") / "sub");
  test::WriteFileBytes(dir.Path() / "file", "");
  struct Case {
    std::vector<std::string> listed;
    bool subfolders;
    std::string problem;
    bool missing;
  };
  const Case cases[] = {
      {{top, Folder("gone")}, false, Folder("gone") + ": no such folder", true},
      {{top, Folder("gone")}, true, Folder("gone") + ": no such folder", true},
      {{Folder("file")}, true, Folder("file") + ": not a folder", false},
      {{top, Folder("bare")}, true, Folder("bare") + ": no folder in it holds a MASTER file", false},
  };
  for (const Case& c : cases) {
    const MsFolderSearch search = FindMsFolders(c.listed, c.subfolders);
    EXPECT_EQ(search.problem, c.problem);
    EXPECT_EQ(search.missing, c.missing) << c.problem;
    // The check that stops at each tree's first MetaStock folder agrees.
    EXPECT_EQ(CheckMsFolders(c.listed, c.subfolders).problem, c.problem);
  }
}

TEST(MsFolderList, FieldTextSplitsAtSemicolonsAndJoinsBack) {
  EXPECT_EQ(SplitFolderList(" C:\\Ms\\A\\ ;;C:\\Ms\\B;  ;"), (std::vector<std::string>{"C:\\Ms\\A\\", "C:\\Ms\\B"}));
  EXPECT_EQ(SplitFolderList(""), std::vector<std::string>{});
  EXPECT_EQ(JoinFolderList({"a\\", "", "b\\"}), "a\\;b\\");
  TRunSettings run;
  SetListedMsDirs(run, {"a\\", "b\\", "c\\"});
  EXPECT_EQ(run.msDir, "a\\");
  EXPECT_EQ(run.moreMsDirs, (std::vector<std::string>{"b\\", "c\\"}));
  EXPECT_EQ(ListedMsDirs(run), (std::vector<std::string>{"a\\", "b\\", "c\\"}));
  SetListedMsDirs(run, {});
  EXPECT_EQ(ListedMsDirs(run), std::vector<std::string>{""});
}

}  // namespace
}  // namespace vz::app
