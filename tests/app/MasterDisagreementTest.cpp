// A security that EMASTER lists and the run does not take is never silent:
// it is named in the run's notes, its log and --list, and it counts as left
// out (exit status 5) only when its own data file holds prices. Where MASTER
// and EMASTER name different securities for one data file, MASTER's is
// converted and the note names both.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/console/ConsoleProgram.h"
#include "app/console/InspectMetastock.h"
#include "app/run/Analysis.h"
#include "app/run/AnalysisSource.h"
#include "StagesFakes.h"
#include "support/ScratchDir.h"

namespace vz::app {
namespace {

namespace fs = std::filesystem;

class MasterDisagreement : public testing::Test {
protected:
  void SetUp() override {
    if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  }
  // The console program over a copy of bbfinance, its run log in the
  // scratch folder; the exit status.
  int RunBbfinance(const fs::path& msDir) {
    ConsoleProgramOptions options;
    options.err = &err_;
    options.out = &err_;
    options.services.readStored = [](platform::StoredValues&) { return false; };
    options.services.writeStored = [](const platform::StoredValues&) { return true; };
    options.services.defaultMsDir = [] { return std::string(); };
    fs::create_directories(scratch_.Path() / "out");
    return RunConsoleProgram({"/m:" + msDir.string(), "/o:" + (scratch_.Path() / "out").string(), "/f:20140101",
                              "/t:20140331", "/l:" + (scratch_.Path() / "runs.log").string()},
                             options);
  }
  std::string Listing(const fs::path& msDir) {
    std::ostringstream out, err;
    EXPECT_EQ(RunListCommand(msDir.string(), out, err), 0) << err.str();
    return out.str();
  }

  test::TScratchDir scratch_;
  std::ostringstream err_;
};

// bbfinance's EMASTER lists STS under F16, which MASTER does not list.
TEST_F(MasterDisagreement, EmasterOnlySecurityWithPricesIsLeftOut) {
  const fs::path ms = test::CopyCorpusDir("bbfinance", scratch_.Path() / "ms");
  fs::copy_file(ms / "F1.DAT", ms / "F16.DAT");  // now it holds prices
  EXPECT_EQ(RunBbfinance(ms), kExitLeftOut) << err_.str();
  const std::string named = "STS (F16): in EMASTER only, not in MASTER; F16.DAT holds ";
  const std::string notes = err_.str();
  EXPECT_NE(notes.find("Master file records left out: " + named), std::string::npos) << notes;
  const std::string log = test::ReadFileBytes(scratch_.Path() / "runs.log");
  EXPECT_NE(log.find(named), std::string::npos) << log;
  EXPECT_NE(log.find("exit status 5"), std::string::npos) << log;
  EXPECT_NE(Listing(ms).find("Left out: " + named), std::string::npos);
}

TEST_F(MasterDisagreement, EmasterOnlySecurityWithoutDataFileIsANoteOnly) {
  const fs::path ms = test::CopyCorpusDir("bbfinance", scratch_.Path() / "ms");
  ASSERT_FALSE(fs::exists(ms / "F16.DAT"));
  EXPECT_EQ(RunBbfinance(ms), kExitComplete) << err_.str();
  const std::string named = "STS (F16): in EMASTER only, not in MASTER; no F16.DAT";
  EXPECT_NE(err_.str().find("Master file records not taken, no prices left out: " + named), std::string::npos)
      << err_.str();
  EXPECT_NE(test::ReadFileBytes(scratch_.Path() / "runs.log").find(named), std::string::npos);
  EXPECT_NE(Listing(ms).find("Not taken: " + named), std::string::npos);
}

// m2pd's MASTER and EMASTER name different securities for F1: MASTER's is
// converted, EMASTER's named, nothing counted as left out for it.
TEST_F(MasterDisagreement, DifferentSymbolsForOneDataFileNameBoth) {
  const fs::path ms = test::CopyCorpusDir("m2pd", scratch_.Path() / "ms");
  std::string why;
  std::unique_ptr<IMsSource> source = OpenMsSourceToRead(ms.string(), why);
  ASSERT_TRUE(source) << why;
  TRunSettings settings;
  test::TRecordingStatus status;
  SecurityTables tables;
  RunNotes notes;
  FillSecurityTables(*source, settings, status, tables, notes);
  std::string taken;
  for (int q = 0; q < source->SecurityCount(); ++q)
    if (source->Security(q).fileNumber == 1) taken = source->Security(q).symbol;
  ASSERT_FALSE(taken.empty());
  const std::string prefix = "F1.DAT: MASTER lists " + taken + " (taken), EMASTER lists ";
  auto named = [&](const std::vector<std::string>& texts) {
    for (const std::string& text : texts)
      if (text.starts_with(prefix)) return true;
    return false;
  };
  EXPECT_TRUE(named(notes.notTaken)) << notes.Text();
  EXPECT_FALSE(named(notes.skippedRecords)) << notes.Text();
  EXPECT_NE(Listing(ms).find("Not taken: " + prefix), std::string::npos);
}

}  // namespace
}  // namespace vz::app
