#include "cli/cli.h"

#include <iostream>

namespace chromaline::cli {

int Run(const std::vector<std::string>&, std::ostream&, std::ostream&) { return kExitOk; }

int Main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return Run(args, std::cout, std::cerr);
}

}  // namespace chromaline::cli
