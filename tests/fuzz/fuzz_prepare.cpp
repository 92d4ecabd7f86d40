// libFuzzer target: the preparation of a picture of any format with fuzzed settings.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "fuzz/prepare_case.h"

// libvips hands every picture's pixels to a pool of worker threads, as many as there are cores.
// A fuzzed picture is a few thousand pixels: one worker does them as fast, and leaves the other
// core to the fuzz target running beside this one.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("VIPS_CONCURRENCY", "1", 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Made on first use, removed when the process ends normally.
  static chromaline::fuzz::Workspace work;
  chromaline::fuzz::PrepareCase(std::span(data, size), work);
  return 0;
}
