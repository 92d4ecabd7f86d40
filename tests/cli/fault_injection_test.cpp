// Writing faults met by the built command-line tool, run in child processes: a missing or
// read-only output folder, a folder or a device where an output file goes, a disk that fills
// part way (a file-size limit), a file whose buffered bytes fail when it is closed, and a full
// standard output. Every one must end in exit status 1 with an error naming the file, touch
// nothing but the program's own output files, and keep what a stopped run wrote; only a cut
// editor file or difference picture is removed.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/png_fixtures.h"
#include "support/temp_dir.h"

namespace chromaline {
namespace {

namespace fs = std::filesystem;

struct ChildResult {
  int exitStatus = -1;  // -1 when the child did not exit normally
  int signal = 0;
  std::string out;
  std::string err;
};

struct ChildSetup {
  fs::path cwd;
  std::optional<rlim_t> fileSizeLimit;  // RLIMIT_FSIZE in bytes
  std::optional<fs::path> stdoutFile;   // instead of the pipe
  std::optional<uid_t> runAs;           // user and group id the child switches to
};

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void ExecChild(const std::vector<char*>& argv, const ChildSetup& setup,
                            const char* cwd, const char* stdoutFile, int outPipe, int errPipe) {
  if (chdir(cwd) != 0) _exit(126);
  if (stdoutFile) {
    const int fd = open(stdoutFile, O_WRONLY);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(126);
  } else if (dup2(outPipe, STDOUT_FILENO) < 0) {
    _exit(126);
  }
  if (dup2(errPipe, STDERR_FILENO) < 0) _exit(126);
  if (setup.runAs &&
      (setgroups(0, nullptr) != 0 || setgid(*setup.runAs) != 0 || setuid(*setup.runAs) != 0)) {
    _exit(126);
  }
  if (setup.fileSizeLimit) {
    const rlimit limit{*setup.fileSizeLimit, *setup.fileSizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  execv(argv[0], argv.data());
  _exit(127);
}

// Reads both pipes until the child closes them, so neither can fill up and block it.
void Drain(int outFd, int errFd, ChildResult& r) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

ChildResult RunCli(const std::vector<std::string>& args, const ChildSetup& setup) {
  std::vector<std::string> all = {CHROMALINE_CLI};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string cwd = setup.cwd.string();
  const std::string stdoutFile = setup.stdoutFile ? setup.stdoutFile->string() : "";

  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    ExecChild(argv, setup, cwd.c_str(), setup.stdoutFile ? stdoutFile.c_str() : nullptr, outPipe[1],
              errPipe[1]);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  ChildResult r;
  Drain(outPipe[0], errPipe[0], r);
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) r.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

// Every file below `dir` with its content; folders as entries of their own.
std::map<fs::path, std::vector<unsigned char>> Snapshot(const fs::path& dir) {
  std::map<fs::path, std::vector<unsigned char>> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const fs::path rel = fs::relative(entry.path(), dir);
    if (entry.is_symlink()) {
      files[rel] = {'-', '>'};
    } else if (entry.is_regular_file()) {
      files[rel] = test::ReadFileBytes(entry.path());
    } else {
      files[rel] = {'/'};
    }
  }
  return files;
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

TEST_F(FaultInjectionTest, MissingOutputFolderIsRefusedBeforeAnythingIsWritten) {
  const fs::path missing = root_ / "no" / "such";
  ExpectFailureNaming(Run({picture_.string(), "-o", missing.string()}), missing);
  ExpectFailureNaming(Run({"--save-palette", "-o", missing.string()}), missing / "atari.pal");
  EXPECT_FALSE(fs::exists(root_ / "no"));
  EXPECT_TRUE(fs::is_empty(root_ / "cwd"));
}

// Root ignores permissions, so as root the tool runs as the unprivileged user "nobody" (65534),
// which owns the read-only folder.
TEST_F(FaultInjectionTest, ReadOnlyOutputFolderFailsOnTheFirstFile) {
  std::optional<uid_t> runAs;
  if (geteuid() == 0) {
    runAs = 65534;
    fs::permissions(root_.path(), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    ASSERT_EQ(chown(Out().c_str(), *runAs, *runAs), 0);
  }
  const auto before = Snapshot(Out());
  fs::permissions(Out(), fs::perms::owner_read | fs::perms::owner_exec);
  const ChildResult r = RunCli(Convert(), {root_ / "cwd", {}, {}, runAs});
  const ChildResult pal =
      RunCli({"--save-palette", "-o", Out().string()}, {root_ / "cwd", {}, {}, runAs});
  fs::permissions(Out(), fs::perms::owner_all);
  ExpectFailureNaming(r, Out() / "output.mic");
  EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
  ExpectFailureNaming(pal, Out() / "atari.pal");
  ExpectOnlyTouched(before, {});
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
  rlim_t limit;                       // largest file the child may write
  const char* failingFile;            // the output whose write fails
  std::vector<std::string> complete;  // outputs written in full before it
  std::vector<std::string> emptied;   // outputs created along with it, not yet written
};

// A file-size limit makes every write past it fail (the tool ignores SIGXFSZ), as a disk that
// fills up would. The defaults give output.mic 9600 bytes, output.rcl 5769, output.mch 30838
// and output_diff.bmp 230454 (320 x 240); with the 65816 output.rcl is 29769.
TEST_F(FaultInjectionTest, DiskFillingUpPartWayStopsTheRunAndKeepsWhatWasWritten) {
  const std::vector<DiskFullCase> cases = {
      // output.mic and output.rcl are both created before either is written.
      {"nothing fits", {}, 0, "output.mic", {}, {"output.rcl"}},
      {"part of output.mic", {}, 4000, "output.mic", {}, {"output.rcl"}},
      {"output.rcl is cut", {"--cpu", "65816"}, 20000, "output.rcl", {"output.mic"}, {}},
      {"output.mch is cut", {}, 9600, "output.mch", {"output.mic", "output.rcl"}, {}},
      {"bmp is cut", {}, 200000, "output_diff.bmp", {"output.mic", "output.rcl", "output.mch"}, {}},
  };
  for (const DiskFullCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A good run first: the complete files must come out the same, the cut one no longer.
    for (const char* name : kOutputs) fs::remove(Out() / name);
    ASSERT_EQ(Run(Convert(c.options)).exitStatus, 0);
    const auto good = Snapshot(Out());
    for (const char* name : kOutputs) fs::remove(Out() / name);
    const auto before = Snapshot(Out());

    ExpectFailureNaming(Run(Convert(c.options), c.limit), Out() / c.failingFile);
    auto after = Snapshot(Out());
    for (const std::string& name : c.complete) {
      EXPECT_EQ(after[name], good.at(name)) << name << " is not complete";
    }
    EXPECT_LE(after[c.failingFile].size(), c.limit);
    EXPECT_LT(after[c.failingFile].size(), good.at(c.failingFile).size());
    for (const std::string& name : c.emptied) EXPECT_EQ(after.at(name).size(), 0u) << name;
    std::vector<std::string> written(c.complete.begin(), c.complete.end());
    written.insert(written.end(), c.emptied.begin(), c.emptied.end());
    written.push_back(c.failingFile);
    ExpectOnlyTouched(before, written);
  }
}

// The file whose write fails: the two intermediate files keep the bytes they got, as a stopped
// run leaves them; the editor file and the difference picture are removed, so that no cut copy
// of them stays to be taken for a finished one.
TEST_F(FaultInjectionTest, CutEditorFileAndDifferencePictureAreRemoved) {
  struct Case {
    std::vector<std::string> options;
    rlim_t limit;
    const char* failingFile;
    bool kept;
  };
  const Case cases[] = {
      {{}, 4000, "output.mic", true},
      {{"--cpu", "65816"}, 20000, "output.rcl", true},
      {{}, 9600, "output.mch", false},
      {{}, 200000, "output_diff.bmp", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failingFile);
    ASSERT_EQ(Run(Convert(c.options)).exitStatus, 0);  // every file there from a good run
    ExpectFailureNaming(Run(Convert(c.options), c.limit), Out() / c.failingFile);
    const fs::path failed = Out() / c.failingFile;
    EXPECT_EQ(fs::exists(failed), c.kept);
    if (c.kept) {
      EXPECT_LE(fs::file_size(failed), c.limit);
    }
  }
}

// atari.pal is smaller than the stream's buffer: its bytes reach the disk only when the file
// is closed, and that failure must be reported like a failed write.
TEST_F(FaultInjectionTest, FailureWhenClosingAFileIsReported) {
  const auto before = Snapshot(Out());
  const ChildResult r = Run({"--save-palette", "-o", Out().string()}, 100);
  ExpectFailureNaming(r, Out() / "atari.pal");
  EXPECT_LE(fs::file_size(Out() / "atari.pal"), 100u);
  ExpectOnlyTouched(before, {"atari.pal"});
  // Without the limit the same command succeeds: the failure came from the disk.
  EXPECT_EQ(Run({"--save-palette", "-o", Out().string()}).exitStatus, 0);

  // A full device: opening and writing into the stream's buffer succeed, closing does not.
  fs::remove(Out() / "atari.pal");
  fs::create_symlink("/dev/full", Out() / "atari.pal");
  const ChildResult full = Run({"--save-palette", "-o", Out().string()});
  ExpectFailureNaming(full, Out() / "atari.pal");
  EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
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
