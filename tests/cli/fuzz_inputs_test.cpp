// The option parser fuzz case on its seeds and on every input kept in
// tests/crashers/options, so the case runs in every test run, also where libFuzzer is not
// built.

#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/options_case.h"
#include "support/temp_dir.h"

namespace chromaline {
namespace {

TEST(OptionsFuzzInputsTest, SeedsAndKeptInputsKeepEveryInvariant) {
  const std::filesystem::path tests = std::filesystem::path(CHROMALINE_TESTS_DIR);
  cli::OptionParser parser;
  const auto seeds = test::FilesIn(tests / "fuzz" / "corpus" / "options");
  ASSERT_FALSE(seeds.empty());
  for (const auto& folder :
       {tests / "fuzz" / "corpus" / "options", tests / "crashers" / "options"}) {
    if (!std::filesystem::is_directory(folder)) continue;  // no input kept yet
    for (const auto& [name, bytes] : test::FilesIn(folder)) {
      SCOPED_TRACE(name);
      EXPECT_NO_THROW(fuzz::OptionsCase(bytes, parser));
    }
  }
}

}  // namespace
}  // namespace chromaline
