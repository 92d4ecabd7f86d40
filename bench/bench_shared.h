#pragma once
// What the benchmark's parts share: the pictures, the configurations and their targets.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "support/temp_dir.h"

namespace chromaline::bench {

// The photo-like pictures (320 x 240 and 320 x 1600) in a temporary folder.
struct BenchFiles {
  BenchFiles();
  test::TempDir dir;
  std::map<int, std::filesystem::path> pictures;  // by height
};
BenchFiles& Files();

struct Config {
  std::string name;
  std::function<void(Settings&)> apply;  // the window commands that lead to this configuration
  double target;                         // most allowed ratio to the floor on 320 x 240; 0: none
};
const std::vector<Config>& Configs();
Settings SettingsOf(const Config& c);

// Registers the engine's own benchmarks ("engine/window/<config>", "engine/lines/<config>").
void RegisterEngineBenchmarks();

#ifdef CHROMALINE_BENCH_WINDOW
// Registers the window's scroll-step benchmarks ("window/<config>/<height>").
void RegisterWindowBenchmarks(int argc, char** argv);
#endif

}  // namespace chromaline::bench
