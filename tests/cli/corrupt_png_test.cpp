// One verdict per file: a damaged PNG is refused in the same words by the plain conversion
// (libpng) and by the preparation (libvips), and a PNG with only a damaged ancillary chunk is
// read by both. The damage lies where libvips' loader does not look on its own: the checksum
// of the compressed stream, the chunks after the image data, the end of the file.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/picture_size.h"
#include "cli/cli.h"
#include "support/png_chunks.h"
#include "support/png_fixtures.h"
#include "support/temp_dir.h"

namespace chromaline::cli {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Chunk;

struct Outcome {
  int code;
  std::string err;
};

Outcome RunTool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = Run(args, out, err);
  return {code, err.str()};
}

Bytes Rows(std::uint32_t height) {
  Bytes pixels(std::size_t{height} * kSourceWidth);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t((i * 7) % 16);
  return test::ScanLines(kSourceWidth, height, pixels);
}

Bytes Palette() {
  Bytes rgb;
  for (int i = 0; i < 16; ++i) rgb.insert(rgb.end(), {std::uint8_t(i * 15), 40, 200});
  return rgb;
}

Bytes BadCrc(Bytes chunk) {
  chunk.back() ^= 0x01;
  return chunk;
}

// The problem after "PNG: " in the tool's one line, or "" when it succeeded.
std::string ProblemOf(const Outcome& r) {
  if (r.code == 0) return "";
  const std::size_t at = r.err.find("PNG: ");
  if (at == std::string::npos) return r.err;
  std::string problem = r.err.substr(at + 5);
  if (!problem.empty() && problem.back() == '\n') problem.pop_back();
  return problem;
}

TEST(CorruptPngTest, BothPathsGiveOneVerdictInOneWording) {
  const Bytes ihdr = Chunk("IHDR", test::Ihdr(kSourceWidth, 4));
  const Bytes plte = Chunk("PLTE", Palette());
  const Bytes rows = Rows(4);
  Bytes stream = test::Deflate(rows);
  const Bytes idat = Chunk("IDAT", stream);
  stream.back() ^= 0x01;  // the Adler-32 checksum's last byte
  const Bytes badAdler = Chunk("IDAT", stream);
  const Bytes iend = Chunk("IEND");
  const Bytes good = test::PngFile({ihdr, plte, idat, iend});
  const Bytes gama = Chunk("gAMA", test::BigEndian32(45455));
  struct Case {
    std::string name;
    Bytes bytes;
    std::string problem;  // after "cannot decode PNG: " and "cannot read PNG: "; "" read
  };
  const std::vector<Case> cases = {
      {"sound", good, ""},
      {"bad CRC in an ancillary chunk (dropped)",
       test::PngFile({ihdr, BadCrc(gama), plte, idat, iend}), ""},
      {"unknown ancillary chunk after the image data",
       test::PngFile({ihdr, plte, idat, Chunk("zZZZ", Bytes{1}), iend}), ""},
      {"bad CRC in PLTE", test::PngFile({ihdr, BadCrc(plte), idat, iend}), "PLTE: CRC error"},
      {"bad CRC in IDAT", test::PngFile({ihdr, plte, BadCrc(idat), iend}), "IDAT: CRC error"},
      {"bad CRC in IEND", test::PngFile({ihdr, plte, idat, BadCrc(iend)}), "IEND: CRC error"},
      {"bad Adler-32", test::PngFile({ihdr, plte, badAdler, iend}), "IDAT: incorrect data check"},
      {"cut before IEND", test::PngFile({ihdr, plte, idat}), "unexpected end of file"},
      {"cut inside IEND", test::Truncated(good, good.size() - 2), "unexpected end of file"},
      {"unknown critical chunk after the image data",
       test::PngFile({ihdr, plte, idat, Chunk("ZZZZ", Bytes{1}), iend}),
       "ZZZZ: unhandled critical chunk"},
      {"empty unknown critical chunk after the image data",
       test::PngFile({ihdr, plte, idat, Chunk("ZZZZ"), iend}), "ZZZZ: unhandled critical chunk"},
      {"compressed stream going on for 1 GiB after the last row",
       test::PngFile({ihdr, plte, Chunk("IDAT", test::DeflateBomb(rows, 1024)), iend}),
       "too much image data after the last row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::TempDir dir;
    const fs::path file = dir / "damaged.png";
    test::WriteBytes(file, c.bytes);
    const Outcome plain = RunTool({"-o", (dir / "plain").string(), file.string()});
    const Outcome prepared = RunTool({"prepare", file.string(), (dir / "prepared.png").string()});
    EXPECT_EQ(ProblemOf(plain), c.problem) << plain.err;
    EXPECT_EQ(ProblemOf(prepared), c.problem) << prepared.err;
    if (!c.problem.empty()) {
      EXPECT_EQ(plain.code, 1);
      EXPECT_EQ(plain.err,
                "chromaline-cli: " + file.string() + ": cannot decode PNG: " + c.problem + "\n");
      EXPECT_EQ(prepared.code, 1);
      EXPECT_EQ(prepared.err,
                "chromaline-cli: " + file.string() + ": cannot read PNG: " + c.problem + "\n");
      EXPECT_FALSE(fs::exists(dir / "prepared.png"));
    }
  }
}

}  // namespace
}  // namespace chromaline::cli
