#pragma once
// The option parser fuzz case, shared by the libFuzzer target and by the test that replays
// its seeds and every kept input of tests/crashers/options. The input is the command line:
// arguments separated by NUL bytes. A broken invariant throws std::logic_error. The parser is
// the caller's, made once: the tool's own parser, reset between command lines.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/options.h"
#include "convert/conversion_context.h"
#include "fuzz/fuzz_cases.h"

namespace chromaline::fuzz {

inline std::vector<std::string> Arguments(std::span<const std::uint8_t> data) {
  std::vector<std::string> args(1);
  for (const std::uint8_t byte : data) {
    if (byte == 0) {
      args.emplace_back();
    } else {
      args.back().push_back(static_cast<char>(byte));
    }
  }
  if (args.back().empty()) args.pop_back();
  return args;
}

inline void OptionsCase(std::span<const std::uint8_t> data, cli::OptionParser& parser) {
  if (data.size() > 4096) return;  // a command line, not a file
  const std::vector<std::string> args = Arguments(data);
  std::string error;
  const std::optional<cli::Options> options = parser.Parse(args, error);
  if (!options) {
    Require(!error.empty(), "a refused command line says why");
    return;
  }
  Require(error.empty(), "an accepted command line has no error");
  if (options->action != cli::Action::Convert && options->action != cli::Action::Check) return;
  Require(!options->pictures.empty(), "a conversion has a picture");
  // Whatever the parser accepts is a setting the window could reach.
  CheckRunSettings(cli::SettingsFromOptions(*options));
  CheckPrepareSettings(options->preparation);
}

}  // namespace chromaline::fuzz
