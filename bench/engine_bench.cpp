// The conversion engine alone, on a picture loaded once: a whole 240-line window converted in
// memory (no file is read or written), and the trial conversion of single lines, the step that
// a search over register schedules repeats many times.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_shared.h"
#include "convert/line_colour_ranking.h"
#include "convert/line_converter.h"
#include "convert/window_converter.h"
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
    WindowConverter window(loaded->settings, loaded->picture, *loaded->preview);
    window.Convert(0);
    benchmark::DoNotOptimize(window.RasterBytes().data());
  }
}

// Every row of the window converted once as a trial from the same register set (ranked
// afresh from the row first where "Restart at next line" is on).
void BM_Lines(benchmark::State& state, const Config& c) {
  const auto loaded = Load(c);
  WindowConverter window(loaded->settings, loaded->picture, *loaded->preview);
  window.Convert(0);
  const ConversionContext& context = window.context();
  LineConverter converter(context);
  SegmentWidthTable widths{};
  SetLineTiming(loaded->settings, loaded->settings.TuneOffset, widths);
  ConvertedLine line;
  std::uint32_t matched = 0;
  for (auto _ : state) {
    for (int row = 0; row < loaded->picture.height; ++row) {
      RegisterSet colours = window.LineColors();
      if (loaded->settings.raster_reload) RankLineColors(context, row, true, colours);
      converter.ConvertLine(row, widths, colours, line);
      matched += line.MatchedPixels;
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
