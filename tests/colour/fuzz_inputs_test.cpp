// The palette file fuzz case on its seeds and on every input kept in
// tests/crashers/palette_file, so the case runs in every test run, also where libFuzzer is not
// built.

#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/palette_file_case.h"
#include "support/temp_dir.h"

namespace chromaline {
namespace {

TEST(PaletteFileFuzzInputsTest, SeedsAndKeptInputsKeepEveryInvariant) {
  const std::filesystem::path tests = std::filesystem::path(CHROMALINE_TESTS_DIR);
  const auto seeds = test::FilesIn(tests / "fuzz" / "corpus" / "palette_file");
  ASSERT_FALSE(seeds.empty());
  for (const auto& folder :
       {tests / "fuzz" / "corpus" / "palette_file", tests / "crashers" / "palette_file"}) {
    if (!std::filesystem::is_directory(folder)) continue;  // no input kept yet
    for (const auto& [name, bytes] : test::FilesIn(folder)) {
      SCOPED_TRACE(name);
      EXPECT_NO_THROW(fuzz::PaletteFileCase(bytes));
    }
  }
}

}  // namespace
}  // namespace chromaline
