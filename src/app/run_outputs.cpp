/*
 * Gathers the four file paths and whichever of the two optional ones are set, and hands them to
 * CheckOutputPaths.
 */
#include "app/run_outputs.h"

#include "output/output_file.h"

namespace chromaline::app {

std::vector<std::filesystem::path> RunOutputs::all() const {
  const auto four = files.all();
  std::vector<std::filesystem::path> paths(four.begin(), four.end());
  // Each pointer leads to an optional, so a second dereference gives the path.
  for (const auto* added : {&preview, &executable}) {
    if (*added) paths.push_back(**added);
  }
  return paths;
}

void RunOutputs::CheckPlaces() const { CheckOutputPaths(all()); }

void RunOutputs::CheckAddedPlaces() const {
  for (const auto* added : {&executable, &preview}) {
    if (*added) CheckOutputPaths({**added});
  }
}

}  // namespace chromaline::app
