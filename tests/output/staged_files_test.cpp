#include "output/staged_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/file_error.h"
#include "output/folder_lock.h"
#include "output/output_file.h"
#include "support/temp_dir.h"

namespace chromaline {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;

void WriteText(const fs::path& file, const std::string& text) {
  WriteWholeFile(file, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

std::string ReadText(const fs::path& file) {
  const std::vector<unsigned char> bytes = ReadFileBytes(file);
  return {bytes.begin(), bytes.end()};
}

void StageText(StagedFiles& staged, const fs::path& target, const std::string& text) {
  staged.Write(target, [&](const fs::path& temp) { WriteText(temp, text); });
}

TEST(StagedFilesTest, CommitReplacesAndCreatesTargetsAndLeavesNoTemporary) {
  TempDir dir;
  WriteText(dir / "a.mic", "old a");
  {
    StagedFiles staged;
    const fs::path a = staged.Stage(dir / "a.mic");
    EXPECT_EQ(a.parent_path(), dir.path());  // beside its target, on its file system
    EXPECT_EQ(a.filename().string().rfind(".chromaline-part-a.mic-", 0), 0u) << a;
    StageText(staged, dir / "a.mic", "new a");
    StageText(staged, dir / "b.rcl", "new b");
    EXPECT_EQ(ReadText(dir / "a.mic"), "old a");  // nothing replaced before the commit
    EXPECT_FALSE(fs::exists(dir / "b.rcl"));
    staged.Commit();
  }
  EXPECT_EQ(ReadText(dir / "a.mic"), "new a");
  EXPECT_EQ(ReadText(dir / "b.rcl"), "new b");
  EXPECT_EQ(test::EntryNames(dir.path()), (std::vector<std::string>{"a.mic", "b.rcl"}));
}

TEST(StagedFilesTest, AbandonedOrIncompleteSetsReplaceNothingAndLeaveNoTemporary) {
  TempDir dir;
  WriteText(dir / "a.mic", "old a");
  WriteText(dir / "b.rcl", "old b");
  {
    StagedFiles staged;
    StageText(staged, dir / "a.mic", "new a");
  }  // abandoned without a commit
  {
    StagedFiles staged;
    StageText(staged, dir / "a.mic", "new a");
    staged.Stage(dir / "b.rcl");  // never written
    try {
      staged.Commit();
      ADD_FAILURE() << "an incomplete set was committed";
    } catch (const FileError& error) {
      EXPECT_EQ(error.file(), dir / "b.rcl");
      EXPECT_EQ(error.problem(), "was not written");
    }
  }
  {
    StagedFiles staged;
    StageText(staged, dir / "a.mic", "new a");
    // A failed write is told with the target's name, not the temporary's.
    try {
      staged.Write(dir / "b.rcl", [](const fs::path& temp) { throw FileError(temp, "disk full"); });
      ADD_FAILURE() << "the failure was lost";
    } catch (const FileError& error) {
      EXPECT_EQ(error.file(), dir / "b.rcl");
      EXPECT_EQ(error.problem(), "disk full");
    }
  }
  EXPECT_EQ(ReadText(dir / "a.mic"), "old a");
  EXPECT_EQ(ReadText(dir / "b.rcl"), "old b");
  EXPECT_EQ(test::EntryNames(dir.path()), (std::vector<std::string>{"a.mic", "b.rcl"}));
}

TEST(StagedFilesTest, RefusesAMissingFolderAndATargetStagedTwice) {
  TempDir dir;
  StagedFiles staged;
  try {
    staged.Stage(dir / "missing" / "a.mic");
    ADD_FAILURE() << "staged into a missing folder";
  } catch (const FileError& error) {
    EXPECT_EQ(error.file(), dir / "missing" / "a.mic");
    EXPECT_NE(error.problem().find("cannot create file"), std::string::npos);
  }
  staged.Stage(dir / "a.mic");
  EXPECT_THROW(staged.Stage(dir / "a.mic"), std::invalid_argument);
}

// A link planted where a file goes, or over a temporary while it is written, never sends the
// bytes elsewhere: the rename replaces the link itself, and a swapped temporary stops the set.
TEST(StagedFilesTest, LinksAreReplacedNeverWrittenThrough) {
  TempDir dir, elsewhere;
  WriteText(elsewhere / "victim", "victim");
  fs::create_symlink(elsewhere / "victim", dir / "a.mic");
  {
    StagedFiles staged;
    StageText(staged, dir / "a.mic", "new a");
    staged.Commit();
  }
  EXPECT_FALSE(fs::is_symlink(dir / "a.mic"));
  EXPECT_EQ(ReadText(dir / "a.mic"), "new a");
  EXPECT_EQ(ReadText(elsewhere / "victim"), "victim");

  StagedFiles staged;
  const fs::path temp = staged.Stage(dir / "b.rcl");
  fs::remove(temp);
  fs::create_symlink(elsewhere / "victim", temp);
  EXPECT_THROW(StageText(staged, dir / "b.rcl", "new b"), FileError);  // not through the link
  staged.Write(dir / "b.rcl", [](const fs::path&) {});
  EXPECT_THROW(staged.Commit(), FileError);
  EXPECT_EQ(ReadText(elsewhere / "victim"), "victim");
  EXPECT_FALSE(fs::exists(dir / "b.rcl"));
}

// A run that was killed leaves temporaries nobody holds; the next set staged in the folder
// removes them, and the staging folders of earlier versions, but not a living set's.
TEST(StagedFilesTest, TemporariesOfAStoppedRunAreRemovedByTheNextButNotALivingOnes) {
  TempDir dir;
  const fs::path stray = dir / (std::string(kPartPrefix) + "a.mic-Ab12Cd");
  WriteText(stray, "half");
  fs::create_directories(dir / ".chromaline-Xy34Zw" / "inside");
  WriteText(dir / "keep.txt", "keep");
  StagedFiles living;
  const fs::path held = living.Stage(dir / "c.mch");

  StagedFiles next;
  next.Stage(dir / "b.rcl");
  EXPECT_FALSE(fs::exists(stray));
  EXPECT_FALSE(fs::exists(dir / ".chromaline-Xy34Zw"));
  EXPECT_TRUE(fs::exists(held));
  EXPECT_EQ(ReadText(dir / "keep.txt"), "keep");
}

// A run killed between two renames leaves the list of its set; the next run into the folder
// finishes the renames, so the folder holds the whole new set.
TEST(StagedFilesTest, ASetStoppedBetweenItsRenamesIsFinishedByTheNextRun) {
  TempDir dir;
  WriteText(dir / "a.mic", "old a");
  WriteText(dir / "b.mch", "old b");
  const fs::path tempA = dir / (std::string(kPartPrefix) + "a.mic-AAAAAA");
  const fs::path tempB = dir / (std::string(kPartPrefix) + "b.mch-BBBBBB");
  WriteText(tempA, "new a");
  WriteText(tempB, "new b");
  const std::string list = tempA.string() + '\0' + (dir / "a.mic").string() + '\0' +
                           tempB.string() + '\0' + (dir / "b.mch").string() + '\0';
  WriteText(dir / (std::string(kSetPrefix) + "CCCCCC"), list);
  fs::rename(tempA, dir / "a.mic");  // the first rename happened, the second did not

  StagedFiles next;
  next.Stage(dir / "other");
  EXPECT_EQ(ReadText(dir / "a.mic"), "new a");
  EXPECT_EQ(ReadText(dir / "b.mch"), "new b");
  EXPECT_EQ(test::EntryNames(dir.path()).size(), 3u);  // a.mic, b.mch and next's temporary
}

// The file renamed last is the one that tells a finished set: a rename that fails stops the
// rest, so it stays the old one.
TEST(StagedFilesTest, AFailedRenameStopsTheSetBeforeTheFileRenamedLast) {
  TempDir dir;
  WriteText(dir / "b.mch", "old b");
  StagedFiles staged;
  StageText(staged, dir / "a.mic", "new a");
  StageText(staged, dir / "b.mch", "new b");
  StageText(staged, dir / "c.bmp", "new c");
  staged.RenameLast(dir / "b.mch");
  fs::create_directories(dir / "c.bmp" / "full");  // a folder no file can replace
  try {
    staged.Commit();
    ADD_FAILURE() << "the failed rename was lost";
  } catch (const FileError& error) {
    EXPECT_EQ(error.file(), dir / "c.bmp");
  }
  EXPECT_EQ(ReadText(dir / "a.mic"), "new a");
  EXPECT_EQ(ReadText(dir / "b.mch"), "old b");
  EXPECT_EQ(test::EntryNames(dir.path()), (std::vector<std::string>{"a.mic", "b.mch", "c.bmp"}));
}

// Another writer holding the folder's lock: the commit waits for it, so the folder never holds
// two writers' files mixed.
TEST(StagedFilesTest, CommitWaitsForTheFolderLock) {
  TempDir dir;
  StagedFiles staged;
  StageText(staged, dir / "a.mic", "new a");
  StageText(staged, dir / "b.rcl", "new b");
  const int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  std::thread commit([&staged] { staged.Commit(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(fs::exists(dir / "a.mic"));
  EXPECT_FALSE(fs::exists(dir / "b.rcl"));
  close(fd);  // released: the commit goes ahead
  commit.join();
  EXPECT_EQ(ReadText(dir / "a.mic"), "new a");
  EXPECT_EQ(ReadText(dir / "b.rcl"), "new b");
}

}  // namespace
}  // namespace chromaline
