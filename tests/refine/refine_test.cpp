#include "refine/refine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "convert/conversion_run.h"
#include "convert/files_view.h"
#include "convert/window_converter.h"
#include "output/intermediate_files.h"
#include "output/target_file.h"
#include "refine/refine_dither.h"
#include "refine/refine_error_beam.h"
#include "refine/refine_problem.h"
#include "refine/refine_render.h"
#include "refine/refine_search.h"
#include "report/status_texts.h"
#include "support/atari_pictures.h"
#include "support/editor_file_renderer.h"
#include "support/png_fixtures.h"
#include "support/run_picture.h"
#include "support/temp_dir.h"

namespace chromaline {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr int kRows = 60;
constexpr std::uint64_t kEffort = 400'000;

struct Config {
  std::string name;
  std::function<void(Settings&)> apply;
};

void PrintTo(const Config& c, std::ostream* os) { *os << c.name; }

const std::vector<Config>& AllConfigs() {
  static const std::vector<Config> configs{
      {"6502_4", [](Settings&) {}},
      {"6502_4_restart", [](Settings& s) { command::raster_reload(s); }},
      {"6502_4_solid_off", [](Settings& s) { command::bkg_const(s); }},
      {"6502_4_gedplus_offset3",
       [](Settings& s) { command::targetMode(s, kGedPlus), command::tune(s, 4); }},
      {"6502_4_pgr_restart",
       [](Settings& s) { command::targetMode(s, kPgr), command::raster_reload(s); }},
      {"6502_4_auto_cie76", [](Settings& s) { command::automatic(s), command::distance(s, 2); }},
      {"dli_4", [](Settings& s) { command::targetMode(s, kDli); }},
      {"dli_4_restart",
       [](Settings& s) { command::targetMode(s, kDli), command::raster_reload(s); }},
      {"6502_9", [](Settings& s) { command::gr10(s); }},
      {"6502_9_solid_off", [](Settings& s) { command::gr10(s), command::bkg_const(s); }},
      {"dli_9", [](Settings& s) { command::gr10(s), command::targetMode(s, kDli); }},
      {"6502_16", [](Settings& s) { command::gr9(s); }},
      {"dli_16", [](Settings& s) { command::gr9(s), command::targetMode(s, kDli); }},
      {"6502_9_gedplus_offset5",
       [](Settings& s) {
         command::gr10(s), command::targetMode(s, kGedPlus), command::tune(s, 6);
       }},
      {"65816_4", [](Settings& s) { command::cpu65816(s); }},
      {"65816_4_restart", [](Settings& s) { command::cpu65816(s), command::raster_reload(s); }},
      {"65816_9", [](Settings& s) { command::cpu65816(s), command::gr10(s); }},
      {"65816_16", [](Settings& s) { command::cpu65816(s), command::gr9(s); }},
      {"6502_4_floyd", [](Settings& s) { s.ditherRegisters = kDitherFloyd; }},
      {"6502_4_restart_atkinson",
       [](Settings& s) { command::raster_reload(s), s.ditherRegisters = kDitherAtkinson; }},
      {"6502_9_atkinson_unrefined",
       [](Settings& s) {
         command::gr10(s), s.refine = false, s.ditherRegisters = kDitherAtkinson;
       }},
      {"6502_16_floyd", [](Settings& s) { command::gr9(s), s.ditherRegisters = kDitherFloyd; }},
      // Floyd-Steinberg with Refine chooses the schedule for the dither itself.
      {"6502_4_restart_floyd",
       [](Settings& s) { command::raster_reload(s), s.ditherRegisters = kDitherFloyd; }},
      {"6502_4_solid_off_floyd",
       [](Settings& s) { command::bkg_const(s), s.ditherRegisters = kDitherFloyd; }},
      {"dli_4_floyd",
       [](Settings& s) { command::targetMode(s, kDli), s.ditherRegisters = kDitherFloyd; }},
      {"6502_9_gedplus_offset5_floyd",
       [](Settings& s) {
         command::gr10(s), command::targetMode(s, kGedPlus), command::tune(s, 6);
         s.ditherRegisters = kDitherFloyd;
       }},
      {"65816_4_floyd",
       [](Settings& s) { command::cpu65816(s), s.ditherRegisters = kDitherFloyd; }},
      {"65816_4_bayer4_unrefined",
       [](Settings& s) {
         command::cpu65816(s), s.refine = false, s.ditherRegisters = kDitherBayer4;
       }},
  };
  return configs;
}

// The configurations whose settings pass `applies`.
std::vector<Config> Configs(bool (*applies)(const Settings&)) {
  std::vector<Config> chosen;
  for (const Config& config : AllConfigs()) {
    Settings s;
    config.apply(s);
    if (applies(s)) chosen.push_back(config);
  }
  return chosen;
}

bool Every(const Settings&) { return true; }
// A 16-shade record is one colour.
bool SeveralColoursARecord(const Settings& s) { return !s.SixteenShades(); }
// The editor file holds the 6502 layout only, and line programs for 4 and 9 colours.
bool EditorLayout(const Settings& s) { return s.cpu6502(); }
bool EditorPrograms(const Settings& s) { return s.cpu6502() && !s.SixteenShades(); }

class RefineRunTest : public ::testing::TestWithParam<Config> {
 protected:
  void SetUp() override {
    test::WritePng(input / "pic.png", test::AtariOrderedSpec(kRows));
    settings.refine = true;
    settings.refineEffort = kEffort;
    GetParam().apply(settings);
    result = test::RunPicture(settings, input / "pic.png", 0, output.path(), *preview);
    ASSERT_TRUE(result.filesWritten());
    mic = test::ReadFileBytes(output / "output.mic");
    rcl = test::ReadFileBytes(output / "output.rcl");
    mch = test::ReadFileBytes(output / "output.mch");
  }

  std::size_t RecordSize() const { return std::size_t(ColorRecordSize(settings)); }
  std::size_t Restart() const { return settings.raster_reload ? 3 : 0; }
  std::size_t Segments() const { return std::size_t(settings.SegmentsPerLine()); }
  // The first colour record of line `line`.
  const std::uint8_t* LineRecords(int line) const {
    return rcl.data() + RasterRecordOffset(settings, line, 0);
  }

  test::TempDir input, output;
  Settings settings;
  std::unique_ptr<PreviewBitmap> preview = std::make_unique<PreviewBitmap>();
  RunResult result;
  Bytes mic, rcl, mch;
};

TEST_P(RefineRunTest, FilesKeepTheirShapeAndTheStatusSaysRefined) {
  EXPECT_EQ(mic.size(), kBitmapFileSize);
  EXPECT_EQ(rcl.size(), RasterFileSize(settings));
  EXPECT_EQ(mch.size(), kTargetFileSize);
  const auto header = RasterHeader(settings);
  EXPECT_TRUE(std::equal(header.begin(), header.end(), rcl.begin()));
  const std::string status = RunTextsOf(result, settings).runStatus;
  EXPECT_EQ(status.ends_with(" ; refined"), settings.refine) << status;
}

class RefineRecordTest : public RefineRunTest {};

TEST_P(RefineRecordTest, NoRecordChangesMoreThanOneColour) {
  const std::size_t size = RecordSize();
  std::vector<std::uint8_t> before(rcl.begin() + kRasterHeaderSize,
                                   rcl.begin() + kRasterHeaderSize + std::ptrdiff_t(size));
  for (int line = 0; line < 240; ++line) {
    const std::uint8_t* records = LineRecords(line);
    // A restart record sets registers 1 to 3 freely; the background stays.
    if (settings.raster_reload) std::copy_n(records - 3, 3, before.begin());
    for (std::size_t s = 0; s < Segments(); ++s) {
      const std::uint8_t* record = records + s * size;
      int changed = 0;
      for (std::size_t k = 0; k < size; ++k) changed += record[k] != before[k] ? 1 : 0;
      EXPECT_LE(changed, 1) << "line " << line << " record " << s;
      before.assign(record, record + size);
    }
  }
}

// Every pixel shows the register its Atari pixel stores, in the colour the record of the segment
// the pixel lies in gives it (in the 16-shade mode, the record's colour shaded by the 4 bits).
TEST_P(RefineRunTest, PreviewIsWhatTheFilesShow) {
  const std::vector<std::uint8_t> shown =
      test::RenderIntermediateFiles(mic, rcl, settings.ColorCount(), settings.TargetMode);
  for (int line = 0; line < kRows; ++line) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(RgbOnly(settings.CurrentPalette[shown[line * 320 + x]]), preview->Pixel(x, line))
          << "line " << line << " x " << x;
    }
  }
}

// The editor file's register image and line programs, played back, give every colour record of
// output.rcl: each change slot stores the one colour its record changes.
class RefineEditorProgramTest : public RefineRunTest {};

TEST_P(RefineEditorProgramTest, EditorProgramsReproduceTheRecords) {
  const std::size_t size = RecordSize();
  const auto positionOf = [&](int reg) {
    if (settings.PixelMode == PixelModes::kNineColours) return reg - 18;
    return reg == 26 ? 3 : reg - 22;
  };
  std::vector<std::uint8_t> colours(rcl.begin() + kRasterHeaderSize,
                                    rcl.begin() + kRasterHeaderSize + std::ptrdiff_t(size));
  const bool pgr = settings.TargetMode == kPgr;
  for (int line = 0; line < 240; ++line) {
    if (settings.raster_reload) {
      for (int k = 0; k < 3; ++k) colours[k] = mch[mch::ColourTableEntry(1 + k, line)];
    }
    const std::uint8_t* program = mch.data() + mch::LineProgram(line);
    int step = pgr ? 6 : 0;
    std::uint8_t a = 0, xr = 0;
    for (std::size_t s = 0; s < Segments(); ++s) {
      // Loads and one store per slot, in the order the builder writes them.
      for (;; step++) {
        const std::uint8_t code = program[2 * step], value = program[2 * step + 1];
        if (code == 1) a = value;
        if (code == 2) xr = value;
        if (code == 129 || code == 130) {
          if (value != 30) colours[positionOf(value)] = code == 129 ? a : xr;
          ++step;
          break;
        }
      }
      const std::uint8_t* record = LineRecords(line) + s * size;
      ASSERT_TRUE(std::equal(colours.begin(), colours.end(), record))
          << "line " << line << " slot " << s;
    }
  }
}

// The editor shows the refined window pixel for pixel: the far half of a 4x1 pixel on a
// segment border included, since the refined window shows it as the display does. In DLI mode
// the tables alone show it too: a refined line's change is in its own entries.
class RefineEditorFileTest : public RefineRunTest {};

TEST_P(RefineEditorFileTest, EditorFileShowsThePreview) {
  std::vector<test::TableReading> readings = {test::TableReading::kReloadedEveryLine};
  if (settings.TargetMode == kDli) readings.push_back(test::TableReading::kTablesOnly);
  for (const test::TableReading reading : readings) {
    const std::vector<std::uint8_t> shown = test::RenderEditorFile(mch, reading);
    for (int line = 0; line < kRows; ++line) {
      for (int x = 0; x < 320; ++x) {
        ASSERT_EQ(RgbOnly(settings.CurrentPalette[shown[line * 320 + x]]), preview->Pixel(x, line))
            << "reading " << int(reading) << " line " << line << " x " << x;
      }
    }
  }
}

const auto kConfigName = [](const auto& info) { return info.param.name; };
INSTANTIATE_TEST_SUITE_P(EveryModeAndCpu, RefineRunTest, ::testing::ValuesIn(Configs(Every)),
                         kConfigName);
INSTANTIATE_TEST_SUITE_P(SeveralColoursARecord, RefineRecordTest,
                         ::testing::ValuesIn(Configs(SeveralColoursARecord)), kConfigName);
INSTANTIATE_TEST_SUITE_P(EditorLayout, RefineEditorFileTest,
                         ::testing::ValuesIn(Configs(EditorLayout)), kConfigName);
INSTANTIATE_TEST_SUITE_P(EditorPrograms, RefineEditorProgramTest,
                         ::testing::ValuesIn(Configs(EditorPrograms)), kConfigName);

// A window converted in memory, then refined.
struct Refined {
  Refined(Settings s, SourcePicture source, int threads, std::uint64_t effort = kEffort)
      : picture(std::move(source)) {
    s.refine = true;
    WindowConverter window(s, picture, *preview);
    window.Convert(0);
    onePassRaster = RasterBytes = window.RasterBytes();
    onePassBitmap = BitmapBytes = window.BitmapBytes();
    RunMatchedPixels = window.RunMatchedPixels();
    report =
        RefineWindow({s, picture, 0, window.WindowEnd(), window.Schedule()},
                     UniformLayouts(s, window.WindowEnd()),
                     {BitmapBytes, RasterBytes, *preview, RunMatchedPixels}, {effort, threads});
  }
  SourcePicture picture;
  std::unique_ptr<PreviewBitmap> preview = std::make_unique<PreviewBitmap>();
  Bytes BitmapBytes, RasterBytes, onePassRaster, onePassBitmap;
  std::uint32_t RunMatchedPixels = 0;
  RefineReport report;
};

SourcePicture LoadedPicture(const Settings& s, const test::PngSpec& spec) {
  test::TempDir dir;
  test::WritePng(dir / "pic.png", spec);
  auto preview = std::make_unique<PreviewBitmap>();
  SourcePicture picture;
  LoadSourcePicture(dir / "pic.png", s, *preview, picture);
  return picture;
}

TEST(RefineWindowTest, SameBytesOnAnyNumberOfThreads) {
  for (const Config& config : std::vector<Config>{
           {"6502_4", [](Settings&) {}},
           {"6502_9", [](Settings& s) { command::gr10(s); }},
           {"65816_4", [](Settings& s) { command::cpu65816(s); }},
           {"6502_4_floyd", [](Settings& s) { s.ditherRegisters = kDitherFloyd; }}}) {
    SCOPED_TRACE(config.name);
    Settings s;
    config.apply(s);
    const SourcePicture picture = LoadedPicture(s, test::PhotoLikeSpec(40));
    const Refined one(s, picture, 1), two(s, picture, 2), three(s, picture, 3);
    EXPECT_TRUE(one.report.replaced);
    EXPECT_EQ(one.RasterBytes, two.RasterBytes);
    EXPECT_EQ(one.RasterBytes, three.RasterBytes);
    EXPECT_EQ(one.BitmapBytes, three.BitmapBytes);
    EXPECT_EQ(one.preview->bytes(), three.preview->bytes());
    EXPECT_EQ(one.report.refinedCost, three.report.refinedCost);
  }
}

TEST(RefineWindowTest, NeverWorseThanTheOnePassFiles) {
  for (const Config& config : std::vector<Config>{
           {"6502_4", [](Settings&) {}},
           {"6502_4_restart", [](Settings& s) { command::raster_reload(s); }},
           {"6502_9", [](Settings& s) { command::gr10(s); }},
           {"6502_16", [](Settings& s) { command::gr9(s); }},
           {"dli_4", [](Settings& s) { command::targetMode(s, kDli); }},
           // Dithered, the costs are those of the dither the schedule was chosen for.
           {"6502_4_floyd", [](Settings& s) { s.ditherRegisters = kDitherFloyd; }},
           {"6502_9_floyd",
            [](Settings& s) { command::gr10(s), s.ditherRegisters = kDitherFloyd; }},
           {"6502_4_restart_floyd",
            [](Settings& s) { command::raster_reload(s), s.ditherRegisters = kDitherFloyd; }}}) {
    SCOPED_TRACE(config.name);
    Settings s;
    config.apply(s);
    const Refined r(s, LoadedPicture(s, test::PhotoLikeSpec(30, 3)), 0, 100'000);
    EXPECT_LE(r.report.refinedCost, r.report.recordedCost);
  }
}

// 16 shades are scored as the display shows them: each hue's sixteen colours are its record's
// colour number ORed with the stored bits, odd luminances included, and the refined cost is that
// of the picture its files show.
TEST(RefineWindowTest, SixteenShadesAreScoredAsTheDisplayShowsThem) {
  Settings s;
  command::gr9(s);
  const SourcePicture picture = LoadedPicture(s, test::AtariOrderedSpec(kRows));
  const refine::Problem problem(s, picture, 0, kRows, UniformLayouts(s, kRows));
  for (int h = 0; h < 16; ++h) {
    for (int k = 0; k < 16; ++k) {
      EXPECT_EQ(problem.pool.Rgb(refine::HueColours(problem, h)[k]),
                RgbOnly(s.CurrentPalette[h * 16 + k]));
    }
  }
  const Refined r(s, picture, 1, 100'000);
  ASSERT_TRUE(r.report.replaced);
  const Bytes shown = DecodeWindowFiles(s, r.BitmapBytes, r.RasterBytes, kRows);
  double cost = 0;
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < kSourceWidth; ++x) {
      const ColorVector v =
          VectorOf(s.CurrentPalette[shown[std::size_t(y) * kSourceWidth + x]], s.DistanceMode);
      cost += std::sqrt(Distance(problem.OwnVector(picture.RowAsRead(y)[x]), v));
    }
  }
  EXPECT_NEAR(r.report.refinedCost, cost, 1e-9 * cost);
  EXPECT_LE(r.report.refinedCost, r.report.recordedCost);
}

// A picture built in memory whose 256 remapped colours are no palette entries leaves no room in
// the pool for all the shades the display shows: the nearest colour it holds stands in.
TEST(RefineWindowTest, SixteenShadesOfAPictureWithNoPaletteColours) {
  Settings s;
  command::gr9(s);
  SourcePicture picture;
  picture.height = 8;
  for (int i = 0; i < 256; ++i) {
    picture.RemappedPalette[i] =
        MakeColor(std::uint8_t(i), std::uint8_t(i * 37 + 1), std::uint8_t(i * 91 + 3));
  }
  for (int i = 0; i < picture.height * kSourceWidth; ++i) {
    picture.pixels.push_back(std::uint8_t(i * 7 / 4));
  }
  const Refined r(s, picture, 1, 20'000);
  EXPECT_LE(r.report.refinedCost, r.report.recordedCost);
}

// Four colours where a line needs two new ones in one segment: the one-pass conversion places
// only the first, the search loads the other a segment early, where it costs nothing.
TEST(RefineWindowTest, LoadsAColourAheadOfItsSegment) {
  Settings s;
  SourcePicture picture;
  picture.height = 1;
  picture.pixels.assign(320, 0);
  for (int i = 0; i < 256; ++i) picture.RemappedPalette[i] = s.CurrentPalette[(i * 38 + 4) & 0xFE];
  const auto paint = [&](int from, int to, std::uint8_t index) {
    std::fill(picture.pixels.begin() + from, picture.pixels.begin() + to, index);
  };
  // Segments of offset 0: 0-13, 14-77, 78-157, then the background. The one-pass conversion
  // starts from the ranked set 0, 1, 5 and reaches segment 2 with 1 and 5, one change short of
  // 1, 2, 3; the search swaps 6 for 2 at segment 1, which needs only 5 and 1.
  paint(0, 8, 5);
  paint(8, 14, 6);
  paint(14, 40, 5);
  paint(40, 78, 1);
  paint(78, 100, 1);
  paint(100, 130, 2);
  paint(130, 158, 3);
  paint(158, 320, 0);
  CountColors(picture);
  const Refined r(s, picture, 1);
  EXPECT_GT(r.report.onePassCost, 0);
  EXPECT_TRUE(r.report.replaced);
  EXPECT_EQ(r.report.refinedCost, 0);
  EXPECT_EQ(r.RunMatchedPixels, 320u);
}

TEST(RefineWindowTest, KeepsTheOnePassResultWhenNothingIsBetter) {
  Settings s;
  SourcePicture picture;
  picture.height = 20;
  picture.pixels.resize(320 * 20);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i)
    picture.pixels[i] = std::uint8_t(i / 2 % 4);
  for (int i = 0; i < 256; ++i) picture.RemappedPalette[i] = s.CurrentPalette[(i * 50) & 0xFE];
  CountColors(picture);
  const Refined r(s, picture, 1);
  EXPECT_FALSE(r.report.replaced);
  EXPECT_EQ(r.RasterBytes, r.onePassRaster);
  EXPECT_EQ(r.BitmapBytes, r.onePassBitmap);
}

// Refine scores every source pixel of a group in its own colour. Pairs of greys 140 and 250 with
// registers 100 and 200 to choose from: the left pixel alone is nearer 100, the pair is served
// far better by 200.
TEST(RefineRenderTest, AGroupShowsTheRegisterNearestToAllItsPixels) {
  Settings s;
  const auto grey = [](std::uint8_t v) { return MakeColor(v, v, v); };
  const std::vector<ColorValue> palette{grey(0),   grey(100), grey(200),
                                        grey(140), grey(250), grey(50)};
  test::TempDir dir;
  test::WritePng(dir / "pairs.png",
                 test::IndexedSpec(320, 1, palette, [](std::uint32_t x, std::uint32_t, int) {
                   return x >= 200 ? 0 : x % 2 == 0 ? 3 : 4;  // black is the background
                 }));
  SourcePicture picture;
  auto preview = std::make_unique<PreviewBitmap>();
  ASSERT_EQ(LoadSourcePicture(dir / "pairs.png", s, *preview, picture), LoadStatus::Loaded);
  const refine::Problem problem(s, picture, 0, 1, UniformLayouts(s, 1));
  refine::StateSet set;
  for (int i = 0; i < 3; ++i)
    set.colours[i] = problem.pool.IdOfSource(std::uint8_t(i == 2 ? 5 : i + 1));
  refine::SortColours(set, 3);
  const std::vector<refine::StateSet> states(problem.steps.size(), set);
  const refine::Rendering r = refine::Render(
      problem, picture, refine::PlaceRegisters(problem, states, picture.BackgroundIndex));
  for (int x = 0; x < 200; ++x) {
    ASSERT_EQ(r.rows[std::size_t(x)], RgbOnly(picture.RemappedPalette[2])) << "x " << x;
  }
}

// A front end's control: the progress rises to the whole search and the result is the one
// found without a control; a cancel in the middle throws and leaves the one-pass result alone.
// A prepared picture keeps the colours it stood for before its reduction: a flat grey between two
// Atari greys, reduced to the nearer one everywhere, comes back dithered from both.
TEST(RefineWindowTest, ADitheredRefineReproducesThePictureBeforeItsReduction) {
  Settings s;
  s.ditherRegisters = kDitherFloyd;
  const Palette atari = BuiltinPalette(kDefaultPalette);
  SourcePicture flat =
      LoadedPicture(s, test::IndexedSpec(320, 8, {atari.begin(), atari.end()},
                                         [](std::uint32_t, std::uint32_t, int) { return 0x06u; }));
  const ColorValue dark = RgbOnly(atari[0x06]), light = RgbOnly(atari[0x08]);
  const auto mid = [&](auto part) {
    return static_cast<std::uint8_t>((3 * part(dark) + part(light)) / 4);
  };
  flat.fullColour.assign(flat.pixels.size(), MakeColor(mid(RedOf), mid(GreenOf), mid(BlueOf)));
  const Refined r(s, flat, 1);
  // About a quarter of the window shows the lighter grey (the dither goes by whole lines at
  // first, so the count is over the window).
  int shownLight = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 320; ++x) shownLight += RgbOnly(r.preview->Pixel(x, y)) == light;
  }
  EXPECT_GT(shownLight, 8 * 320 / 8);
  EXPECT_LT(shownLight, 8 * 320 / 2);
}

TEST(RefineWindowTest, ControlReportsProgressAndCancels) {
  for (const Config& config : std::vector<Config>{
           {"6502_4", [](Settings&) {}}, {"6502_9", [](Settings& s) { command::gr10(s); }}}) {
    SCOPED_TRACE(config.name);
    Settings s;
    config.apply(s);
    s.refine = true;
    const SourcePicture picture = LoadedPicture(s, test::PhotoLikeSpec(30, 3));
    const Refined plain(s, picture, 2, 100'000);
    for (const int cancelAt : {-1, 20}) {
      SCOPED_TRACE(cancelAt);
      SourcePicture own = picture;
      auto preview = std::make_unique<PreviewBitmap>();
      WindowConverter window(s, own, *preview);
      window.Convert(0);
      Bytes bitmap = window.BitmapBytes(), raster = window.RasterBytes();
      std::uint32_t matched = window.RunMatchedPixels();
      const PreviewBitmap::Bytes onePassPreview = preview->bytes();
      RefineControl control;
      std::vector<int> seen;
      control.progress = [&](int done, int total) {
        EXPECT_EQ(total, 100);
        seen.push_back(done);
        if (cancelAt >= 0 && done >= cancelAt) control.cancelled = true;
      };
      const auto refine = [&] {
        RefineWindow({s, own, 0, window.WindowEnd(), window.Schedule()},
                     UniformLayouts(s, window.WindowEnd()), {bitmap, raster, *preview, matched},
                     {100'000, 2, &control});
      };
      if (cancelAt < 0) {
        refine();
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), 100);
        EXPECT_EQ(raster, plain.RasterBytes);
        EXPECT_EQ(bitmap, plain.BitmapBytes);
        EXPECT_EQ(preview->bytes(), plain.preview->bytes());
      } else {
        EXPECT_THROW(refine(), RefineCancelled);
        EXPECT_LT(seen.back(), 100);
        EXPECT_EQ(raster, plain.onePassRaster);
        EXPECT_EQ(bitmap, plain.onePassBitmap);
        EXPECT_EQ(preview->bytes(), onePassPreview);
      }
    }
  }
}

}  // namespace
}  // namespace chromaline

namespace chromaline::refine {
namespace {

// A flat colour a quarter of the way from one register to the other: the nearest-register
// mapping never shows the far register; Floyd-Steinberg and the ordered dither show it on a
// quarter of the pixels; Atkinson, which passes on only three quarters of each error, on fewer.
TEST(DithererTest, MixesTwoRegistersInProportion) {
  const ColorVector registers[2] = {{0, 0, 0}, {100, 0, 0}};
  const ColorVector own{25, 0, 0};
  for (const auto& [mode, least, most] :
       {std::tuple{kDitherNone, 0, 0}, std::tuple{kDitherFloyd, 78, 82},
        std::tuple{kDitherAtkinson, 20, 79}, std::tuple{kDitherBayer4, 80, 80}}) {
    Ditherer ditherer(mode, 80);
    int far = 0;
    for (int y = 0; y < 4; ++y) {
      for (const int g : ditherer.StartLine(y)) far += ditherer.Choose(g, own, registers, 2);
    }
    EXPECT_GE(far, least) << "mode " << int(mode);
    EXPECT_LE(far, most) << "mode " << int(mode);
  }
}

// A grey ramp 64, 96, 160, 192 on one line, dithered from no error (errors in Y; 0.9 of each
// passed on, 7/16 of it to the right):
//   registers 64 and 192: |e| = 0, 32 (carry 12.6), 19.4 (172.6 shows 192; carry -7.63875),
//     7.63875: 59.03875;
//   registers 112 and 144: 48 (carry -18.9), 34.9 (carry -13.741875), 2.258125 (carry
//     0.88913671875), 48.88913671875: 134.04726171875.
// The ends win, as a dither can mix every shade between them. On a finer ramp (8 shades, 64 to
// 192) the ends still win dithered, where the nearest register alone would pick the middle.
TEST(LiveErrorTest, RegistersAtTheEndsOfARampBeatRegistersAtItsMiddle) {
  const auto grey = [](double y) { return Yuv{y, 0, 0}; };
  const std::vector<Yuv> ramp{grey(64), grey(96), grey(160), grey(192)};
  const Yuv ends[2] = {grey(64), grey(192)}, middle[2] = {grey(112), grey(144)};
  const LiveError fresh(4);
  EXPECT_NEAR(fresh.Score(ramp.data(), 0, 4, ends, 2), 59.03875, 1e-9);
  EXPECT_NEAR(fresh.Score(ramp.data(), 0, 4, middle, 2), 134.04726171875, 1e-9);

  std::vector<Yuv> fine;
  for (int i = 0; i < 8; ++i) fine.push_back(grey(64 + 128.0 * i / 7));
  double nearestEnds = 0, nearestMiddle = 0;
  for (const Yuv& t : fine) {
    nearestEnds += std::min(std::abs(t.y - 64), std::abs(t.y - 192));
    nearestMiddle += std::min(std::abs(t.y - 112), std::abs(t.y - 144));
  }
  ASSERT_GT(nearestEnds, nearestMiddle);
  const LiveError wide(8);
  EXPECT_LT(wide.Score(fine.data(), 0, 8, ends, 2), wide.Score(fine.data(), 0, 8, middle, 2));

  // Scoring leaves the path's error as it was; committing moves it on and says what shows.
  LiveError path(4);
  std::uint8_t chosen[4];
  EXPECT_EQ(path.Commit(ramp.data(), 0, 4, ends, 2, chosen),
            fresh.Score(ramp.data(), 0, 4, ends, 2));
  EXPECT_EQ((std::vector<int>{chosen[0], chosen[1], chosen[2], chosen[3]}),
            (std::vector<int>{0, 0, 1, 1}));
}

// A set one register away from a path's own is scored from the path's traced dither onwards, so
// a trace resumed at any group must give, to the bit, what the whole dither gives, with every
// weighing of the steps between lines; a set that adds a register resumes at the first group
// that showed the register it drops or would choose the one it adds, and everything before it
// shows alike. Colours at the very edge of the RGB cube are wanted as they are inside it and
// clamped outside it.
TEST(LiveErrorTest, ATraceResumedAtAnyGroupScoresExactlyAsTheWholeDither) {
  const std::vector<Yuv> targets{{250, 60, -40}, {12, -30, 80}, {128, 0, 0},   {255, 120, 150},
                                 {3, -90, -110}, {200, 40, 40}, {90, 10, -20}, {140, -60, 30}};
  const std::vector<Yuv> above{{240, 50, -40}, {40, -30, 60}, {110, 0, 10},  {230, 100, 120},
                               {20, -70, -90}, {180, 30, 50}, {100, 0, -10}, {120, -50, 20}};
  const Yuv registers[4] = {{0, 0, 0}, {180, 50, -30}, {60, -40, 70}, {235, 0, 0}};
  const Yuv changed[4] = {{0, 0, 0}, {180, 50, -30}, {100, 20, 20}, {235, 0, 0}};
  const double inf = std::numeric_limits<double>::infinity();
  for (const LiveWeights& weights :
       {LiveWeights{}, kFewChangesFourColours, kFewChangesNineColours, kManyChanges}) {
    SCOPED_TRACE(weights.steadiness);
    LiveError path(8, weights);
    std::uint8_t chosen[8];
    path.Commit(above.data(), 0, 8, registers, 4, chosen);  // a line above and its error row
    path.NextLine();
    std::vector<LiveError::Point> points(8);
    const double whole = path.Score(targets.data(), 0, 8, registers, 4);
    EXPECT_EQ(path.Trace(targets.data(), 0, 8, registers, 4, points.data()), whole);
    const double changedWhole = path.Score(targets.data(), 0, 8, changed, 4);
    bool alike = true;  // every group before g shows alike under both sets
    for (int g = 0; g < 8; ++g) {
      SCOPED_TRACE(g);
      EXPECT_EQ(path.ScoreFrom(targets.data(), g, 8, points[g], registers, 4, inf), whole);
      EXPECT_GT(path.ScoreFrom(targets.data(), g, 8, points[g], registers, 4, whole / 2),
                whole / 2);
      if (alike) {
        EXPECT_EQ(path.ScoreFrom(targets.data(), g, 8, points[g], changed, 4, inf), changedWhole);
      }
      // What each register would be chosen by is what the dither chose by: the chosen one's
      // cost, no lower one elsewhere and none as low before it.
      for (int k = 0; k < 4; ++k) {
        const double cost = path.ChoiceCost(targets.data(), g, points[g], registers[k]);
        if (k == points[g].chosen) {
          EXPECT_EQ(cost, points[g].choice);
        } else if (k < points[g].chosen) {
          EXPECT_GT(cost, points[g].choice);
        } else {
          EXPECT_GE(cost, points[g].choice);
        }
      }
      alike = alike && points[g].chosen != 2 &&
              path.ChoiceCost(targets.data(), g, points[g], changed[2]) > points[g].choice;
    }
    // A committed line scores as it was traced, its steps included.
    LiveError committed = path;
    EXPECT_EQ(committed.Commit(targets.data(), 0, 8, registers, 4, chosen), whole);
  }

  const LiveError fresh(1);
  const Yuv black[1] = {{0, 0, 0}};
  const double inside = 255 - 1e-9, outside = 255 + 1e-9;
  EXPECT_EQ(fresh.Score(&targets[2], 0, 1, black, 1), 128);
  const Yuv nearEdge{inside, 0, 0}, pastEdge{outside, 0, 0};
  EXPECT_EQ(fresh.Score(&nearEdge, 0, 1, black, 1), inside);
  EXPECT_NEAR(fresh.Score(&pastEdge, 0, 1, black, 1), 255, 1e-10);
}

// Where the picture changes smoothly from line to line, a steadied dither keeps each line's
// luminance, smoothed along the line as the eye sees it, near the line above's, where the nearest
// register alone lets lines alternate between lighter and darker mixtures; each line still
// shows about its own mean. A ramp across the line, the same on every line, among four greys.
TEST(LiveErrorTest, ASteadiedDitherKeepsTheLinesOfASmoothPictureAlike) {
  constexpr int kGroups = 64, kLines = 16;
  std::vector<Yuv> ramp;
  for (int g = 0; g < kGroups; ++g) ramp.push_back({40 + 160.0 * g / (kGroups - 1), 0, 0});
  const Yuv greys[4] = {{0, 0, 0}, {85, 0, 0}, {170, 0, 0}, {255, 0, 0}};
  struct Shown {
    double streaks = 0, worstMean = 0;
  };
  const auto dither = [&](const LiveWeights& weights) {
    LiveError error(kGroups, weights);
    std::uint8_t chosen[kGroups];
    std::vector<double> smoothed(kGroups), before(kGroups);
    double wanted = 0;
    for (const Yuv& t : ramp) wanted += t.y / kGroups;
    Shown shown;
    for (int y = 0; y < kLines; ++y) {
      if (y > 0) error.NextLine();
      error.Commit(ramp.data(), 0, kGroups, greys, 4, chosen);
      double mean = 0;
      for (int g = 0; g < kGroups; ++g) {
        double sum = 0;
        for (int d = -1; d <= 1; ++d) sum += greys[chosen[std::clamp(g + d, 0, kGroups - 1)]].y;
        smoothed[g] = sum / 3;
        mean += greys[chosen[g]].y / kGroups;
        if (y > 0) shown.streaks += std::abs(smoothed[g] - before[g]) / (kGroups * (kLines - 1));
      }
      shown.worstMean = std::max(shown.worstMean, std::abs(mean - wanted));
      before.swap(smoothed);
    }
    return shown;
  };
  const Shown nearest = dither({}), steadied = dither(kFewChangesFourColours);
  EXPECT_LT(steadied.streaks, nearest.streaks / 2);
  EXPECT_LE(steadied.worstMean, nearest.worstMean + 1);
}

}  // namespace
}  // namespace chromaline::refine
