// libFuzzer target: the palette file reader on fuzzed files.

#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/palette_file_case.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  chromaline::fuzz::PaletteFileCase(std::span(data, size));
  return 0;
}
