// Quality of the converted window against its floor. For each picture and mode: the mean CIE76
// colour difference between the picture as drawn (before remapping and grouping) and what the
// window shows, for the one-pass result, for "Auto", for Refine, and for the palette floor (every
// Atari pixel showing the best of the picture's colours for it, with no register limits); the
// ratios to the floor and the refine time (one core). Also: the one-pass result as its files
// show it ("1p files", which differs from its window where that shows what no register can),
// and "free", the error with a best register set for every segment and no limit on changes
// between segments (how much the one-change rule itself costs). Then the time of one refined
// window per mode on one core and on every core, as benchmarks. REFINE_EVALS=N in the
// environment sets another effort.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "colour/distance.h"
#include "convert/refine.h"
#include "convert/refine_render.h"
#include "convert/refine_search.h"
#include "convert/window_converter.h"
#include "quality_pictures.h"
#include "support/png_fixtures.h"
#include "support/temp_dir.h"

namespace chromaline::bench {
namespace {

namespace fs = std::filesystem;

struct Mode {
  std::string name;
  std::function<void(Settings&)> apply;
  // The 16-shade mode is for pictures whose palette is ordered like the Atari palette (hue in
  // the high nibble): its pictures are given as indices into the Atari palette itself.
  bool atariOrdered = false;
};

const std::vector<Mode>& Modes() {
  static const std::vector<Mode> modes{
      {"6502 4c", [](Settings& s) { command::distance(s, 2); }},
      {"6502 4c YUV", [](Settings&) {}},
      {"6502 9c", [](Settings& s) { command::gr10(s), command::distance(s, 2); }},
      {"6502 16c", [](Settings& s) { command::gr9(s), command::distance(s, 2); }, true},
      {"65816 16c",
       [](Settings& s) { command::gr9(s), command::cpu65816(s), command::distance(s, 2); }, true},
      {"65816 4c", [](Settings& s) { command::cpu65816(s), command::distance(s, 2); }},
      {"65816 9c",
       [](Settings& s) { command::gr10(s), command::cpu65816(s), command::distance(s, 2); }},
  };
  return modes;
}

// The picture files, written once.
struct Pictures {
  Pictures() : all(MakeQualityPictures()) {
    for (const QualityPicture& p : all) {
      const fs::path file = dir.path() / (p.name + ".png");
      const QualityPicture* q = &p;
      test::WritePng(
          file, test::IndexedSpec(320, 240, p.palette, [q](std::uint32_t x, std::uint32_t y, int) {
            return q->indices[y * 320 + x];
          }));
      files.push_back(file);
      const fs::path ordered = dir.path() / (p.name + " atari.png");
      test::WritePng(ordered, AtariOrdered(p));
      orderedFiles.push_back(ordered);
    }
  }
  // The picture as indices of the nearest of the 256 colours of the default Atari palette.
  static test::PngSpec AtariOrdered(const QualityPicture& p) {
    const Palette atari = BuiltinPalette(kDefaultPalette);
    std::vector<ColorValue> palette(atari.begin(), atari.end());
    std::vector<std::uint8_t> nearest(p.palette.size());
    for (std::size_t i = 0; i < p.palette.size(); ++i) {
      const ColorVector v = LabVector(p.palette[i]);
      double best = 1e300;
      for (int a = 0; a < 256; ++a) {
        const double d = Distance(v, LabVector(atari[a]));
        if (d < best) best = d, nearest[i] = static_cast<std::uint8_t>(a);
      }
    }
    return test::IndexedSpec(320, 240, palette,
                             [&p, nearest](std::uint32_t x, std::uint32_t y, int) {
                               return nearest[p.indices[y * 320 + x]];
                             });
  }
  test::TempDir dir;
  std::vector<QualityPicture> all;
  std::vector<fs::path> files;
  std::vector<fs::path> orderedFiles;
  const fs::path& File(const Mode& mode, std::size_t i) const {
    return mode.atariOrdered ? orderedFiles[i] : files[i];
  }
};

Pictures& ThePictures() {
  static Pictures pictures;
  return pictures;
}

// The conversion's own CIE76 distance (lightness weighted 2.55 against a and b), as a
// difference rather than its square.
using Lab = ColorVector;
Lab LabOf(ColorValue c) { return LabVector(c); }
double DeltaE(const Lab& p, const Lab& q) { return std::sqrt(Distance(p, q)); }

// A loaded picture with its one-pass window.
struct Converted {
  SourcePicture source;
  std::unique_ptr<PreviewBitmap> preview = std::make_unique<PreviewBitmap>();
  std::vector<std::uint8_t> bitmap, raster;
  std::uint32_t matched = 0;
  int windowEnd = 0;
};

std::unique_ptr<Converted> ConvertOnePass(const Settings& s, const fs::path& file) {
  auto c = std::make_unique<Converted>();
  LoadSourcePicture(file, s, *c->preview, c->source);
  WindowConverter window(s, c->source, *c->preview);
  window.Convert(0);
  c->bitmap = window.BitmapBytes();
  c->raster = window.RasterBytes();
  c->matched = window.RunMatchedPixels();
  c->windowEnd = window.WindowEnd();
  return c;
}

RefineReport Refine(Settings s, Converted& c, int threads) {
  s.refine = true;
  const char* evals = std::getenv("REFINE_EVALS");
  return RefineWindow(s, c.source, 0, c.windowEnd, UniformLayouts(s, c.windowEnd),
                      {c.bitmap, c.raster, *c.preview, c.matched},
                      {evals ? std::stoull(evals) : kDefaultRefineEffort, threads});
}

double MeanError(const QualityPicture& p, const PreviewBitmap& preview) {
  double total = 0;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) total += DeltaE(LabOf(p.Pixel(x, y)), LabOf(preview.Pixel(x, y)));
  }
  return total / (320 * 240);
}

// Every Atari pixel shows its own colour as the conversion sees it (the remapped colour of its
// stored pixel), as it would with a register for every colour.
double FloorError(const QualityPicture& p, const SourcePicture& source) {
  double total = 0;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      total += DeltaE(LabOf(p.Pixel(x, y)), LabOf(source.RemappedPalette[source.Row(y)[x]]));
    }
  }
  return total / (320 * 240);
}

double RowsError(const QualityPicture& p, const refine::Rendering& r, int end) {
  double total = 0;
  for (int y = 0; y < end; ++y) {
    for (int x = 0; x < 320; ++x) {
      total += DeltaE(LabOf(p.Pixel(x, y)), LabOf(r.rows[std::size_t(y) * 320 + x]));
    }
  }
  return total / (320 * 240);
}

// What the window would show if every segment had its own best register set with no limit on
// the changes between segments: how much the one-change rule itself costs.
double UnchainedError(const QualityPicture& p, const Settings& s, Converted& c) {
  const int end = c.windowEnd;
  const refine::Problem problem(s, c.source, 0, end, UniformLayouts(s, end));
  if (problem.colorCount == 16) return 0;
  std::vector<refine::StateSet> states;
  for (std::size_t t = 0; t < problem.steps.size(); ++t) {
    states.push_back(refine::GreedySet(problem, t, t + 1));
  }
  return RowsError(
      p,
      refine::Render(problem, c.source,
                     refine::PlaceRegisters(problem, states, c.source.BackgroundIndex)),
      end);
}

// The one-pass result as its files show it (differs from its window where the window shows
// what no register can: the ranked first set of the 16-shade mode, the far half of a 4x1 pixel
// on a segment border).
double RecordedError(const QualityPicture& p, const Settings& s, Converted& c) {
  const int end = c.windowEnd;
  const refine::Problem problem(s, c.source, 0, end, UniformLayouts(s, end));
  const auto states = refine::StatesFromRaster(problem, c.raster);
  return RowsError(
      p,
      refine::Render(problem, c.source,
                     refine::PlaceRegisters(problem, states, c.source.BackgroundIndex)),
      end);
}

struct Row {
  double onePass, recorded, autoTuned, refined, floor, unchained, seconds;
};

Row Measure(const Mode& mode, std::size_t picture) {
  Settings s;
  mode.apply(s);
  const QualityPicture& p = ThePictures().all[picture];
  const fs::path& file = ThePictures().File(mode, picture);
  Row row{};
  auto one = ConvertOnePass(s, file);
  row.onePass = MeanError(p, *one->preview);
  row.floor = FloorError(p, one->source);
  row.unchained = UnchainedError(p, s, *one);
  row.recorded = RecordedError(p, s, *one);
  Settings tuned = s;
  command::automatic(tuned);
  row.autoTuned = MeanError(p, *ConvertOnePass(tuned, file)->preview);
  const auto start = std::chrono::steady_clock::now();
  Refine(s, *one, 1);
  row.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  row.refined = MeanError(p, *one->preview);
  return row;
}

void PrintQualityTable() {
  std::printf("%-14s %-12s %8s %8s %8s %8s %8s %7s %7s %7s %7s %7s %8s\n", "picture", "mode",
              "one-pass", "1p files", "auto", "refine", "floor", "1p/fl", "auto/fl", "ref/fl",
              "free/fl", "closer", "refine s");
  for (const Mode& mode : Modes()) {
    double sumOne = 0, sumRefined = 0, sumFree = 0, worstCloser = 1, worstCloserToFiles = 1;
    double maxSeconds = 0;
    bool neverWorse = true, neverWorseFiles = true;
    const std::size_t n = ThePictures().all.size();
    for (std::size_t i = 0; i < n; ++i) {
      const Row r = Measure(mode, i);
      const double closer =
          r.onePass > r.floor ? 1 - (r.refined - r.floor) / (r.onePass - r.floor) : 1;
      const std::string unchained =
          r.unchained > 0 ? std::to_string(r.unchained / r.floor).substr(0, 5) : "-";
      std::printf("%-14s %-12s %8.3f %8.3f %8.3f %8.3f %8.3f %7.3f %7.3f %7.3f %7s %6.0f%% %8.3f\n",
                  ThePictures().all[i].name.c_str(), mode.name.c_str(), r.onePass, r.recorded,
                  r.autoTuned, r.refined, r.floor, r.onePass / r.floor, r.autoTuned / r.floor,
                  r.refined / r.floor, unchained.c_str(), closer * 100, r.seconds);
      const double closerToFiles =
          r.recorded > r.floor ? 1 - (r.refined - r.floor) / (r.recorded - r.floor) : 1;
      worstCloserToFiles = std::min(worstCloserToFiles, closerToFiles);
      sumOne += r.onePass / r.floor;
      sumRefined += r.refined / r.floor;
      sumFree += r.unchained / r.floor;
      worstCloser = std::min(worstCloser, closer);
      maxSeconds = std::max(maxSeconds, r.seconds);
      neverWorse = neverWorse && r.refined <= r.onePass;
      neverWorseFiles = neverWorseFiles && r.refined <= r.recorded + 1e-9;
    }
    std::printf(
        "%-14s %-12s mean ratio one-pass %.3f, refine %.3f, free %.3f; least closer %.0f%% "
        "(to the files %.0f%%); never worse than the window: %s, than its files: %s; "
        "slowest %.3f s\n\n",
        "summary", mode.name.c_str(), sumOne / n, sumRefined / n, sumFree / n, worstCloser * 100,
        worstCloserToFiles * 100, neverWorse ? "yes" : "NO", neverWorseFiles ? "yes" : "NO",
        maxSeconds);
  }
}

void BM_RefineWindow(benchmark::State& state, const Mode& mode, std::size_t picture, int threads) {
  Settings s;
  mode.apply(s);
  for (auto _ : state) {
    state.PauseTiming();
    auto one = ConvertOnePass(s, ThePictures().File(mode, picture));
    state.ResumeTiming();
    const RefineReport report = Refine(s, *one, threads);
    benchmark::DoNotOptimize(report.refinedCost);
    state.counters["evaluations"] = double(report.evaluations);
  }
}

}  // namespace
}  // namespace chromaline::bench

int main(int argc, char** argv) {
  using namespace chromaline::bench;
  benchmark::Initialize(&argc, argv);
  PrintQualityTable();
  for (const Mode& mode : Modes()) {
    for (int threads : {1, 0}) {
      const std::string name =
          "refine/" + mode.name + "/photo/" + (threads == 1 ? "1 core" : "all cores");
      benchmark::RegisterBenchmark(
          name.c_str(),
          [&mode, threads](benchmark::State& st) { BM_RefineWindow(st, mode, 2, threads); })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Iterations(2);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
