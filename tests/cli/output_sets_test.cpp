// A run's files are one set, all or nothing, whatever befalls the run: killed at a random moment,
// racing another run into the same folder, meeting a full disk, or finding links planted where
// its files go. The built command-line tool runs in child processes on small pictures the tests
// draw themselves.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/png_fixtures.h"
#include "support/temp_dir.h"

namespace chromaline {
namespace {

namespace fs = std::filesystem;
using Files = std::map<fs::path, std::vector<unsigned char>>;

int RunCli(const std::vector<std::string>& args, const fs::path& cwd) {
  return test::WaitChild(test::StartChild(CHROMALINE_CLI, args, cwd));
}

bool IsTemporary(const fs::path& name) { return name.string().rfind(".chromaline-", 0) == 0; }

// How the folder's outputs stand against the old set and the new one.
enum class SetState { kOld, kNew, kMixed };

SetState StateOf(const Files& now, const Files& old, const Files& fresh) {
  Files outputs;
  for (const auto& [name, bytes] : now) {
    if (!IsTemporary(name)) outputs[name] = bytes;
  }
  if (outputs == old) return SetState::kOld;
  if (outputs == fresh) return SetState::kNew;
  return SetState::kMixed;
}

bool HasTemporary(const Files& files) {
  for (const auto& entry : files) {
    if (IsTemporary(entry.first)) return true;
  }
  return false;
}

// Puts exactly `files` into `dir`, removing everything else.
void Restore(const fs::path& dir, const Files& files) {
  for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
  for (const auto& [name, bytes] : files)
    test::WriteBytes(dir / name, {bytes.begin(), bytes.end()});
}

struct KillCase {
  const char* name;
  std::vector<std::string> options;  // {PICTURE} and {OUT} stand for the picture and the folder
  int trials;
};

class OutputSetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "cwd");
    fs::create_directories(root_ / "out");
    test::WritePng(root_ / "old.png", test::PhotoLikeSpec(40, 1));
    test::WritePng(root_ / "new.png", test::PhotoLikeSpec(40, 2));
  }

  fs::path Out() const { return root_ / "out"; }

  std::vector<std::string> Args(const std::vector<std::string>& pattern, const std::string& picture,
                                const fs::path& out) const {
    std::vector<std::string> args;
    for (const std::string& a : pattern) {
      std::string s = a;
      for (const auto& [key, value] :
           {std::pair<std::string, std::string>{"{PICTURE}", (root_ / picture).string()},
            {"{OUT}", out.string()}}) {
        if (const auto at = s.find(key); at != std::string::npos) s.replace(at, key.size(), value);
      }
      args.push_back(s);
    }
    return args;
  }

  // The set that `pattern` writes for `picture`, made in a folder of its own.
  Files SetOf(const std::vector<std::string>& pattern, const std::string& picture) {
    const fs::path dir = root_ / ("set-" + picture);
    fs::remove_all(dir);
    fs::create_directories(dir);
    EXPECT_EQ(RunCli(Args(pattern, picture, dir), root_ / "cwd"), 0);
    return test::Snapshot(dir);
  }

  test::TempDir root_;
};

// Each trial starts the run over a whole old set and kills it after a random time within the
// run's own length. The folder must then hold the old set or the new one (or, when the kill
// fell between two renames, the list with which the next run finishes them); after the next
// run into the folder it holds a whole set and no temporary file.
TEST_F(OutputSetsTest, KilledAtRandomMomentsLeavesAWholeSet) {
  const std::vector<KillCase> cases = {
      {"plain", {"{PICTURE}", "-o", "{OUT}"}, 25},
      {"refine", {"{PICTURE}", "-o", "{OUT}", "--refine=200000"}, 25},
      {"preview and executable",
       {"{PICTURE}", "-o", "{OUT}", "--preview={OUT}/preview.png", "--xex", "{OUT}/picture.xex"},
       25},
      {"prepare", {"prepare", "{PICTURE}", "{OUT}/prepared.png"}, 25},
  };
  // A new seed every time, so that many runs reach many moments; told, so a failure can be
  // replayed.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  for (const KillCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Files old = SetOf(c.options, "old.png");
    const auto start = std::chrono::steady_clock::now();
    const Files fresh = SetOf(c.options, "new.png");
    const auto length = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    ASSERT_NE(old, fresh);
    std::map<std::string, int> seen;
    for (int trial = 0; trial < c.trials; ++trial) {
      Restore(Out(), old);
      const pid_t pid =
          test::StartChild(CHROMALINE_CLI, Args(c.options, "new.png", Out()), root_ / "cwd");
      std::this_thread::sleep_for(std::chrono::microseconds(
          std::uniform_int_distribution<long>(0, long(length.count() * 6 / 5))(random)));
      kill(pid, SIGKILL);
      test::WaitChild(pid);

      Files after = test::Snapshot(Out());
      const SetState state = StateOf(after, old, fresh);
      bool finishing = false;
      for (const auto& entry : after) {
        finishing |= entry.first.string().rfind(".chromaline-set-", 0) == 0;
      }
      EXPECT_TRUE(state != SetState::kMixed || finishing) << "trial " << trial;
      ++seen[state == SetState::kOld ? "old" : state == SetState::kNew ? "new" : "finishing"];

      // The next run into the folder (a palette, which touches none of the set) tidies it.
      ASSERT_EQ(RunCli({"--save-palette", "-o", Out().string()}, root_ / "cwd"), 0);
      fs::remove(Out() / "atari.pal");
      after = test::Snapshot(Out());
      EXPECT_FALSE(HasTemporary(after)) << "trial " << trial;
      EXPECT_NE(StateOf(after, old, fresh), SetState::kMixed) << "trial " << trial;
      if (state == SetState::kNew) {
        EXPECT_EQ(StateOf(after, old, fresh), SetState::kNew);
      }
    }
    std::string counts;
    for (const auto& [what, n] : seen) counts += " " + what + " " + std::to_string(n);
    RecordProperty(std::string(c.name) + " kills", counts);
    std::printf("%s, %lld us a run:%s\n", c.name, static_cast<long long>(length.count()),
                counts.c_str());
  }
}

// Two runs of different pictures into one folder at the same moment: the folder always ends
// with one run's whole set.
TEST_F(OutputSetsTest, TwoWritersRacingLeaveOneRunsSet) {
  const std::vector<std::string> pattern = {"{PICTURE}", "-o", "{OUT}",
                                            "--preview={OUT}/preview.png"};
  const Files a = SetOf(pattern, "old.png");
  const Files b = SetOf(pattern, "new.png");
  int endedA = 0, endedB = 0;
  for (int race = 0; race < 100; ++race) {
    const pid_t first =
        test::StartChild(CHROMALINE_CLI, Args(pattern, "old.png", Out()), root_ / "cwd");
    const pid_t second =
        test::StartChild(CHROMALINE_CLI, Args(pattern, "new.png", Out()), root_ / "cwd");
    EXPECT_EQ(test::WaitChild(first), 0);
    EXPECT_EQ(test::WaitChild(second), 0);
    const Files after = test::Snapshot(Out());
    const SetState state = StateOf(after, a, b);
    EXPECT_NE(state, SetState::kMixed) << "race " << race;
    EXPECT_FALSE(HasTemporary(after)) << "race " << race;
    (state == SetState::kOld ? endedA : endedB) += 1;
  }
  std::printf("100 races: %d ended with the first run's set, %d with the second's\n", endedA,
              endedB);
}

// A disk too small for a second set beside the first: the new run fails naming a file, and the
// old set stays whole with no temporary left.
TEST_F(OutputSetsTest, FullDiskLeavesTheOldSetWhole) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const fs::path disk = root_ / "disk";
  fs::create_directories(disk);
  // The set of a 40-row picture takes about 92 KB in pages: one fits, two do not.
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=128k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  ASSERT_EQ(RunCli({(root_ / "old.png").string(), "-o", disk.string()}, root_ / "cwd"), 0);
  const Files old = test::Snapshot(disk);
  const test::ChildResult r =
      test::RunChild(CHROMALINE_CLI, {(root_ / "new.png").string(), "-o", disk.string()},
                     {root_ / "cwd", {}, {}, {}});
  const Files after = test::Snapshot(disk);
  umount(disk.c_str());
  EXPECT_EQ(r.exitStatus, 1) << r.err;
  EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
  EXPECT_EQ(after, old);
}

// A link planted as any output's name, pointing outside the folder at a file or at nothing: the
// run refuses it, naming it, and nothing outside the folder changes, nor the folder itself.
TEST_F(OutputSetsTest, LinkPlantedAsAnOutputChangesNothingOutsideTheFolder) {
  const fs::path outside = root_ / "outside";
  fs::create_directories(outside);
  test::WriteBytes(outside / "victim", {'v', 'i', 'c', 't', 'i', 'm'});
  const std::vector<std::string> convert = {
      "{PICTURE}", "-o", "{OUT}", "--preview={OUT}/preview.png", "--xex", "{OUT}/picture.xex"};
  const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
      {"output.mic", convert},
      {"output.rcl", convert},
      {"output.mch", convert},
      {"output_diff.bmp", convert},
      {"preview.png", convert},
      {"picture.xex", convert},
      {"atari.pal", {"--save-palette", "-o", "{OUT}"}},
      {"prepared.png", {"prepare", "{PICTURE}", "{OUT}/prepared.png"}},
      {"kept.png", {"{PICTURE}", "-o", "{OUT}", "--prepare", "--keep-prepared", "{OUT}/kept.png"}},
  };
  for (const auto& [name, pattern] : cases) {
    for (const char* pointee : {"victim", "absent"}) {
      SCOPED_TRACE(std::string(name) + " -> " + pointee);
      Restore(Out(), {});
      fs::create_symlink(outside / pointee, Out() / name);
      const Files before = test::Snapshot(Out());
      const Files outsideBefore = test::Snapshot(outside);
      const test::ChildResult r = test::RunChild(CHROMALINE_CLI, Args(pattern, "old.png", Out()),
                                                 {root_ / "cwd", {}, {}, {}});
      EXPECT_EQ(r.exitStatus, 1) << r.err;
      EXPECT_NE(r.err.find((Out() / name).string() + ": is a symbolic link"), std::string::npos)
          << r.err;
      EXPECT_EQ(test::Snapshot(outside), outsideBefore);
      EXPECT_EQ(test::Snapshot(Out()), before);
    }
  }
}

}  // namespace
}  // namespace chromaline
