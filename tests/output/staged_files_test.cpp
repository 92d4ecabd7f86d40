#include "output/staged_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/file_error.h"
#include "output/output_file.h"
#include "support/temp_dir.h"

namespace chromaline {
namespace {

using test::ReadFileBytes;
using test::TempDir;

void WriteText(const std::filesystem::path& file, const std::string& text) {
  WriteWholeFile(file, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

std::string ReadText(const std::filesystem::path& file) {
  const std::vector<unsigned char> bytes = ReadFileBytes(file);
  return {bytes.begin(), bytes.end()};
}

TEST(StagedFilesTest, CommitReplacesAndCreatesTargetsAndLeavesNoTemporaryFolder) {
  TempDir dir;
  WriteText(dir / "a.mic", "old a");
  {
    StagedFiles staged(dir.path());
    const auto a = staged.Stage(dir / "a.mic");
    const auto b = staged.Stage(dir / "b.rcl");
    EXPECT_EQ(a.parent_path(), staged.folder());
    EXPECT_EQ(staged.folder().parent_path(), dir.path());
    WriteText(a, "new a");
    WriteText(b, "new b");
    EXPECT_EQ(ReadText(dir / "a.mic"), "old a");  // nothing replaced before the commit
    EXPECT_FALSE(std::filesystem::exists(dir / "b.rcl"));
    staged.Commit();
  }
  EXPECT_EQ(ReadText(dir / "a.mic"), "new a");
  EXPECT_EQ(ReadText(dir / "b.rcl"), "new b");
  EXPECT_EQ(test::EntryNames(dir.path()), (std::vector<std::string>{"a.mic", "b.rcl"}));
}

TEST(StagedFilesTest, AbandonedOrIncompleteSetsReplaceNothing) {
  TempDir dir;
  WriteText(dir / "a.mic", "old a");
  WriteText(dir / "b.rcl", "old b");
  {
    StagedFiles staged(dir.path());
    WriteText(staged.Stage(dir / "a.mic"), "new a");
  }  // abandoned without a commit
  {
    StagedFiles staged(dir.path());
    WriteText(staged.Stage(dir / "a.mic"), "new a");
    staged.Stage(dir / "b.rcl");  // never written
    try {
      staged.Commit();
      ADD_FAILURE() << "an incomplete set was committed";
    } catch (const FileError& error) {
      EXPECT_EQ(error.file(), dir / "b.rcl");
      EXPECT_EQ(error.problem(), "was not written");
    }
  }
  EXPECT_EQ(ReadText(dir / "a.mic"), "old a");
  EXPECT_EQ(ReadText(dir / "b.rcl"), "old b");
  EXPECT_EQ(test::EntryNames(dir.path()), (std::vector<std::string>{"a.mic", "b.rcl"}));
}

TEST(StagedFilesTest, RefusesAMissingFolderAndATargetStagedTwice) {
  TempDir dir;
  try {
    StagedFiles staged(dir / "missing");
    ADD_FAILURE() << "staged into a missing folder";
  } catch (const FileError& error) {
    EXPECT_EQ(error.file(), dir / "missing");
    EXPECT_NE(error.problem().find("cannot create a temporary folder"), std::string::npos);
  }
  StagedFiles staged(dir.path());
  staged.Stage(dir / "a.mic");
  EXPECT_THROW(staged.Stage(dir / "a.mic"), std::invalid_argument);
}

}  // namespace
}  // namespace chromaline
