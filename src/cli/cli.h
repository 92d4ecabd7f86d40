#pragma once
// The command-line tool: option parsing and the commands it runs.

#include <iosfwd>
#include <string>
#include <vector>

namespace chromaline::cli {

// The tool's name, as every message starts with it.
inline constexpr const char* kTool = "chromaline-cli";

enum ExitCode : int {
  kExitOk = 0,
  kExitError = 1,
  kExitUsage = 2,
  kExitRefused = 3,
  kExitWindowBelowPicture = 4,
};

// Runs the tool with `args` (without the program name), writing to `out` and `err`.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

int Main(int argc, char** argv);

}  // namespace chromaline::cli
