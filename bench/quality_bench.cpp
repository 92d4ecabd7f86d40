// Quality of the converted window against its floor. For each picture and mode: the mean CIE76
// colour difference between the picture as drawn (before remapping and grouping) and what the
// window shows, for the one-pass result, for "Auto", for Refine, and for the palette floor (every
// Atari pixel showing the best of the picture's colours for it, with no register limits); the
// ratios to the floor and the refine time. Then the time of one refined window per mode on one
// core and on every core, as benchmarks.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "colour/distance.h"
#include "convert/conversion_engine.h"
#include "convert/refine.h"
#include "quality_pictures.h"
#include "support/png_fixtures.h"
#include "support/temp_dir.h"

namespace chromaline::bench {
namespace {

namespace fs = std::filesystem;

struct Mode {
  std::string name;
  std::function<void(Settings&)> apply;
};

const std::vector<Mode>& Modes() {
  static const std::vector<Mode> modes{
      {"6502 4c", [](Settings& s) { command::distance(s, 2); }},
      {"6502 4c YUV", [](Settings&) {}},
      {"6502 9c", [](Settings& s) { command::gr10(s), command::distance(s, 2); }},
      {"6502 16c", [](Settings& s) { command::gr9(s), command::distance(s, 2); }},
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
      test::WritePng(file, test::IndexedSpec(320, 240, p.palette, [q](std::uint32_t x, std::uint32_t y, int) {
                       return q->indices[y * 320 + x];
                     }));
      files.push_back(file);
    }
  }
  test::TempDir dir;
  std::vector<QualityPicture> all;
  std::vector<fs::path> files;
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
  std::unique_ptr<ConversionRun> run;
};

std::unique_ptr<Converted> ConvertOnePass(const Settings& s, const fs::path& file) {
  auto c = std::make_unique<Converted>();
  LoadSourcePicture(file, s, *c->preview, c->source);
  c->run = std::make_unique<ConversionRun>(s, c->source, *c->preview);
  c->run->ConvertWindow(0);
  return c;
}

RefineReport Refine(const Settings& s, Converted& c, int threads) {
  ConversionRun& run = *c.run;
  return RefineWindow(s, c.source, 0, run.context.WindowEnd, UniformLayouts(s, run.context.WindowEnd),
                      {run.BitmapBytes, run.RasterBytes, *c.preview, run.context.RunMatchedPixels},
                      {kDefaultRefineEvaluations, threads});
}

double MeanError(const QualityPicture& p, const PreviewBitmap& preview) {
  double total = 0;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) total += DeltaE(LabOf(p.Pixel(x, y)), LabOf(preview.Pixel(x, y)));
  }
  return total / (320 * 240);
}

// Every Atari pixel shows the best of the picture's remapped colours for its source pixels.
double FloorError(const QualityPicture& p, const SourcePicture& source, int pixelWidth) {
  std::vector<Lab> options;
  std::vector<ColorValue> seen;
  for (std::uint8_t index : p.indices) {
    const ColorValue c = RgbOnly(source.RemappedPalette[index]);
    if (std::find(seen.begin(), seen.end(), c) == seen.end()) {
      seen.push_back(c);
      options.push_back(LabOf(c));
    }
  }
  double total = 0;
  for (int y = 0; y < 240; ++y) {
    for (int g = 0; g < 320; g += pixelWidth) {
      double best = 1e300;
      for (const Lab& o : options) {
        double sum = 0;
        for (int x = g; x < g + pixelWidth; ++x) sum += DeltaE(LabOf(p.Pixel(x, y)), o);
        best = std::min(best, sum);
      }
      total += best;
    }
  }
  return total / (320 * 240);
}

struct Row {
  double onePass, autoTuned, refined, floor, seconds;
};

Row Measure(const Mode& mode, std::size_t picture) {
  Settings s;
  mode.apply(s);
  const QualityPicture& p = ThePictures().all[picture];
  const fs::path& file = ThePictures().files[picture];
  Row row{};
  auto one = ConvertOnePass(s, file);
  row.onePass = MeanError(p, *one->preview);
  row.floor = FloorError(p, one->source, s.PixelMask == kMask2x1 ? 2 : 4);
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
  std::printf("%-14s %-12s %8s %8s %8s %8s %7s %7s %7s %7s %8s\n", "picture", "mode", "one-pass",
              "auto", "refine", "floor", "1p/fl", "auto/fl", "ref/fl", "closer", "refine s");
  for (const Mode& mode : Modes()) {
    double sumOne = 0, sumRefined = 0, worstCloser = 1, maxSeconds = 0;
    bool neverWorse = true;
    const std::size_t n = ThePictures().all.size();
    for (std::size_t i = 0; i < n; ++i) {
      const Row r = Measure(mode, i);
      const double closer = r.onePass > r.floor ? 1 - (r.refined - r.floor) / (r.onePass - r.floor) : 1;
      std::printf("%-14s %-12s %8.3f %8.3f %8.3f %8.3f %7.3f %7.3f %7.3f %6.0f%% %8.3f\n",
                  ThePictures().all[i].name.c_str(), mode.name.c_str(), r.onePass, r.autoTuned,
                  r.refined, r.floor, r.onePass / r.floor, r.autoTuned / r.floor,
                  r.refined / r.floor, closer * 100, r.seconds);
      sumOne += r.onePass / r.floor;
      sumRefined += r.refined / r.floor;
      worstCloser = std::min(worstCloser, closer);
      maxSeconds = std::max(maxSeconds, r.seconds);
      neverWorse = neverWorse && r.refined <= r.onePass;
    }
    std::printf("%-14s %-12s mean ratio one-pass %.3f, refine %.3f; closest-gain worst %.0f%%; "
                "never worse: %s; slowest window %.3f s\n\n",
                "summary", mode.name.c_str(), sumOne / n, sumRefined / n, worstCloser * 100,
                neverWorse ? "yes" : "NO", maxSeconds);
  }
}

void BM_RefineWindow(benchmark::State& state, const Mode& mode, std::size_t picture, int threads) {
  Settings s;
  mode.apply(s);
  for (auto _ : state) {
    state.PauseTiming();
    auto one = ConvertOnePass(s, ThePictures().files[picture]);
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
      const std::string name = "refine/" + mode.name + "/photo/" + (threads == 1 ? "1 core" : "all cores");
      benchmark::RegisterBenchmark(name.c_str(), [&mode, threads](benchmark::State& st) {
        BM_RefineWindow(st, mode, 2, threads);
      })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
