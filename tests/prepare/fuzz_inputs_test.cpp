// The preparation fuzz case on its seeds and on every input kept in tests/crashers/prepare,
// so the case itself runs in every test run, also where libFuzzer is not built.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "fuzz/prepare_case.h"

namespace chromaline {
namespace {

std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_directory(dir)) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(PrepareFuzzInputsTest, SeedsAndKeptInputsKeepEveryInvariant) {
  const std::filesystem::path tests = std::filesystem::path(CHROMALINE_TESTS_DIR);
  std::vector<std::filesystem::path> inputs = FilesIn(tests / "fuzz" / "corpus" / "prepare");
  ASSERT_FALSE(inputs.empty());
  for (const auto& kept : FilesIn(tests / "crashers" / "prepare")) inputs.push_back(kept);
  fuzz::Workspace work;
  for (const auto& file : inputs) {
    SCOPED_TRACE(file.filename().string());
    EXPECT_NO_THROW(fuzz::PrepareCase(test::ReadFileBytes(file), work));
  }
}

}  // namespace
}  // namespace chromaline
