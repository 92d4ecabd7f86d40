// Measures whole conversion runs (load, convert 240 lines, write the four files) against the
// floor: decoding the same PNG and writing files of the same sizes. Prints each run's time
// and its ratio to the floor, and whether it meets its target.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_shared.h"
#include "convert/conversion_run.h"
#include "output/file_names.h"
#include "output/output_file.h"
#include "recording_reporter.h"
#include "source/png_reader.h"
#include "support/png_fixtures.h"
#include "support/run_picture.h"

namespace chromaline::bench {

namespace fs = std::filesystem;

// The static is built on the first call, so the pictures are written once, before whichever
// benchmark asks first, and shared by all the later ones.
BenchFiles& Files() {
  static BenchFiles files;
  return files;
}

BenchFiles::BenchFiles() {
  // BM_Floor and BM_Run look their picture up by height, so every height that
  // RegisterRunBenchmarks uses needs a picture here.
  for (int height : {240, 1600}) {
    const fs::path file = dir.path() / ("photo" + std::to_string(height) + ".png");
    test::WritePng(file, test::PhotoLikeSpec(static_cast<std::uint32_t>(height)));
    pictures[height] = file;
  }
}

// The number is the highest allowed ratio to the floor for the 240-line picture; 0 sets no target.
// The names become part of the benchmark names, where PrintRatios finds them again.
const std::vector<Config>& Configs() {
  static const std::vector<Config> configs{
      {"default", [](Settings&) {}, 3.0},
      {"auto", [](Settings& s) { command::automatic(s); }, 10.0},
      {"65816", [](Settings& s) { command::cpu65816(s); }, 0},
      {"65816_cie76",
       [](Settings& s) {
         command::cpu65816(s);
         command::distance(s, 2);
       },
       4.0},
      {"9colours_cie76",
       [](Settings& s) {
         command::gr10(s);
         command::distance(s, 2);
       },
       0},
  };
  return configs;
}

// Each call starts from default settings, so nothing carries over from one configuration or
// iteration to the next.
Settings SettingsOf(const Config& c) {
  Settings s;
  c.apply(s);
  return s;
}

namespace {

// The order counts: BM_Floor pairs these names by index with the sizes that OutputSizes collects.
const std::vector<const char*> kOutputNames{kBitmapFileName, kRasterFileName, kTargetFileName,
                                            kDifferenceFileName};

// Lets the floor decode whatever picture it is given, with no limits on the header.
bool AcceptAll(const PngHeader&) { return true; }

// Sizes of the files a run with `settings` writes for `picture`.
std::vector<std::uintmax_t> OutputSizes(const Config& c, const fs::path& picture,
                                        const fs::path& outDir) {
  Settings s = SettingsOf(c);
  auto preview = std::make_unique<PreviewBitmap>();
  // The sizes come from a real run, whose files stay in the folder and are then overwritten by the
  // floor.
  test::RunPicture(s, picture, 0, outDir, *preview);
  std::vector<std::uintmax_t> sizes;
  for (const char* name : kOutputNames) sizes.push_back(fs::file_size(outDir / name));
  return sizes;
}

// The floor depends on the configuration only through the sizes of its output files, which one
// untimed run finds out beforehand.
void BM_Floor(benchmark::State& state, const Config& c, int height) {
  const fs::path picture = Files().pictures.at(height);
  const fs::path out = Files().dir.path() / "floor";
  fs::create_directories(out);
  const auto sizes = OutputSizes(c, picture, out);
  std::vector<std::vector<std::uint8_t>> contents;
  // The buffers are filled before the loop, so the timing covers decoding and writing but not
  // preparing the data.
  for (auto size : sizes) contents.emplace_back(size, std::uint8_t{0x55});
  for (auto _ : state) {
    PngPicture decoded;
    ReadPng(picture, AcceptAll, decoded);
    // Keeps the compiler from dropping a decode whose pixels nobody reads.
    benchmark::DoNotOptimize(decoded.pixels.data());
    for (std::size_t i = 0; i < contents.size(); ++i) {
      WriteWholeFile(out / kOutputNames[i], contents[i]);
    }
  }
}

void BM_Run(benchmark::State& state, const Config& c, int height) {
  const fs::path picture = Files().pictures.at(height);
  const fs::path out = Files().dir.path() / "run";
  fs::create_directories(out);
  auto preview = std::make_unique<PreviewBitmap>();
  for (auto _ : state) {
    // Clearing the preview and building the settings are not part of a conversion, so the clock
    // stands still for them.
    state.PauseTiming();
    preview->Clear();  // the window hands every run a fresh black bitmap
    Settings s = SettingsOf(c);
    state.ResumeTiming();
    const RunResult r = test::RunPicture(s, picture, 0, out, *preview);
    benchmark::DoNotOptimize(r.matchedPixels);
  }
}

}  // namespace

// Registers floor and run in pairs whose names differ only in the prefix, such as floor/auto/240
// and run/auto/240. PrintRatios relies on this to find the partner.
void RegisterRunBenchmarks() {
  for (int height : {240, 1600}) {
    for (const Config& c : Configs()) {
      const std::string suffix = c.name + "/" + std::to_string(height);
      benchmark::RegisterBenchmark(("floor/" + suffix).c_str(), BM_Floor, c, height)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("run/" + suffix).c_str(), BM_Run, c, height)
          ->Unit(benchmark::kMillisecond);
    }
  }
}

// The targets are judged on wall-clock time, which a busy machine inflates: measure on a quiet
// one. The CPU-time ratio is printed beside it for comparison.
int PrintRatios(const std::map<std::string, Times>& times) {
  int failures = 0;
  std::printf("\n%-26s %9s %9s %7s %9s %9s %7s %7s\n", "run", "real ms", "floor", "ratio", "cpu ms",
              "floor", "ratio", "target");
  for (const auto& [name, time] : times) {
    std::string floorName;
    double target = 0;
    if (name.rfind("run/", 0) == 0) {
      // Swaps the prefix: run/auto/240 loses its first 4 characters and becomes floor/auto/240.
      floorName = "floor/" + name.substr(4);
      for (const Config& c : Configs()) {
        // Only 240-line runs get a target. The slashes on both sides keep 65816 from matching
        // 65816_cie76.
        if (name.find("/" + c.name + "/240") != std::string::npos) target = c.target;
      }
    } else if (name.rfind("window/", 0) == 0) {
      // A window step is compared with the engine's run, not with the file floor: window/auto/240
      // goes with run/auto/240.
      floorName = "run/" + name.substr(7);
      target = 1.5;
    } else {
      continue;
    }
    const auto floor = times.find(floorName);
    // Without a partner there is no ratio, so the row is left out and does not count as missed.
    // This happens when a filter runs only one of the pair, and for window/100_steps, which has no
    // run of that name.
    if (floor == times.end()) continue;
    const double ratio = time.real / floor->second.real;
    const bool ok = target == 0 || ratio <= target;
    failures += ok ? 0 : 1;
    // Four characters of the target are enough: 3.000000 prints as 3.00 and 10.000000 as 10.0. The
    // temporary string lives until printf returns, so its c_str stays valid.
    std::printf(
        "%-26s %9.3f %9.3f %7.2f %9.3f %9.3f %7.2f %7s%s\n", name.c_str(), time.real,
        floor->second.real, ratio, time.cpu, floor->second.cpu, time.cpu / floor->second.cpu,
        target == 0 ? "-" : std::to_string(target).substr(0, 4).c_str(), ok ? "" : "  MISSED");
  }
  return failures;
}

}  // namespace chromaline::bench

int main(int argc, char** argv) {
  // Takes the benchmark library's own options out of argv before the window benchmarks receive the
  // rest.
  benchmark::Initialize(&argc, argv);
  chromaline::bench::RegisterRunBenchmarks();
  chromaline::bench::RegisterEngineBenchmarks();
#ifdef CHROMALINE_BENCH_WINDOW
  chromaline::bench::RegisterWindowBenchmarks(argc, argv);
#endif
  chromaline::bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The reporter's times are complete only after the run, so the ratios come last. One missed
  // target makes the exit status 1.
  const int missed = chromaline::bench::PrintRatios(reporter.times);
  benchmark::Shutdown();
  return missed == 0 ? 0 : 1;
}
