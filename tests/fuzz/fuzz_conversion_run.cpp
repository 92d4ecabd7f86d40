// libFuzzer target: one whole conversion run on a fuzzed picture with fuzzed settings.

#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/fuzz_cases.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Made on first use, removed when the process ends normally.
  static chromaline::fuzz::Workspace work;
  chromaline::fuzz::ConversionCase(std::span(data, size), work);
  return 0;
}
