// Quality of the converted window against its floor. For each picture and mode: the mean CIE76
// colour difference between the picture as drawn (before remapping and grouping) and what the
// window shows, for the one-pass result, for "Auto", for Refine, and for the palette floor (every
// Atari pixel showing the palette colour nearest to its source pixels, no register limits); the
// ratios to the floor and the refine time (one core). Also: the one-pass result as its files
// show it ("1p files", which differs from its window where that shows what no register can);
// "rec", every pixel group showing the nearest colour a register can hold (a colour of the
// picture's own remapped palette); "free", a best register set for every segment with no limit
// on changes between segments (exact with three free registers, greedy otherwise); and "opt",
// the exact optimum of the chain under the real limits (three free registers only); "any", the
// same optimum with any Atari colour in a register (only with QUALITY_ANY_COLOUR set). The
// pictures come twice: as drawn, and drawn for the mode (each Atari pixel's source pixels
// alike, as the preparation step and artists deliver them). Then the time of one refined
// window per mode on one core and on every core, as benchmarks. In the environment,
// REFINE_EVALS=N sets another effort and QUALITY_MODE=NAME measures only the modes whose name
// starts with NAME.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "colour/distance.h"
#include "convert/window_converter.h"
#include "quality_pictures.h"
#include "refine/refine.h"
#include "refine/refine_render.h"
#include "refine/refine_search.h"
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
      {"6502 4c loose", [](Settings& s) { command::bkg_const(s), command::distance(s, 2); }},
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

// How a picture reaches the converter: as drawn, with detail in every source pixel, or drawn
// for the mode, every Atari pixel's source pixels alike (as an artist draws for a 2x1 or 4x1
// mode, and as the preparation step delivers by default).
enum class Drawing { Fine, ForTheMode };

int PixelWidthOf(const Mode& mode) {
  Settings s;
  mode.apply(s);
  return s.PixelMask == kMask2x1 ? 2 : 4;
}

// The pictures and their files, made on first use.
class Pictures {
 public:
  Pictures() : all_(MakeQualityPictures()) {}

  std::size_t size() const { return all_.size(); }

  const QualityPicture& Picture(std::size_t i, Drawing drawing, int width) {
    if (drawing == Drawing::Fine) return all_[i];
    const auto key = std::make_pair(i, width);
    auto it = variants_.find(key);
    if (it == variants_.end()) {
      QualityPicture p = all_[i];
      for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x)
          p.indices[y * 320 + x] = all_[i].indices[y * 320 + x / width * width];
      }
      it = variants_.emplace(key, std::move(p)).first;
    }
    return it->second;
  }

  const fs::path& File(const Mode& mode, std::size_t i, Drawing drawing) {
    const int width = drawing == Drawing::Fine ? 1 : PixelWidthOf(mode);
    const auto key = std::make_tuple(i, width, mode.atariOrdered);
    auto it = files_.find(key);
    if (it != files_.end()) return it->second;
    const QualityPicture& p = Picture(i, drawing, width);
    const fs::path file = dir_.path() / (p.name + " " + std::to_string(width) +
                                         (mode.atariOrdered ? " atari" : "") + ".png");
    test::WritePng(file, mode.atariOrdered ? AtariOrdered(p) : Indexed(p));
    return files_.emplace(key, file).first->second;
  }

 private:
  static test::PngSpec Indexed(const QualityPicture& p) {
    return test::IndexedSpec(320, 240, p.palette, [&p](std::uint32_t x, std::uint32_t y, int) {
      return p.indices[y * 320 + x];
    });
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

  std::vector<QualityPicture> all_;
  std::map<std::pair<std::size_t, int>, QualityPicture> variants_;
  std::map<std::tuple<std::size_t, int, bool>, fs::path> files_;
  test::TempDir dir_;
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
  WindowSchedule schedule;  // as the engine chose it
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
  c->schedule = window.Schedule();
  return c;
}

RefineReport Refine(Settings s, Converted& c, int threads) {
  s.refine = true;
  const char* evals = std::getenv("REFINE_EVALS");
  return RefineWindow({s, c.source, 0, c.windowEnd, c.schedule}, UniformLayouts(s, c.windowEnd),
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

// Every Atari pixel shows the Atari colour (an even number of the run's palette) nearest to its
// source pixels (the least summed difference), as it could with a register for every colour.
double FloorError(const QualityPicture& p, const Settings& s) {
  const int width = s.PixelMask == kMask2x1 ? 2 : 4;
  std::vector<Lab> palette;
  for (int i = 0; i < 256; i += 2) {  // the colours the display shows: even numbers
    const Lab lab = LabOf(RgbOnly(s.CurrentPalette[i]));
    if (std::find(palette.begin(), palette.end(), lab) == palette.end()) palette.push_back(lab);
  }
  double total = 0;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; x += width) {
      double best = 1e300;
      for (const Lab& c : palette) {
        double sum = 0;
        for (int i = 0; i < width; ++i) sum += DeltaE(LabOf(p.Pixel(x + i, y)), c);
        best = std::min(best, sum);
      }
      total += best;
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

// The window's problem with the distance the table measures in (CIE76), whatever the run's.
refine::Problem CieProblem(Settings s, const SourcePicture& source, int end) {
  s.DistanceMode = 2;
  return refine::Problem(s, source, 0, end, UniformLayouts(s, end));
}

// The colours a free register can hold: the pool without register 0's colour.
std::vector<refine::ColourId> FreeColours(const refine::Problem& p) {
  std::vector<refine::ColourId> ids;
  for (int c = 0; c < p.pool.size(); ++c) {
    if (c != p.fixedColour) ids.push_back(static_cast<refine::ColourId>(c));
  }
  return ids;
}

// The summed difference of one step's pixels under every set of three of `ids` (positions
// a < b < c, in that order), each pixel showing its best register.
void TripleCosts(const refine::Problem& p, const refine::Step& step,
                 const std::vector<refine::ColourId>& ids, std::vector<double>& cost) {
  const std::size_t n = step.countsEnd - step.countsBegin, k = ids.size();
  std::vector<const double*> rows(n);
  std::vector<double> weights(n), fixed(n, 1e300), pair(n);
  for (std::size_t x = 0; x < n; ++x) {
    rows[x] = p.KindRow(p.counts[step.countsBegin + x].kind);
    weights[x] = p.counts[step.countsBegin + x].pixels;
    if (p.fixedColour >= 0) fixed[x] = rows[x][p.fixedColour];
  }
  cost.clear();
  for (std::size_t a = 0; a < k; ++a) {
    for (std::size_t b = a + 1; b < k; ++b) {
      for (std::size_t x = 0; x < n; ++x) {
        pair[x] = std::min({fixed[x], rows[x][ids[a]], rows[x][ids[b]]});
      }
      for (std::size_t c = b + 1; c < k; ++c) {
        double total = 0;
        for (std::size_t x = 0; x < n; ++x)
          total += weights[x] * std::min(pair[x], rows[x][ids[c]]);
        cost.push_back(total);
      }
    }
  }
}

// The least summed difference of one step's pixels over every set of three free-register
// colours a register can hold, found exhaustively.
double BestTripleCost(const refine::Problem& p, const refine::Step& step) {
  std::vector<refine::ColourId> ids = FreeColours(p);
  while (ids.size() < 3) ids.push_back(ids.empty() ? 0 : ids.back());
  std::vector<double> cost;
  TripleCosts(p, step, ids, cost);
  return *std::min_element(cost.begin(), cost.end());
}

// The least summed difference any schedule of three free registers can reach under the chain's
// own rule (at most one colour replaced between steps), over every colour a register can hold:
// an exact dynamic programme over all sets of three colours, without a record of the path.
double ChainOptimum(const refine::Problem& p) {
  const std::vector<refine::ColourId> ids = FreeColours(p);
  const std::size_t k = ids.size();
  if (k < 3) return 0;
  std::vector<int> pairAt(k * k, -1);
  int pairs = 0;
  for (std::size_t a = 0; a < k; ++a) {
    for (std::size_t b = a + 1; b < k; ++b) pairAt[a * k + b] = pairs++;
  }
  std::vector<std::array<int, 3>> pairsOf;
  for (std::size_t a = 0; a < k; ++a) {
    for (std::size_t b = a + 1; b < k; ++b) {
      for (std::size_t c = b + 1; c < k; ++c) {
        pairsOf.push_back({pairAt[a * k + b], pairAt[a * k + c], pairAt[b * k + c]});
      }
    }
  }
  const std::size_t sets = pairsOf.size();
  std::vector<double> previous(sets, 0), current(sets), cost, pairBest(pairs);
  for (std::size_t t = 0; t < p.steps.size(); ++t) {
    const refine::Step& step = p.steps[t];
    TripleCosts(p, step, ids, cost);
    if (step.freeStart) {
      const double best = t == 0 ? 0 : *std::min_element(previous.begin(), previous.end());
      for (std::size_t i = 0; i < sets; ++i) current[i] = best + cost[i];
    } else {
      std::fill(pairBest.begin(), pairBest.end(), 1e300);
      for (std::size_t i = 0; i < sets; ++i) {
        for (int q : pairsOf[i]) pairBest[q] = std::min(pairBest[q], previous[i]);
      }
      for (std::size_t i = 0; i < sets; ++i) {
        double best = previous[i];
        for (int q : pairsOf[i]) best = std::min(best, pairBest[q]);
        current[i] = best + cost[i];
      }
    }
    std::swap(previous, current);
  }
  return *std::min_element(previous.begin(), previous.end());
}

// What the window would show if every segment had its own best register set with no limit on
// the changes between segments: how much the one-change rule itself costs. With three free
// registers every set is tried (in CIE76, each pixel showing its best register), so no schedule
// with this layout, refined or not, can come below it; with more, the set is a greedy one.
double UnchainedError(const QualityPicture& p, const Settings& s, Converted& c) {
  const int end = c.windowEnd;
  const refine::Problem problem = CieProblem(s, c.source, end);
  if (problem.colorCount == 16) return 0;
  if (problem.freeRegisters == 3) {
    double total = 0;
    for (const refine::Step& step : problem.steps) total += BestTripleCost(problem, step);
    return total / (320 * 240);
  }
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

// Every Atari pixel shows the nearest colour a register can hold (a colour some source index of
// the picture remaps to), with no register limits: the floor of what any schedule can show.
double RecordableFloorError(const Settings& s, Converted& c) {
  const refine::Problem problem = CieProblem(s, c.source, c.windowEnd);
  double total = 0;
  for (const refine::ColourCount& count : problem.counts) {
    const double* row = problem.KindRow(count.kind);
    total += count.pixels * *std::min_element(row, row + problem.pool.size());
  }
  return total / (320 * 240);
}

// The chain's optimum as a mean difference in CIE76, for three free registers (0 otherwise).
double OptimumError(const Settings& s, Converted& c) {
  const refine::Problem problem = CieProblem(s, c.source, c.windowEnd);
  if (problem.colorCount == 16 || problem.freeRegisters != 3) return 0;
  return ChainOptimum(problem) / (320 * 240);
}

// The chain's optimum when a register may hold any Atari colour, not only the colours of the
// picture's own remapped palette (the background keeps its own): whether the register sets'
// being source indices costs anything. Slow (every set of three of 127 colours), so only with
// QUALITY_ANY_COLOUR in the environment; 0 otherwise.
double AnyColourOptimumError(const Settings& s, Converted& c) {
  if (std::getenv("QUALITY_ANY_COLOUR") == nullptr) return 0;
  SourcePicture any = c.source;
  int next = 0;
  for (int i = 0; i < 256; ++i) {
    if (i == any.BackgroundIndex) continue;
    any.RemappedPalette[i] = RgbOnly(s.CurrentPalette[(2 * next++) & 0xFE]);
  }
  const refine::Problem problem = CieProblem(s, any, c.windowEnd);
  if (problem.colorCount == 16 || problem.freeRegisters != 3) return 0;
  return ChainOptimum(problem) / (320 * 240);
}

// The one-pass result as its files show it (differs from its window where the window shows
// what no register can: the ranked first set of the 16-shade mode, the far half of a 4x1 pixel
// on a segment border).
double RecordedError(const QualityPicture& p, const Settings& s, Converted& c) {
  const int end = c.windowEnd;
  const refine::Problem problem(s, c.source, 0, end, UniformLayouts(s, end));
  const auto states = refine::RecordedStates(problem, c.schedule);
  return RowsError(
      p,
      refine::Render(problem, c.source,
                     refine::PlaceRegisters(problem, states, c.source.BackgroundIndex)),
      end);
}

struct Row {
  double onePass, recorded, autoTuned, refined, floor, recordable, unchained, optimum, anyColour,
      seconds;
};

Row Measure(const Mode& mode, std::size_t picture, Drawing drawing) {
  Settings s;
  mode.apply(s);
  const QualityPicture& p = ThePictures().Picture(picture, drawing, PixelWidthOf(mode));
  const fs::path& file = ThePictures().File(mode, picture, drawing);
  Row row{};
  auto one = ConvertOnePass(s, file);
  row.onePass = MeanError(p, *one->preview);
  row.floor = FloorError(p, s);
  row.unchained = UnchainedError(p, s, *one);
  row.recordable = RecordableFloorError(s, *one);
  row.optimum = OptimumError(s, *one);
  row.anyColour = AnyColourOptimumError(s, *one);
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

// A ratio to the floor as a column, "-" where the measure does not apply.
std::string Ratio(double value, double floor) {
  if (value <= 0) return "-";
  char text[16];
  std::snprintf(text, sizeof text, "%.3f", value / floor);
  return text;
}

// How much closer to the floor `refined` is than `before`, as a fraction (1 when `before` is
// at the floor already).
double Closer(double refined, double before, double floor) {
  return before > floor ? 1 - (refined - floor) / (before - floor) : 1;
}

void PrintQualityTable(Drawing drawing) {
  std::printf("%s\n", drawing == Drawing::Fine
                          ? "Pictures as drawn, detail in every source pixel:"
                          : "Pictures drawn for the mode, each Atari pixel's source pixels alike:");
  std::printf("%-14s %-12s %8s %8s %8s %8s %8s %7s %7s %7s %7s %7s %7s %7s %7s %8s\n", "picture",
              "mode", "one-pass", "1p files", "auto", "refine", "floor", "1p/fl", "auto/fl",
              "ref/fl", "rec/fl", "free/fl", "opt/fl", "any/fl", "closer", "refine s");
  const char* only = std::getenv("QUALITY_MODE");
  for (const Mode& mode : Modes()) {
    if (only != nullptr && !mode.name.starts_with(only)) continue;
    double sumOne = 0, sumRefined = 0, sumOptimum = 0, sumAny = 0;
    double worstCloser = 1, worstCloserToFiles = 1, maxSeconds = 0;
    bool neverWorse = true, neverWorseFiles = true;
    const std::size_t n = ThePictures().size();
    for (std::size_t i = 0; i < n; ++i) {
      const Row r = Measure(mode, i, drawing);
      const double closer = Closer(r.refined, r.onePass, r.floor);
      std::printf(
          "%-14s %-12s %8.3f %8.3f %8.3f %8.3f %8.3f %7.3f %7.3f %7.3f %7s %7s %7s %7s %6.0f%% "
          "%8.3f\n",
          ThePictures().Picture(i, Drawing::Fine, 1).name.c_str(), mode.name.c_str(), r.onePass,
          r.recorded, r.autoTuned, r.refined, r.floor, r.onePass / r.floor, r.autoTuned / r.floor,
          r.refined / r.floor, Ratio(mode.atariOrdered ? 0 : r.recordable, r.floor).c_str(),
          Ratio(r.unchained, r.floor).c_str(), Ratio(r.optimum, r.floor).c_str(),
          Ratio(r.anyColour, r.floor).c_str(), closer * 100, r.seconds);
      worstCloserToFiles = std::min(worstCloserToFiles, Closer(r.refined, r.recorded, r.floor));
      sumOne += r.onePass / r.floor;
      sumRefined += r.refined / r.floor;
      sumOptimum += r.optimum / r.floor;
      sumAny += r.anyColour / r.floor;
      worstCloser = std::min(worstCloser, closer);
      maxSeconds = std::max(maxSeconds, r.seconds);
      neverWorse = neverWorse && r.refined <= r.onePass;
      neverWorseFiles = neverWorseFiles && r.refined <= r.recorded + 1e-9;
    }
    std::printf("%-14s %-12s mean ratio one-pass %.3f, refine %.3f", "summary", mode.name.c_str(),
                sumOne / n, sumRefined / n);
    if (sumOptimum > 0) std::printf(", optimum %.3f", sumOptimum / n);
    if (sumAny > 0) std::printf(", with any colour %.3f", sumAny / n);
    std::printf(
        "; least closer %.0f%% (to the files %.0f%%); never worse than the window: %s, than its "
        "files: %s; slowest %.3f s\n\n",
        worstCloser * 100, worstCloserToFiles * 100, neverWorse ? "yes" : "NO",
        neverWorseFiles ? "yes" : "NO", maxSeconds);
  }
}

void BM_RefineWindow(benchmark::State& state, const Mode& mode, std::size_t picture, int threads) {
  Settings s;
  mode.apply(s);
  for (auto _ : state) {
    state.PauseTiming();
    auto one = ConvertOnePass(s, ThePictures().File(mode, picture, Drawing::Fine));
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
  PrintQualityTable(Drawing::Fine);
  PrintQualityTable(Drawing::ForTheMode);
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
