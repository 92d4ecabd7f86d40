// The bash completion of the built tool, run by bash itself: the words of a command line as bash
// hands them to the completion function (split at "=" as its default COMP_WORDBREAKS does, or
// whole when "=" is no word break), and what it offers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/png_fixtures.h"
#include "support/temp_dir.h"

namespace chromaline {
namespace {

namespace fs = std::filesystem;

const std::string kScript =
    std::string(CHROMALINE_TESTS_DIR) + "/../scripts/chromaline-cli.bash-completion";

// What the completion offers for `words` (after the program's name), the last being completed,
// in `cwd`: one offer a line, sorted.
std::string Offers(const std::vector<std::string>& words, const fs::path& cwd) {
  std::string line = "source \"$0\"; COMP_WORDS=(\"$1\"";
  for (std::size_t i = 0; i < words.size(); ++i) line += " \"${" + std::to_string(i + 2) + "}\"";
  line += "); COMP_CWORD=" + std::to_string(words.size()) +
          "; _chromaline_cli; printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort";
  std::vector<std::string> args{"-c", line, kScript, CHROMALINE_CLI};
  args.insert(args.end(), words.begin(), words.end());
  const test::ChildResult r = test::RunChild("/bin/bash", args, {cwd, {}, {}, {}});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.err, "");
  return r.out;
}

TEST(CompletionTest, ValuesAfterAnOptionInBothForms) {
  const test::TempDir dir;
  test::WriteBytes(dir / "photo.png", {1});
  test::WriteBytes(dir / "pal.act", {1});
  fs::create_directories(dir / "pics");
  const struct {
    std::vector<std::string> words;
    std::string offers;
  } cases[] = {
      // "--colors=" as bash splits it, and whole.
      {{"--colors", "=", ""}, "16\n4\n9\n"},
      {{"--colors", "=", "1"}, "16\n"},
      {{"--colours", "=", ""}, "16\n4\n9\n"},
      {{"--colors=1"}, "--colors=16\n"},
      {{"--colors", ""}, "16\n4\n9\n"},
      {{"a.png", "--mode", "=", "g"}, "ged+\nged--\n"},
      {{"--dither-registers", "=", "f"}, "floyd\n"},
      {{"--prepare", "--look", "=", ""}, "auto\ndrawing\nphoto\n"},
      {{"--palette", "=", "T"}, "TWR\n"},
      {{"--palette=Ke"}, "--palette=Kestrix\n"},
      // Files where a file goes, folders where a folder goes, nothing for numbers and names.
      {{"--palette-file", "=", "p"}, "pal.act\nphoto.png\npics\n"},
      {{"--xex", ""}, "pal.act\nphoto.png\npics\n"},
      {{"--preview", "=", "ph"}, "photo.png\n"},
      {{"-o", ""}, "pics\n"},
      {{"--output-dir=p"}, "--output-dir=pics\n"},
      {{"--row", "=", ""}, "\n"},
      {{"--row", ""}, "\n"},
      {{"--refine", "=", ""}, "\n"},
      {{"--name", "p"}, "\n"},
      // A switch, and --preview or --refine without "=", leave the next word a picture.
      {{"--no-solid", "ph"}, "photo.png\n"},
      {{"--preview", "ph"}, "photo.png\n"},
      {{"--refine", "ph"}, "photo.png\n"},
      {{"ph"}, "photo.png\n"},
      // Options themselves.
      {{"--no-re"}, "--no-refine\n"},
      {{"--refine"}, "--refine\n--refine-effort\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    EXPECT_EQ(Offers(c.words, dir.path()), c.offers);
  }
}

}  // namespace
}  // namespace chromaline
