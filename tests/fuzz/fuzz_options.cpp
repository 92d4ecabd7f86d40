// libFuzzer target: the command-line parser on fuzzed arguments.

#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/options_case.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static chromaline::cli::OptionParser parser;  // building it costs more than a parse
  chromaline::fuzz::OptionsCase(std::span(data, size), parser);
  return 0;
}
