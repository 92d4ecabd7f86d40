#include "cli/preparation_module_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace chromaline::cli {

namespace {

namespace fs = std::filesystem;

constexpr const char* kModuleName = "libchromaline_prepare_module.so";

std::vector<fs::path> Candidates() {
  std::vector<fs::path> places;
  std::error_code ec;
  const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    places.push_back(executable.parent_path() / kModuleName);
    places.push_back(executable.parent_path().parent_path() / "lib" / "chromaline" / kModuleName);
  }
  places.push_back(CHROMALINE_PREPARE_MODULE_FILE);
  return places;
}

const PreparationModule& Load() {
  std::string failures;
  for (const fs::path& place : Candidates()) {
    std::error_code ec;
    if (!fs::exists(place, ec)) continue;
    // Kept loaded for the rest of the process: its code may be running on other threads.
    void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      failures += std::string("; ") + dlerror();
      continue;
    }
    const auto entry =
        reinterpret_cast<PreparationModuleEntry>(dlsym(module, kPreparationModuleEntry));
    if (entry != nullptr) return *entry();
    failures += "; " + place.string() + ": no entry";
  }
  throw std::runtime_error(std::string(kModuleName) + ": the preparation cannot be loaded" +
                           (failures.empty() ? " (not found)" : failures));
}

}  // namespace

const PreparationModule& Preparation() {
  static const PreparationModule& module = Load();
  return module;
}

}  // namespace chromaline::cli
