// Hostile inputs through the tool: a picture on standard input ("-"), an endless device, a
// decoder bomb sent to a missing folder (the folder is told first, nothing is decoded), and
// palette files whose count or version lies. Each ends in its exit status and one line.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli.h"
#include "support/fed_stream.h"
#include "support/hostile_pictures.h"
#include "support/png_fixtures.h"
#include "support/temp_dir.h"
#include "support/vips_pictures.h"

namespace chromaline::cli {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

Outcome RunTool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = Run(args, out, err);
  return {code, out.str(), err.str()};
}

// Runs the tool with `bytes` on its standard input, fed through a pipe by a thread.
Outcome RunToolOnStandardInput(const std::vector<std::string>& args, const Bytes& bytes) {
  std::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const int saved = ::dup(STDIN_FILENO);
  ::dup2(fds[0], STDIN_FILENO);
  ::close(fds[0]);
  std::thread writer([&bytes, fd = fds[1]] {
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += std::size_t(n);
    }
    ::close(fd);
  });
  const Outcome r = RunTool(args);
  // The pipe's read end closes first, so a writer the tool stopped reading ends too.
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  writer.join();
  return r;
}

TEST(HostileCliInputsTest, APictureOnStandardInputIsPrepared) {
  const test::TempDir dir;
  const fs::path out = dir / "out.png";
  const Outcome r = RunToolOnStandardInput({"prepare", "-", out.string()},
                                           test::Encode(test::PhotoLike(120, 80), ".jpg"));
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_TRUE(fs::exists(out));
}

// Without --prepare too, a picture is read once: from a named pipe, a pipe or standard input
// it converts as from a file, and a refused one says why without reading it again.
TEST(HostileCliInputsTest, APlainPictureFromAStreamIsConvertedFromOneRead) {
  std::signal(SIGPIPE, SIG_IGN);
  const test::TempDir dir;
  const Bytes png = test::EncodePng(test::PhotoLikeSpec(40));
  const fs::path file = dir / "photo.png";
  test::WriteBytes(file, png);
  fs::create_directories(dir / "from_file");
  const Outcome fromFile = RunTool({"-o", (dir / "from_file").string(), file.string()});
  ASSERT_EQ(fromFile.code, kExitOk) << fromFile.err;
  const auto sameOutputs = [&](const fs::path& out) {
    for (const char* name : {"output.mic", "output.rcl", "output.mch", "output_diff.bmp"}) {
      EXPECT_EQ(test::ReadFileBytes(out / name), test::ReadFileBytes(dir / "from_file" / name))
          << name;
    }
  };
  {
    SCOPED_TRACE("named pipe");
    const test::TempDir fifoDir;
    std::optional<test::StreamWriter> writer;
    const fs::path fifo = test::FedFifo(fifoDir, writer, png);
    const Outcome r = RunTool({"-o", fifoDir.path().string(), fifo.string()});
    writer.reset();
    EXPECT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.out, fromFile.out);
    sameOutputs(fifoDir.path());
  }
  {
    SCOPED_TRACE("standard input");
    const test::TempDir out;
    const Outcome r = RunToolOnStandardInput({"-o", out.path().string(), "-"}, png);
    EXPECT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.out, fromFile.out);
    sameOutputs(out.path());
  }
  const struct {
    std::string name;
    Bytes bytes;
    int code;
    std::string problem;
  } refused[] = {
      {"text", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'P', 'N', 'G'}, kExitRefused,
       "This is not PNG file"},
      {"a picture of the wrong size",
       test::EncodePng(test::IndexedSpec(64, 8, test::GreyPalette(2))), kExitRefused,
       "PNG file supported: 320 x 1600 x 8 bpp"},
      {"two bytes", Bytes{0x89, 'P'}, kExitError, "file is shorter than four bytes"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const std::string hint =
        c.code == kExitRefused ? "chromaline-cli: try --prepare to convert any picture\n" : "";
    {
      const test::TempDir fifoDir;
      std::optional<test::StreamWriter> writer;
      const fs::path fifo = test::FedFifo(fifoDir, writer, c.bytes);
      const Outcome r = RunTool({"-o", fifoDir.path().string(), fifo.string()});
      writer.reset();
      EXPECT_EQ(r.code, c.code);
      EXPECT_EQ(r.err, "chromaline-cli: " + fifo.string() + ": " + c.problem + "\n" + hint);
      EXPECT_FALSE(fs::exists(fifoDir / "output.mic"));
    }
    // Standard input is named so, not "-".
    const test::TempDir out;
    const Outcome r = RunToolOnStandardInput({"-o", out.path().string(), "-"}, c.bytes);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.err, "chromaline-cli: standard input: " + c.problem + "\n" + hint);
    EXPECT_FALSE(fs::exists(out / "output.mic"));
  }
}

// A stream that is no picture is told so from its first bytes, whatever its length: the rest is
// not read (its writer finds the pipe closed), so an endless one is not "too large" either.
TEST(HostileCliInputsTest, AStreamThatIsNoPictureIsToldSoFromItsHead) {
  const test::TempDir dir;
  const Outcome r = RunToolOnStandardInput({"prepare", "-", (dir / "o.png").string()},
                                           Bytes(std::size_t{32} << 20, 0));
  EXPECT_EQ(r.code, kExitError);
  EXPECT_EQ(r.err,
            "chromaline-cli: standard input: unsupported picture format; the formats read are "
            "PNG, JPEG, GIF, WebP, TIFF and BMP\n");
  EXPECT_FALSE(fs::exists(dir / "o.png"));
}

TEST(HostileCliInputsTest, EachEndsInItsStatusAndOneLine) {
  const test::TempDir dir;
  const fs::path bomb = dir / "bomb.tif";
  test::WriteBytes(bomb, test::TiledBomb());
  std::string lines;
  for (int i = 0; i < 256; ++i) lines += "1 2 3\r\n";
  Bytes act(768, 7);
  act.insert(act.end(), {0x01, 0x2C, 0xFF, 0xFF});
  const auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  const fs::path photo = dir / "photo.png";
  test::WriteBytes(photo, test::Encode(test::PhotoLike(64, 40), ".png"));
  const std::string unsupported =
      "unsupported picture format; the formats read are PNG, JPEG, GIF, WebP, TIFF and BMP\n";
  const struct {
    std::string name;
    Bytes palette;  // written to monitor.pal when not empty
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"endless device of zeros",
       {},
       {"prepare", "/dev/zero", (dir / "o.png").string()},
       "chromaline-cli: /dev/zero: " + unsupported},
      {"endless device of random bytes",
       {},
       {"prepare", "/dev/urandom", (dir / "o.png").string()},
       "chromaline-cli: /dev/urandom: " + unsupported},
      {"bomb into a missing folder",
       {},
       {"prepare", bomb.string(), (dir / "no" / "o.png").string()},
       "chromaline-cli: " + (dir / "no").string() + ": output folder does not exist\n"},
      {"bomb converted into a folder -o makes",
       {},
       {"--prepare", "-o", (dir / "made").string(), bomb.string()},
       "chromaline-cli: " + bomb.string() +
           ": the TIFF is cut into 390625 tiles; at most 8192 are read\n"},
      {"bomb",
       {},
       {"prepare", bomb.string(), (dir / "o.png").string()},
       "chromaline-cli: " + bomb.string() +
           ": the TIFF is cut into 390625 tiles; at most 8192 are read\n"},
      {".act counting 300 colours",
       act,
       {"--check", "--palette-file", "", photo.string()},
       ": its colour count says 300; an .act file holds at most 256 colours\n"},
      {"JASC-PAL counting a million",
       text("JASC-PAL\r\n0100\r\n1000000\r\n" + lines),
       {"--check", "--palette-file", "", photo.string()},
       ": line 3: 1000000 colours is more than a JASC-PAL file holds (at most 65536)\n"},
      {"JASC-PAL version 9999",
       text("JASC-PAL\r\n9999\r\n256\r\n" + lines),
       {"--check", "--palette-file", "", photo.string()},
       ": line 2: unknown JASC-PAL version \"9999\" (0100 is read)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    std::string err = c.err;
    if (!c.palette.empty()) {
      const fs::path pal = dir / "monitor.pal";
      test::WriteBytes(pal, c.palette);
      args[2] = pal.string();
      err = "chromaline-cli: " + pal.string() + err;
    }
    const Outcome r = RunTool(args);
    EXPECT_EQ(r.code, kExitError);
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(fs::exists(dir / "o.png"));
}

}  // namespace
}  // namespace chromaline::cli
