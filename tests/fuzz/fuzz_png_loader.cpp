// libFuzzer target: the PNG loader with its checks, from memory and through a file.

#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/fuzz_cases.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Made on first use, removed when the process ends normally.
  static chromaline::fuzz::Workspace work;
  chromaline::fuzz::LoaderCase(std::span(data, size), work);
  return 0;
}
