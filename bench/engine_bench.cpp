// The conversion engine alone, on a picture loaded once: a whole 240-line window converted in
// memory (no file is read or written), and the trial conversion of single lines, the step that
// a search over register schedules repeats many times.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_shared.h"
#include "convert/conversion_engine.h"
#include "source/source_picture.h"

namespace chromaline::bench {

namespace {

// The run benchmark's configurations and a few that only the engine distinguishes.
std::vector<Config> EngineConfigs() {
  std::vector<Config> configs = Configs();
  configs.push_back({"16colours", [](Settings& s) { command::gr9(s); }, 0});
  configs.push_back({"restart_predication",
                     [](Settings& s) {
                       command::raster_reload(s);
                       command::raster_predication(s);
                     },
                     0});
  configs.push_back({"dli", [](Settings& s) { command::targetMode(s, kDli); }, 0});
  return configs;
}

struct Loaded {
  Settings settings;
  SourcePicture picture;
  std::unique_ptr<PreviewBitmap> preview = std::make_unique<PreviewBitmap>();
};

std::unique_ptr<Loaded> Load(const Config& c) {
  auto loaded = std::make_unique<Loaded>();
  loaded->settings = SettingsOf(c);
  LoadSourcePicture(Files().pictures.at(240), loaded->settings, *loaded->preview, loaded->picture);
  return loaded;
}

void BM_Window(benchmark::State& state, const Config& c) {
  const auto loaded = Load(c);
  for (auto _ : state) {
    ConversionRun run(loaded->settings, loaded->picture, *loaded->preview);
    run.ConvertWindow(0);
    benchmark::DoNotOptimize(run.RasterBytes.data());
  }
}

// Every row of the window converted once as a trial from the same register set.
void BM_Lines(benchmark::State& state, const Config& c) {
  const auto loaded = Load(c);
  ConversionRun run(loaded->settings, loaded->picture, *loaded->preview);
  run.ConvertWindow(0);
  const auto start = run.LineColors;
  run.SetLineTiming(loaded->settings.TuneOffset);
  std::uint32_t matched = 0;
  for (auto _ : state) {
    for (int row = 0; row < loaded->picture.height; ++row) {
      run.LineColors = start;
      run.context.MatchedPixels = 0;
      run.ConvertLine(row, false);
      matched += run.context.MatchedPixels;
    }
  }
  benchmark::DoNotOptimize(matched);
  state.SetItemsProcessed(state.iterations() * loaded->picture.height);
}

}  // namespace

void RegisterEngineBenchmarks() {
  for (const Config& c : EngineConfigs()) {
    benchmark::RegisterBenchmark(("engine/window/" + c.name).c_str(), BM_Window, c)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("engine/lines/" + c.name).c_str(), BM_Lines, c)
        ->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace chromaline::bench
