// Photo quality: real photos (and drawings) through the preparation path, with each look and with
// the defaults the preparation had before looks. For each picture: the mean CIE76 difference
// between what the window shows and the picture resized to the same size, pixel by pixel and
// after a Gaussian blur of one pixel of both (so that a good dither is not punished pixel by
// pixel), over the converted window (at most 240 lines); the processor time of the run. Drawings
// are measured as pixel art: each is first made an indexed drawing for the mode, then copied as an
// RGB picture at twice and three times its size, and the copy goes through the preparation; the
// guard compares it with converting the indexed drawing itself with Refine.
//
// The pictures come from Debian packages (scripts/install-bench-data.sh): the sample photos of
// the computer-vision library's examples and a logo of the build tool's documentation. Without
// them the benchmark says so and ends. PHOTO_BENCH_DATA=DIR reads the photos from another folder;
// PHOTO_BENCH_QUICK=1 measures only the defaults; PHOTO_BENCH_GREY=1 only the grey photos;
// PHOTO_BENCH_SHADES=1 only the photos in 16 shades; PHOTO_BENCH_MODES=1 only the table
// of modes; PHOTO_BENCH_MODE=TEXT only the colour photos of the modes whose name holds TEXT
// ("4 colours, 6502", "16 shades"), without the window's import path.
//
// Run on one core: taskset -c 0 ./build/bench/chromaline_photo_bench

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands.h"
#include "colour/perceived_difference.h"
#include "convert/conversion_run.h"
#include "photo_window.h"
#include "prepare/look.h"
#include "prepare/picture_scaler.h"
#include "prepare/prepared_picture.h"
#include "refine/refine_error_beam.h"
#include "source/png_reader.h"
#include "support/run_picture.h"
#include "support/temp_dir.h"

namespace chromaline::bench {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPhotoFolder = "/usr/share/doc/opencv-doc/examples/data";
constexpr const char* kLogoFile = "/usr/share/doc/cmake-data/CMakeLogo.gif";

// Faces, animals, landscape and town, high contrast, colourful.
constexpr std::array<const char*, 9> kPhotos{"baboon.jpg",       "fruits.jpg",  "building.jpg",
                                             "butterfly.jpg",    "messi5.jpg",  "orange.jpg",
                                             "squirrel_cls.jpg", "leuvenA.jpg", "chicky_512.png"};
// Logos with text and a cartoon.
constexpr std::array<const char*, 3> kDrawings{"opencv-logo.png", "LinuxLogo.jpg", "HappyFish.jpg"};

fs::path PhotoFolder() {
  const char* folder = std::getenv("PHOTO_BENCH_DATA");
  return folder ? fs::path(folder) : fs::path(kPhotoFolder);
}

// An RGB picture in doubles, 0 to 255; the measure is the core's (colour/perceived_difference.h),
// the one the window and the tool show.
using Rgb = ColourField;

Rgb FromColours(const std::vector<ColorValue>& colours, int width, int height) {
  return ColourField::Of(colours, width, height);
}

// The first `lines` rows.
Rgb Top(const Rgb& in, int lines) {
  Rgb r{in.width, lines, {}};
  r.values.assign(in.values.begin(), in.values.begin() + std::size_t(in.width) * lines * 3);
  return r;
}

struct Error {
  double pixel = 0, blurred = 0;
};

Error Compare(const Rgb& shown, const Rgb& reference) {
  const Rgb ref = Top(reference, shown.height);
  return {MeanCie76(shown, ref), MeanCie76(GaussianBlurred(shown), GaussianBlurred(ref))};
}

Rgb ShownWindow(const PreviewBitmap& preview, int lines) {
  std::vector<ColorValue> colours;
  for (int y = 0; y < lines; ++y) {
    for (int x = 0; x < kSourceWidth; ++x) colours.push_back(RgbOnly(preview.Pixel(x, y)));
  }
  return FromColours(colours, kSourceWidth, lines);
}

// How a picture is prepared and converted.
struct Variant {
  std::string name;
  std::optional<Look> look;  // empty: the defaults before looks (nothing applied)
  std::function<void(Settings&, PrepareSettings&)> apply = [](Settings&, PrepareSettings&) {};
};

// The processor time of the whole process (every thread): on a shared machine a wall clock
// measures the neighbours too.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Outcome {
  Error error;
  double seconds = 0;
  Look look = Look::Auto;
  int lines = 0;
  PreparedPicture prepared;
  Rgb shown;
};

// The window of `file` as `v` prepares and converts it; the time is the conversion's.
Outcome Convert(const fs::path& file, const Variant& v) {
  Settings s;
  PrepareSettings prep;
  Outcome o;
  v.apply(s, prep);
  if (v.look) {
    LookedPicture looked = PrepareWithLook(PictureInput::File(file), *v.look, {}, prep, s);
    o.look = looked.look;
    o.prepared = std::move(looked.picture);
  } else {
    o.prepared = PreparePicture(file, prep, s);
  }
  test::TempDir out;
  auto preview = std::make_unique<PreviewBitmap>();
  const double start = CpuSeconds();
  const RunResult r =
      test::RunPicture(s, {ToPngPicture(o.prepared), file.filename()}, 0, out.path(), *preview);
  o.seconds = CpuSeconds() - start;
  o.lines = r.windowEnd - r.windowStart;
  o.shown = ShownWindow(*preview, o.lines);
  return o;
}

Outcome Measure(const fs::path& file, const Variant& v, const Rgb& reference) {
  Outcome o = Convert(file, v);
  o.error = Compare(o.shown, reference);
  return o;
}

// The photo resized as the preparation resizes it (320 columns, lanczos3), no palette.
Rgb Reference(const fs::path& file) {
  PrepareSettings full;
  full.columns = ColumnsMode::Full;
  const ScaledPicture scaled = ScalePicture(PictureInput::File(file), full, Settings{}.PixelMask());
  Rgb r{scaled.columns, scaled.height, {}};
  for (const std::uint8_t v : scaled.rgb) r.values.push_back(v);
  return r;
}

// The bound no schedule passes: the prepared picture's colours (at the mode's columns) dithered
// into the whole palette, no registers, as the dither-aware search dithers.
// With `greys`, the bound of 16 shades on a grey picture: the luminance dithered into the 16
// greys of the palette's first hue. `width`: the source pixels of a column (2 or 4).
Error WholePaletteBound(const PreparedPicture& p, const Rgb& reference, int width = 2,
                        bool greys = false) {
  const Palette atari = Settings{}.CurrentPalette;
  std::vector<refine::Yuv> colours;
  std::vector<ColorValue> rgb;
  for (int i = 0; i < (greys ? 16 : 256); i += greys ? 1 : 2) {
    colours.push_back(refine::YuvOf(RgbOnly(atari[i])));
    rgb.push_back(RgbOnly(atari[i]));
  }
  const int lines = std::min(kWindowLines, p.height), groups = kSourceWidth / width;
  refine::LiveError error(groups);
  std::vector<ColorValue> shown;
  std::vector<std::uint8_t> chosen(groups);
  for (int y = 0; y < lines; ++y) {
    if (y > 0) error.NextLine();
    std::vector<refine::Yuv> targets;
    for (int g = 0; g < groups; ++g) {
      refine::Yuv sum{0, 0, 0};
      for (int k = 0; k < width; ++k) {
        const refine::Yuv c =
            refine::YuvOf(p.fullColour[std::size_t(y) * kSourceWidth + width * g + k]);
        sum = {sum.y + c.y, sum.u + c.u, sum.v + c.v};
      }
      targets.push_back({sum.y / width, greys ? 0 : sum.u / width, greys ? 0 : sum.v / width});
    }
    error.Commit(targets.data(), 0, groups, colours.data(), int(colours.size()), chosen.data());
    for (int g = 0; g < groups; ++g) shown.insert(shown.end(), width, rgb[chosen[g]]);
  }
  return Compare(FromColours(shown, kSourceWidth, lines), reference);
}

// Line streaks: the mean |dL*| between neighbouring rows after a 3-pixel horizontal blur, so
// that a dither within a line does not count and a change of the whole line does.
double Streaks(const Rgb& picture) {
  const auto lightness = [&](int x, int y) {
    double mean[3] = {0, 0, 0};
    for (int dx = -1; dx <= 1; ++dx) {
      const double* c = picture.At(std::clamp(x + dx, 0, picture.width - 1), y);
      for (int i = 0; i < 3; ++i) mean[i] += c[i] / 3;
    }
    return Cie76Lab(mean)[0];
  };
  double total = 0;
  for (int y = 0; y + 1 < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x)
      total += std::abs(lightness(x, y + 1) - lightness(x, y));
  }
  return picture.height > 1 ? total / (double(picture.width) * (picture.height - 1)) : 0;
}

// The prepared picture's window as its palette shows it, before any register is chosen.
Rgb PreparedWindow(const PreparedPicture& p) {
  const int lines = std::min(kWindowLines, p.height);
  std::vector<ColorValue> colours;
  for (std::size_t i = 0; i < std::size_t(lines) * kSourceWidth; ++i) {
    colours.push_back(RgbOnly(p.palette[p.pixels[i]]));
  }
  return FromColours(colours, kSourceWidth, lines);
}

const char* LookWord(Look look) { return WordOf(kLookWords, look).data(); }

std::vector<Variant> PhotoVariants() {
  const auto old = [](Settings& s, PrepareSettings& p) {
    p.dither = DitherKind::FloydSteinberg;
    s.refine = true;
  };
  std::vector<Variant> v{{"defaults (auto)", Look::Auto}, {"before looks", std::nullopt}};
  if (std::getenv("PHOTO_BENCH_QUICK")) return v;
  v.push_back({"photo", Look::Photo});
  v.push_back({"drawing", Look::Drawing});
  v.push_back({"dither+refine (best before)", std::nullopt, old});
  v.push_back({"photo 9c", Look::Photo, [](Settings& s, PrepareSettings&) { command::gr10(s); }});
  v.push_back({"best before 9c", std::nullopt,
               [old](Settings& s, PrepareSettings& p) { old(s, p), command::gr10(s); }});
  v.push_back(
      {"photo 65816", Look::Photo, [](Settings& s, PrepareSettings&) { command::cpu65816(s); }});
  v.push_back({"best before 65816", std::nullopt,
               [old](Settings& s, PrepareSettings& p) { old(s, p), command::cpu65816(s); }});
  v.push_back({"photo 65816 9c", Look::Photo,
               [](Settings& s, PrepareSettings&) { command::cpu65816(s), command::gr10(s); }});
  v.push_back({"best before 65816 9c", std::nullopt, [old](Settings& s, PrepareSettings& p) {
                 old(s, p), command::cpu65816(s), command::gr10(s);
               }});
  return v;
}

void PrintPhotos() {
  const std::vector<Variant> variants = PhotoVariants();
  std::vector<Error> sums(variants.size());
  Error boundSum;
  double slowest = 0;
  int counted = 0;
  std::printf(
      "Photos: mean CIE76 per pixel / after a 1-pixel Gaussian blur, window <= 240 lines\n");
  std::printf("%-18s %-30s %-8s %8s %8s %7s\n", "photo", "options", "look", "pixel", "blurred",
              "s");
  for (const char* name : kPhotos) {
    const fs::path file = PhotoFolder() / name;
    const Rgb reference = Reference(file);
    for (std::size_t i = 0; i < variants.size(); ++i) {
      const Outcome o = Measure(file, variants[i], reference);
      std::printf("%-18s %-30s %-8s %8.2f %8.2f %7.3f\n", name, variants[i].name.c_str(),
                  variants[i].look ? LookWord(o.look) : "-", o.error.pixel, o.error.blurred,
                  o.seconds);
      sums[i].pixel += o.error.pixel;
      sums[i].blurred += o.error.blurred;
      if (i == 0) {
        slowest = std::max(slowest, o.seconds);
        const Error bound = WholePaletteBound(o.prepared, reference);
        std::printf("%-18s %-30s %-8s %8.2f %8.2f\n", name, "bound: whole palette, 160 col", "-",
                    bound.pixel, bound.blurred);
        boundSum.pixel += bound.pixel;
        boundSum.blurred += bound.blurred;
      }
    }
    ++counted;
  }
  std::printf("\n%-49s %8s %8s\n", "mean over the photos", "pixel", "blurred");
  for (std::size_t i = 0; i < variants.size(); ++i) {
    std::printf("%-49s %8.2f %8.2f\n", variants[i].name.c_str(), sums[i].pixel / counted,
                sums[i].blurred / counted);
  }
  std::printf("%-49s %8.2f %8.2f\n", "bound: whole palette, 160 columns", boundSum.pixel / counted,
              boundSum.blurred / counted);
  std::printf("slowest window with the defaults: %.3f s\n\n", slowest);
}

// A pixel mode and processor, as the window's commands choose them.
struct Mode {
  const char* name;
  std::vector<std::string_view> actions;  // app::kCommands ids, applied in order
  int width;                              // source pixels a column
  bool shades;                            // 16 shades of one hue
};

const std::vector<Mode>& Modes() {
  static const std::vector<Mode> modes{
      {"4 colours, 6502", {}, 2, false},       {"4 colours, 65816", {"cpu65816"}, 2, false},
      {"9 colours, 6502", {"gr10"}, 4, false}, {"9 colours, 65816", {"gr10", "cpu65816"}, 4, false},
      {"16 shades, 6502", {"gr9"}, 4, true},
  };
  return modes;
}

void ApplyCommands(Settings& s, const std::vector<std::string_view>& actions) {
  for (const std::string_view id : actions) {
    for (const app::Command& c : app::kCommands) {
      if (c.id == id && c.change) c.change(s, c.tag);
    }
  }
}

// Grey photos, each a group of its own in every mode.
constexpr std::array<const char*, 4> kGreyPhotos{"basketball1.png", "box_in_scene.png",
                                                 "left01.jpg", "blox.jpg"};

// One mode's figures over a group of photos: the tool's default, the window's import path, the
// bound, and the streaks of the default beside the prepared picture's.
struct ModeSums {
  double tool = 0, window = 0, bound = 0, streaks = 0, preparedStreaks = 0, slowest = 0;
  int photos = 0, bounded = 0;
};

void MeasureInMode(const Mode& mode, const char* name, bool grey, bool window, ModeSums& sums) {
  const fs::path file = PhotoFolder() / name;
  const Rgb reference = Reference(file);
  const Variant tool{"defaults", Look::Auto,
                     [&mode](Settings& s, PrepareSettings&) { ApplyCommands(s, mode.actions); }};
  const Outcome o = Measure(file, tool, reference);
  const double own = Streaks(Top(reference, o.lines));
  const double streaks = Streaks(o.shown) - own;
  const double prepared = Streaks(PreparedWindow(o.prepared)) - own;
  std::printf("%-18s %-8s %8.2f", name, LookWord(o.look), o.error.blurred);
  sums.tool += o.error.blurred;
  if (window) {
    const PreviewBitmap shown = WindowImport(file, mode.actions);
    const double w = Compare(ShownWindow(shown, o.lines), reference).blurred;
    std::printf(" %8.2f", w);
    sums.window += w;
  } else {
    std::printf(" %8s", "-");
  }
  if (!mode.shades || grey) {
    const double bound = WholePaletteBound(o.prepared, reference, mode.width, mode.shades).blurred;
    std::printf(" %8.2f %6.2fx", bound, o.error.blurred / bound);
    sums.bound += bound;
    ++sums.bounded;
  } else {
    std::printf(" %8s %7s", "-", "-");
  }
  std::printf(" %+8.2f %+8.2f %7.3f\n", streaks, prepared, o.seconds);
  sums.streaks += streaks;
  sums.preparedStreaks += prepared;
  sums.slowest = std::max(sums.slowest, o.seconds);
  ++sums.photos;
}

void PrintModeGroup(const Mode& mode, const char* group, bool grey, bool window) {
  std::printf("%s, %s\n", mode.name, group);
  ModeSums sums;
  if (grey) {
    for (const char* name : kGreyPhotos) MeasureInMode(mode, name, true, window, sums);
  } else {
    for (const char* name : kPhotos) MeasureInMode(mode, name, false, window, sums);
  }
  const double n = sums.photos;
  std::printf("%-27s %8.2f", "mean", sums.tool / n);
  window ? std::printf(" %8.2f", sums.window / n) : std::printf(" %8s", "-");
  if (sums.bounded) {
    std::printf(" %8.2f %6.2fx", sums.bound / sums.bounded, sums.tool / sums.bound);
  } else {
    std::printf(" %8s %7s", "-", "-");
  }
  std::printf(" %+8.2f %+8.2f %7.3f (slowest)\n\n", sums.streaks / n, sums.preparedStreaks / n,
              sums.slowest);
}

// Every mode: the tool's defaults, the window's import path and the mode's bound, mean CIE76
// after a 1-pixel blur; streaks above the photo's own.
void PrintModes(bool window) {
  std::printf(
      "Modes: mean CIE76 after a 1-pixel blur (tool's defaults, window's import path, bound of "
      "the mode, default / bound); streaks: mean |dL*| between rows after a 3-pixel horizontal "
      "blur above the photo's own (defaults, prepared picture); processor seconds of the "
      "window\n");
  std::printf("%-18s %-8s %8s %8s %8s %7s %8s %8s %7s\n", "photo", "look", "tool", "window",
              "bound", "ratio", "streaks", "prepared", "s");
  const char* only = std::getenv("PHOTO_BENCH_MODE");
  for (const Mode& mode : Modes()) {
    if (only && std::string_view(mode.name).find(only) == std::string_view::npos) continue;
    PrintModeGroup(mode, "colour photos", false, window);
    if (!only) PrintModeGroup(mode, "grey photos", true, window);
  }
}

// Grey photos: what the preparation makes of them, and how many of the prepared pixels took a
// colour of another hue than the palette's greys (TWR has no grey between black and 73, and a
// dark olive lies nearer to some dark greys than either).
void PrintGreyPhotos() {
  const std::vector<Variant> variants{
      {"defaults (auto)", Look::Auto},
      {"photo", Look::Photo},
      {"drawing", Look::Drawing},
      {"photo 9c", Look::Photo, [](Settings& s, PrepareSettings&) { command::gr10(s); }},
  };
  std::vector<Error> sums(variants.size());
  std::printf(
      "Grey photos: mean CIE76 per pixel / after a 1-pixel blur; prepared pixels of a hue\n");
  std::printf("%-18s %-18s %-8s %8s %8s %8s\n", "photo", "options", "look", "pixel", "blurred",
              "hue %");
  for (const char* name : kGreyPhotos) {
    const fs::path file = PhotoFolder() / name;
    const Rgb reference = Reference(file);
    for (std::size_t i = 0; i < variants.size(); ++i) {
      const Outcome o = Measure(file, variants[i], reference);
      const auto hued = std::count_if(o.prepared.pixels.begin(), o.prepared.pixels.end(),
                                      [](std::uint8_t p) { return p >= 16; });
      std::printf("%-18s %-18s %-8s %8.2f %8.2f %8.2f\n", name, variants[i].name.c_str(),
                  LookWord(o.look), o.error.pixel, o.error.blurred,
                  100.0 * double(hued) / double(o.prepared.pixels.size()));
      sums[i].pixel += o.error.pixel;
      sums[i].blurred += o.error.blurred;
    }
  }
  std::printf("\n%-45s %8s %8s\n", "mean over the grey photos", "pixel", "blurred");
  for (std::size_t i = 0; i < variants.size(); ++i) {
    std::printf("%-45s %8.2f %8.2f\n", variants[i].name.c_str(), sums[i].pixel / kGreyPhotos.size(),
                sums[i].blurred / kGreyPhotos.size());
  }
  std::printf("\n");
}

// What the look is told from, for every photo and drawing as given.
void PrintLookStatistics() {
  std::printf(
      "Look statistics (nearest resize to the mode's columns; the look benchmark holds the "
      "table of kinds)\n");
  std::vector<fs::path> files;
  for (const char* name : kPhotos) files.push_back(PhotoFolder() / name);
  for (const char* name : kDrawings) files.push_back(PhotoFolder() / name);
  if (fs::exists(kLogoFile)) files.push_back(kLogoFile);
  PrepareSettings nearest;
  nearest.filter = ResampleFilter::Nearest;
  for (const fs::path& file : files) {
    const LookStatistics s =
        MeasureLook(ScalePicture(PictureInput::File(file), nearest, Settings{}.PixelMask()));
    std::printf("%-18s flat %.3f smooth %.3f lines %.3f distinct %.4f -> %s\n",
                file.filename().string().c_str(), s.flatShare, s.smoothShare, s.lineShare,
                s.distinctShare, LookWord(ClassifyLook(s)));
  }
  std::printf("\n");
}

// An indexed drawing for the mode made from `file` (320 wide, nearest colours, no dither), and
// its RGB copies at `scales` times its size.
struct Drawn {
  fs::path indexed;
  Rgb colours;
  std::vector<std::pair<int, fs::path>> copies;
};

Drawn MakeDrawing(const fs::path& file, const fs::path& dir, const std::string& stem) {
  PrepareSettings prep;
  prep.fit = {FitKind::Crop, kWindowLines};
  const PreparedPicture p = PreparePicture(file, prep, Settings{});
  Drawn d;
  d.indexed = dir / (stem + ".png");
  WritePreparedPng(d.indexed, p);
  std::vector<ColorValue> colours;
  for (const std::uint8_t i : p.pixels) colours.push_back(RgbOnly(p.palette[i]));
  d.colours = FromColours(colours, kSourceWidth, p.height);
  for (const int scale : {2, 3}) {
    const int w = kSourceWidth * scale, h = p.height * scale;
    std::vector<std::uint8_t> bgr;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const ColorValue c = colours[std::size_t(y / scale) * kSourceWidth + x / scale];
        bgr.insert(bgr.end(), {BlueOf(c), GreenOf(c), RedOf(c)});
      }
    }
    const fs::path copy = dir / (stem + "_" + std::to_string(scale) + "x.png");
    WriteRgbPng(copy, w, h, bgr.data(), std::size_t(w) * 3);
    d.copies.push_back({scale, copy});
  }
  return d;
}

// The indexed drawing converted as it stands, with Refine.
Error ConvertItself(const Drawn& d) {
  Settings s;
  s.refine = true;
  test::TempDir out;
  auto preview = std::make_unique<PreviewBitmap>();
  const RunResult r = test::RunPicture(s, d.indexed, 0, out.path(), *preview);
  return Compare(ShownWindow(*preview, r.windowEnd - r.windowStart), d.colours);
}

void PrintDrawings() {
  test::TempDir dir;
  std::vector<std::pair<std::string, fs::path>> sources;
  for (const char* name : kDrawings) sources.push_back({name, PhotoFolder() / name});
  if (fs::exists(kLogoFile)) sources.push_back({"CMakeLogo.gif", kLogoFile});
  const std::vector<Variant> variants{{"defaults (auto)", Look::Auto},
                                      {"before looks", std::nullopt},
                                      {"photo", Look::Photo},
                                      {"drawing", Look::Drawing}};
  std::printf(
      "Drawings: an indexed drawing copied at 2x and 3x as RGB, prepared; error against "
      "the drawing\n");
  std::printf("%-22s %-16s %-8s %8s %8s %9s %9s %7s\n", "copy", "options", "look", "pixel",
              "blurred", "itself px", "guard", "s");
  double worstGuard = 0;
  std::vector<Error> sums(variants.size());
  int counted = 0;
  for (std::size_t k = 0; k < sources.size(); ++k) {
    const Drawn d = MakeDrawing(sources[k].second, dir.path(), "drawing" + std::to_string(k));
    const Error itself = ConvertItself(d);
    for (const auto& [scale, copy] : d.copies) {
      const std::string label = sources[k].first + " " + std::to_string(scale) + "x";
      for (std::size_t i = 0; i < variants.size(); ++i) {
        const Outcome o = Measure(copy, variants[i], d.colours);
        // How much further from the drawing the copy comes out than the drawing itself.
        const double guard = (o.error.pixel + 1e-9) / (itself.pixel + 1e-9) - 1;
        std::printf("%-22s %-16s %-8s %8.2f %8.2f %9.2f %8.1f%% %7.3f\n", label.c_str(),
                    variants[i].name.c_str(), variants[i].look ? LookWord(o.look) : "-",
                    o.error.pixel, o.error.blurred, itself.pixel, guard * 100, o.seconds);
        if (i == 0) worstGuard = std::max(worstGuard, guard);
        sums[i].pixel += o.error.pixel;
        sums[i].blurred += o.error.blurred;
      }
      ++counted;
    }
  }
  std::printf("\n%-40s %8s %8s\n", "mean over the copies", "pixel", "blurred");
  for (std::size_t i = 0; i < variants.size(); ++i) {
    std::printf("%-40s %8.2f %8.2f\n", variants[i].name.c_str(), sums[i].pixel / counted,
                sums[i].blurred / counted);
  }
  std::printf("worst guard with the defaults: %+.1f%% (at most +5%%)\n\n", worstGuard * 100);
}

// Grey photos in the 16-shade mode, against their bound: the luminance of the prepared picture's
// colours (at the mode's 80 columns) dithered into the palette's 16 greys, no registers.
void PrintGreyShades() {
  const std::vector<Variant> variants{
      {"16 shades (auto)", Look::Auto, [](Settings& s, PrepareSettings&) { command::gr9(s); }},
      {"16 shades photo", Look::Photo, [](Settings& s, PrepareSettings&) { command::gr9(s); }}};
  std::printf("Grey photos in 16 shades: mean CIE76 per pixel / after a 1-pixel Gaussian blur\n");
  std::printf("%-18s %-30s %-8s %8s %8s %7s %7s\n", "photo", "options", "look", "pixel", "blurred",
              "x bound", "s");
  std::vector<double> ratios(variants.size(), 0);
  for (const char* name : kGreyPhotos) {
    const fs::path file = PhotoFolder() / name;
    const Rgb reference = Reference(file);
    std::optional<Error> bound;
    for (std::size_t i = 0; i < variants.size(); ++i) {
      const Outcome o = Measure(file, variants[i], reference);
      if (!bound) bound = WholePaletteBound(o.prepared, reference, 4, true);
      const double ratio = o.error.blurred / bound->blurred;
      ratios[i] += ratio / double(kGreyPhotos.size());
      std::printf("%-18s %-30s %-8s %8.2f %8.2f %7.2f %7.3f\n", name, variants[i].name.c_str(),
                  LookWord(o.look), o.error.pixel, o.error.blurred, ratio, o.seconds);
    }
    std::printf("%-18s %-30s %-8s %8.2f %8.2f\n", name, "bound: 16 greys, 80 columns", "-",
                bound->pixel, bound->blurred);
  }
  for (std::size_t i = 0; i < variants.size(); ++i) {
    std::printf("mean ratio to the bound, %-24s %.2f (at most 1.20)\n", variants[i].name.c_str(),
                ratios[i]);
  }
  // The colour photos in 16 shades with the defaults, for their mean; the whole palette at the
  // mode's 80 columns, no registers, for a scale; streaks above the photo's own (the window's,
  // the prepared picture's) and processor seconds.
  Error sum;
  double streaks = 0, preparedStreaks = 0, slowest = 0, whole = 0;
  std::printf("%-18s %-30s %-8s %8s %8s %8s %8s %8s %7s\n", "photo", "options", "look", "pixel",
              "blurred", "whole", "streaks", "prepared", "s");
  for (const char* name : kPhotos) {
    const fs::path file = PhotoFolder() / name;
    const Rgb reference = Reference(file);
    const Outcome o = Measure(file, variants[0], reference);
    const double own = Streaks(Top(reference, o.lines));
    const double shown = Streaks(o.shown) - own,
                 prepared = Streaks(PreparedWindow(o.prepared)) - own;
    const double palette = WholePaletteBound(o.prepared, reference, 4).blurred;
    std::printf("%-18s %-30s %-8s %8.2f %8.2f %8.2f %+8.2f %+8.2f %7.3f\n", name,
                variants[0].name.c_str(), LookWord(o.look), o.error.pixel, o.error.blurred, palette,
                shown, prepared, o.seconds);
    whole += palette;
    sum.pixel += o.error.pixel;
    sum.blurred += o.error.blurred;
    streaks += shown;
    preparedStreaks += prepared;
    slowest = std::max(slowest, o.seconds);
  }
  const double n = double(kPhotos.size());
  std::printf("%-49s %8.2f %8.2f %8.2f %+8.2f %+8.2f %7.3f (slowest)\n\n",
              "mean over the colour photos, 16 shades", sum.pixel / n, sum.blurred / n, whole / n,
              streaks / n, preparedStreaks / n, slowest);
}

void BM_DefaultWindow(benchmark::State& state, const fs::path& file) {
  for (auto _ : state) {
    const Outcome o = Convert(file, {"defaults", Look::Auto});
    state.SetIterationTime(o.seconds);
    state.counters["lines"] = o.lines;
  }
}

}  // namespace
}  // namespace chromaline::bench

int main(int argc, char** argv) {
  using namespace chromaline::bench;
  benchmark::Initialize(&argc, argv);
  for (const char* name : kPhotos) {
    if (!std::filesystem::exists(PhotoFolder() / name)) {
      std::printf(
          "photo benchmark: %s is missing; install the pictures with "
          "scripts/install-bench-data.sh\n",
          (PhotoFolder() / name).string().c_str());
      return 0;
    }
  }
  if (std::getenv("PHOTO_BENCH_MODE")) {
    PrintModes(false);
    return 0;
  }
  PrintGreyShades();
  if (std::getenv("PHOTO_BENCH_SHADES")) return 0;
  PrintGreyPhotos();
  // PHOTO_BENCH_GREY=1: the grey photos alone.
  if (std::getenv("PHOTO_BENCH_GREY")) return 0;
  const bool window = StartWindow(argc, argv);
  PrintLookStatistics();
  PrintModes(window);
  if (std::getenv("PHOTO_BENCH_MODES")) return 0;
  PrintPhotos();
  PrintDrawings();
  for (const char* name : {"fruits.jpg", "messi5.jpg"}) {
    const std::string label = std::string("photo/window with the defaults/") + name;
    benchmark::RegisterBenchmark(
        label.c_str(),
        [file = PhotoFolder() / name](benchmark::State& st) { BM_DefaultWindow(st, file); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
