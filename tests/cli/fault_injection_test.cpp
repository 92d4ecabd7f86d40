// Writing faults met by the built command-line tool, run in child processes: a missing or
// read-only output folder, a folder or a device where an output file goes, a disk that fills
// part way (a file-size limit), a file whose buffered bytes fail when it is closed, and a full
// standard output. Every one must end in exit status 1 with an error naming the file, touch
// nothing but the program's own output files, and leave them as the run before left them.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/png_fixtures.h"
#include "support/temp_dir.h"

namespace chromaline {
namespace {

namespace fs = std::filesystem;

using test::ChildResult;
using test::ChildSetup;
using test::Snapshot;

ChildResult RunCli(const std::vector<std::string>& args, const ChildSetup& setup) {
  return test::RunChild(CHROMALINE_CLI, args, setup);
}

constexpr const char* kOutputs[] = {"output.mic", "output.rcl", "output.mch", "output_diff.bmp"};

class FaultInjectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "cwd");
    fs::create_directories(root_ / "out");
    picture_ = root_ / "picture.png";
    test::WritePng(picture_, test::PhotoLikeSpec(240));
    // Files that no run may touch, next to the outputs.
    test::WriteBytes(root_ / "out" / "keep.txt", {'k', 'e', 'e', 'p'});
    test::WriteBytes(root_ / "out" / "output.mic.bak", {'o', 'l', 'd'});
  }

  fs::path Out() const { return root_ / "out"; }

  ChildResult Run(const std::vector<std::string>& args, std::optional<rlim_t> limit = {}) {
    return RunCli(args, {root_ / "cwd", limit, {}, {}});
  }

  std::vector<std::string> Convert(const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> args = {picture_.string(), "-o", Out().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  // Exit status 1, one error line naming `file`, nothing on standard output, no signal.
  static void ExpectFailureNaming(const ChildResult& r, const fs::path& file) {
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_EQ(r.err.rfind("chromaline-cli: " + file.string() + ": ", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
  }

  // Nothing changed in the output folder except the files in `written`, and the working folder
  // is still empty.
  void ExpectOnlyTouched(std::map<fs::path, std::vector<unsigned char>> before,
                         const std::vector<std::string>& written) {
    auto after = Snapshot(Out());
    for (const std::string& name : written) {
      after.erase(name);
      before.erase(name);
    }
    EXPECT_EQ(after, before);
    EXPECT_TRUE(fs::is_empty(root_ / "cwd"));
  }

  test::TempDir root_;
  fs::path picture_;
};

// -o makes a missing folder; one that cannot be made (under a file) fails before any write.
TEST_F(FaultInjectionTest, OutputFolderThatCannotBeMadeIsRefusedBeforeAnythingIsWritten) {
  test::WriteBytes(root_ / "no", {'f'});
  const fs::path missing = root_ / "no" / "such";
  ExpectFailureNaming(Run({picture_.string(), "-o", missing.string()}), missing);
  ExpectFailureNaming(Run({"--save-palette", "-o", missing.string()}), missing);
  EXPECT_TRUE(fs::is_regular_file(root_ / "no"));
  EXPECT_TRUE(fs::is_empty(root_ / "cwd"));
}

// Root ignores permissions, so as root the tool runs as the unprivileged user "nobody" (65534),
// which owns the read-only folder. A conversion checks the folder before it reads or prepares
// any picture (the third picture is no picture at all, the fourth is prepared), and says so
// once for a batch; --save-palette fails on its file.
TEST_F(FaultInjectionTest, ReadOnlyOutputFolderIsRefusedBeforeAnyPicture) {
  std::optional<uid_t> runAs;
  if (geteuid() == 0) {
    runAs = 65534;
    fs::permissions(root_.path(), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    ASSERT_EQ(chown(Out().c_str(), *runAs, *runAs), 0);
  }
  const fs::path second = root_ / "second.png";
  test::WritePng(second, test::PhotoLikeSpec(120));
  const fs::path junk = root_ / "junk.png";
  test::WriteBytes(junk, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
  const std::vector<std::vector<std::string>> runs{
      Convert(),
      Convert({second.string(), "-j", "1"}),
      {junk.string(), "-o", Out().string()},
      Convert({"--prepare", "--look", "photo"}),
  };
  const auto before = Snapshot(Out());
  fs::permissions(Out(), fs::perms::owner_read | fs::perms::owner_exec);
  std::vector<ChildResult> results;
  for (const auto& args : runs) results.push_back(RunCli(args, {root_ / "cwd", {}, {}, runAs}));
  const ChildResult pal =
      RunCli({"--save-palette", "-o", Out().string()}, {root_ / "cwd", {}, {}, runAs});
  fs::permissions(Out(), fs::perms::owner_all);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(testing::PrintToString(runs[i]));
    ExpectFailureNaming(results[i], Out());
    EXPECT_EQ(results[i].err, "chromaline-cli: " + Out().string() +
                                  ": cannot write into the output folder: Permission denied\n");
  }
  ExpectFailureNaming(pal, Out() / "atari.pal");
  ExpectOnlyTouched(before, {});
}

// The preview and the executable in a read-only folder: their places are made before the
// conversion, so the run fails naming the place and the outputs of the run before stay whole.
TEST_F(FaultInjectionTest, ReadOnlyPreviewOrExecutablePlaceReplacesNoOutput) {
  std::optional<uid_t> runAs;
  const fs::path locked = root_ / "locked";
  fs::create_directories(locked);
  if (geteuid() == 0) {
    runAs = 65534;
    fs::permissions(root_.path(), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    for (const fs::path& dir : {Out(), root_ / "cwd", locked}) {
      ASSERT_EQ(chown(dir.c_str(), *runAs, *runAs), 0);
    }
  }
  ASSERT_EQ(RunCli(Convert({"--mode", "pgr"}), {root_ / "cwd", {}, {}, runAs}).exitStatus, 0);
  const auto old = Snapshot(Out());
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  const ChildResult preview =
      RunCli(Convert({"--preview=" + (locked / "p.png").string()}), {root_ / "cwd", {}, {}, runAs});
  const ChildResult xex =
      RunCli(Convert({"--xex", (locked / "p.xex").string()}), {root_ / "cwd", {}, {}, runAs});
  fs::permissions(locked, fs::perms::owner_all);
  ExpectFailureNaming(preview, locked / "p.png");
  ExpectFailureNaming(xex, locked / "p.xex");
  EXPECT_EQ(Snapshot(Out()), old);
  EXPECT_TRUE(fs::is_empty(locked));
}

// A folder, or a symbolic link to a device, where an output file goes is found before any
// output is emptied, so the files of the previous run stay whole.
TEST_F(FaultInjectionTest, NonFileWhereAnOutputGoesIsRefusedBeforeAnythingIsWritten) {
  ASSERT_EQ(Run(Convert()).exitStatus, 0);
  for (const char* name : kOutputs) {
    for (const bool device : {false, true}) {
      SCOPED_TRACE(std::string(name) + (device ? " -> /dev/full" : " as a folder"));
      const fs::path target = Out() / name;
      fs::remove(target);
      if (device) {
        fs::create_symlink("/dev/full", target);
      } else {
        fs::create_directory(target);
      }
      const auto blocked = Snapshot(Out());
      ExpectFailureNaming(Run(Convert()), target);
      EXPECT_EQ(Snapshot(Out()), blocked);
      EXPECT_TRUE(fs::is_empty(root_ / "cwd"));
      fs::remove(target);
      ASSERT_EQ(Run(Convert()).exitStatus, 0);  // the file again, for the next case
    }
  }
  fs::create_directory(Out() / "atari.pal");
  ExpectFailureNaming(Run({"--save-palette", "-o", Out().string()}), Out() / "atari.pal");
}

struct DiskFullCase {
  const char* name;
  std::vector<std::string> options;
  rlim_t limit;             // largest file the child may write
  const char* failingFile;  // the output whose write fails
};

// A file-size limit makes every write past it fail (the tool ignores SIGXFSZ), as a disk that
// fills up would. The defaults give output.mic 9600 bytes, output.rcl 5769, output.mch 30838
// and output_diff.bmp 230454 (320 x 240); with the 65816 output.rcl is 29769. Whichever file
// fails, the folder holds what it held before: the whole set of the run before, or nothing, and
// no temporary file.
TEST_F(FaultInjectionTest, DiskFillingUpPartWayLeavesTheOldSetWhole) {
  const std::vector<DiskFullCase> cases = {
      {"nothing fits", {}, 0, "output.mic"},
      {"part of output.mic", {}, 4000, "output.mic"},
      {"output.rcl is cut", {"--cpu", "65816"}, 20000, "output.rcl"},
      {"output.mch is cut", {}, 9600, "output.mch"},
      {"bmp is cut", {}, 200000, "output_diff.bmp"},
  };
  for (const DiskFullCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : kOutputs) fs::remove(Out() / name);
    const auto empty = Snapshot(Out());
    ExpectFailureNaming(Run(Convert(c.options), c.limit), Out() / c.failingFile);
    EXPECT_EQ(Snapshot(Out()), empty);
    EXPECT_TRUE(fs::is_empty(root_ / "cwd"));

    // An old set of other settings: it stays whole, not one file of the new run among it.
    ASSERT_EQ(Run(Convert({"--mode", "pgr"})).exitStatus, 0);
    const auto old = Snapshot(Out());
    ExpectFailureNaming(Run(Convert(c.options), c.limit), Out() / c.failingFile);
    EXPECT_EQ(Snapshot(Out()), old);
  }
}

// atari.pal is smaller than the stream's buffer: its bytes reach the disk only when the file
// is closed, and that failure must be reported like a failed write.
TEST_F(FaultInjectionTest, FailureWhenClosingAFileIsReported) {
  const auto before = Snapshot(Out());
  const ChildResult r = Run({"--save-palette", "-o", Out().string()}, 100);
  ExpectFailureNaming(r, Out() / "atari.pal");
  ExpectOnlyTouched(before, {});
  // Without the limit the same command succeeds: the failure came from the disk.
  EXPECT_EQ(Run({"--save-palette", "-o", Out().string()}).exitStatus, 0);

  // A link to a full device is refused before anything is written, as every link is.
  fs::remove(Out() / "atari.pal");
  fs::create_symlink("/dev/full", Out() / "atari.pal");
  const ChildResult full = Run({"--save-palette", "-o", Out().string()});
  ExpectFailureNaming(full, Out() / "atari.pal");
  EXPECT_NE(full.err.find("symbolic link"), std::string::npos) << full.err;
}

// The prepared picture is written beside its place first and renamed onto it when complete: a
// disk that fills up leaves no cut PNG, and the picture of an earlier run as it was.
TEST_F(FaultInjectionTest, PreparedPictureIsWrittenWholeOrNotAtAll) {
  const fs::path prepared = Out() / "prepared.png";
  const std::vector<std::string> args = {"prepare", picture_.string(), prepared.string()};
  const auto before = Snapshot(Out());
  ExpectFailureNaming(Run(args, 1000), prepared);
  ExpectOnlyTouched(before, {});

  ASSERT_EQ(Run(args).exitStatus, 0);
  const auto good = Snapshot(Out());
  ASSERT_GT(good.at("prepared.png").size(), 1000u);
  ExpectFailureNaming(
      Run({"prepare", "--dither", "floyd", picture_.string(), prepared.string()}, 1000), prepared);
  EXPECT_EQ(Snapshot(Out()), good);
}

TEST_F(FaultInjectionTest, FullStandardOutputIsAnError) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--check", picture_.string()}, Convert()}) {
    SCOPED_TRACE(args.front());
    const ChildResult r = RunCli(args, {root_ / "cwd", {}, fs::path("/dev/full"), {}});
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.err.find("chromaline-cli: "), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace chromaline
