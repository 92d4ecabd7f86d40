// libFuzzer target: the preparation of a picture of any format with fuzzed settings.

#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/prepare_case.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Made on first use, removed when the process ends normally.
  static chromaline::fuzz::Workspace work;
  chromaline::fuzz::PrepareCase(std::span(data, size), work);
  return 0;
}
