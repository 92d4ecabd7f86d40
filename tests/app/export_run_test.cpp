/*
 * Runs exports of a generated 300-line picture into temporary folders and compares what appears
 * there byte by byte with an independent reference: a plain run's files, an executable built again
 * from the exported parts, or the bytes that stood there before. Each test builds its target names
 * from a folder and a base name, hands them to RunExport with the picture, the settings and the
 * window's first row, then reads the folder back. Refusals come back as a status, file problems as
 * a FileError, and in both cases the targets must be untouched.
 */
#include "app/export_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/file_error.h"
#include "output/atari_executable.h"
#include "source/png_reader.h"
#include "support/png_fixtures.h"
#include "support/run_picture.h"
#include "support/temp_dir.h"

namespace chromaline::app {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;
using test::ReadFileBytes;

class ExportRunTest : public ::testing::Test {
 protected:
  // The picture goes into the input folder, so listings of the output folder show only what an
  // export put there.
  ExportRunTest() { test::WritePng(picture, test::PhotoLikeSpec(300)); }

  test::TempDir input, output;
  // Built from `input`, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  const fs::path picture = input / "pic.png";
  Settings settings;
};

TEST_F(ExportRunTest, WritesWhatARunAndItsPreviewWriteUnderTheBaseName) {
  settings.TuneOffset = 2;
  test::TempDir reference;
  // The reference run works on its own copy, so whatever it does to its settings cannot reach the
  // export below.
  Settings copy = settings;
  auto preview = std::make_unique<PreviewBitmap>();
  const RunResult plain = test::RunPicture(copy, picture, 30, reference.path(), *preview);
  ASSERT_TRUE(plain.filesWritten());
  // The plain run leaves its preview in memory only, so the reference PNG is written here, with
  // the picture's 300 rows.
  WriteRgbPng(reference / "output.png", kSourceWidth, plain.pictureHeight, preview->Row(0),
              PreviewBitmap::kRowBytes);

  const RunResult exported =
      RunExport({picture, settings, 30}, ExportNamesFor(output.path(), "sunset"));
  EXPECT_TRUE(exported.filesWritten());
  EXPECT_EQ(exported.matchedPixels, plain.matchedPixels);
  EXPECT_EQ(test::EntryNames(output.path()),
            (std::vector<std::string>{"sunset.mch", "sunset.mic", "sunset.png", "sunset.rcl",
                                      "sunset.xex", "sunset_diff.bmp"}));
  // Made from the files the plain run left in the reference folder, so it has to come after that
  // run.
  WriteAtariExecutable(copy, OutputNamesFor(reference.path()), reference / "output.xex");
  const std::pair<const char*, const char*> pairs[] = {
      {"sunset.mic", "output.mic"}, {"sunset.rcl", "output.rcl"},
      {"sunset.mch", "output.mch"}, {"sunset_diff.bmp", "output_diff.bmp"},
      {"sunset.png", "output.png"}, {"sunset.xex", "output.xex"}};
  // Only the names may differ. Equal bytes also show that the base name does not enter any file's
  // content.
  for (const auto& [mine, theirs] : pairs) {
    EXPECT_EQ(ReadFileBytes(output / mine), ReadFileBytes(reference / theirs)) << mine;
  }
}

// With "Auto" the executable takes every line's layout from the export's own run.
TEST_F(ExportRunTest, AnAutoExportWritesTheExecutableOfEachLinesLayout) {
  command::automatic(settings);
  const RunResult exported =
      RunExport({picture, settings, 30}, ExportNamesFor(output.path(), "sunset"));
  ASSERT_TRUE(exported.filesWritten());
  ASSERT_EQ(exported.lineOffsets.size(), std::size_t(exported.windowEnd - exported.windowStart));
  // The expected bytes are built from the exported files and the offsets in the result, which ties
  // the three together: a different layout in the executable than in the result would show here.
  EXPECT_EQ(ReadFileBytes(output / "sunset.xex"),
            BuildAtariExecutable(settings, ReadFileBytes(output / "sunset.mic"),
                                 ReadFileBytes(output / "sunset.rcl"), exported.lineOffsets));
}

TEST_F(ExportRunTest, APictureInMemoryExportsAsItsFileDoes) {
  PngPicture decoded;
  // The check accepts every header, so this reads the picture without applying the export's own
  // limits.
  ASSERT_TRUE(ReadPng(
      picture, [](const PngHeader&) { return true; }, decoded));
  test::TempDir fromMemory;
  RunExport({picture, settings, 30}, ExportNamesFor(output.path(), "sunset"));
  const RunResult exported =
      RunExport({{decoded, "pic.png"}, settings, 30}, ExportNamesFor(fromMemory.path(), "sunset"));
  EXPECT_TRUE(exported.filesWritten());
  EXPECT_EQ(exported.fileName, "pic.png");
  // Asserted first because the loop takes its names from one folder only; an extra file in the
  // other would go unnoticed.
  ASSERT_EQ(test::EntryNames(fromMemory.path()), test::EntryNames(output.path()));
  for (const std::string& name : test::EntryNames(output.path())) {
    EXPECT_EQ(ReadFileBytes(fromMemory / name), ReadFileBytes(output / name)) << name;
  }
  // Refused in memory as from a file: nothing written.
  decoded.header.height = 1601;
  // The header now claims 1601 rows, one more than the 1600 a picture may have, while the pixels
  // are still those of 300 rows.
  test::TempDir refused;
  EXPECT_EQ(
      RunExport({{decoded, "pic.png"}, settings, 0}, ExportNamesFor(refused.path(), "x")).status,
      RunStatus::PictureRefused);
  EXPECT_TRUE(test::EntryNames(refused.path()).empty());
}

TEST_F(ExportRunTest, ARunThatWritesNothingLeavesEveryTargetAsItWas) {
  const ExportNames names = ExportNamesFor(output.path(), "keep");
  // Old content in every target makes both an overwritten and a deleted file visible afterwards.
  for (const fs::path& file : names.all()) test::WriteBytes(file, {'o', 'l', 'd'});
  test::WriteBytes(input / "not.png", {'G', 'I', 'F', '8', '9', 'a'});

  EXPECT_EQ(RunExport({input / "not.png", settings, 0}, names).status, RunStatus::PictureRefused);
  // The picture has rows 0 to 299, and a window may still start at 300, right after the last one.
  // So 301 is the first start that is refused.
  EXPECT_EQ(RunExport({picture, settings, 301}, names).status, RunStatus::WindowBelowPicture);
  EXPECT_THROW(RunExport({input / "missing.png", settings, 0}, names), FileError);
  for (const fs::path& file : names.all()) {
    EXPECT_EQ(ReadFileBytes(file), Bytes({'o', 'l', 'd'})) << file;
  }
  EXPECT_EQ(test::EntryNames(output.path()).size(), 6u);  // no temporary folder left behind
}

// Settings that the executable cannot show export the other files, and no executable.
TEST_F(ExportRunTest, SettingsTheExecutableCannotShowExportTheRest) {
  command::gr10(settings);
  EXPECT_TRUE(
      RunExport({picture, settings, 0}, ExportNamesFor(output.path(), "pic")).filesWritten());
  EXPECT_EQ(test::EntryNames(output.path()),
            (std::vector<std::string>{"pic.mch", "pic.mic", "pic.png", "pic.rcl", "pic_diff.bmp"}));
}

TEST_F(ExportRunTest, AFolderWhereAFileGoesIsFoundBeforeAnythingIsWritten) {
  const ExportNames names = ExportNamesFor(output.path(), "pic");
  // The folder takes the name pic.mch, which the export needs for a file.
  fs::create_directory(names.files.target);
  try {
    RunExport({picture, settings, 0}, names);
    ADD_FAILURE() << "exported over a folder";
  } catch (const FileError& error) {
    EXPECT_EQ(error.file(), names.files.target);
  }
  // Only the folder made above is left, so the check ran ahead of the first write, whichever file
  // would have been first.
  EXPECT_EQ(test::EntryNames(output.path()), std::vector<std::string>{"pic.mch"});
  EXPECT_THROW(CheckExportTargets(ExportNamesFor(output / "missing", "pic")), FileError);
}

// An export may replace neither the picture nor the files a run rewrites in the working folder
// (also when named another way); the name proposed steps aside from both.
TEST_F(ExportRunTest, ThePictureAndTheWorkingFilesAreNeverExportTargets) {
  struct Case {
    fs::path dir;
    const char* base;
    const char* refused;  // the file named in the refusal; empty when none
    const char* suggested;
  };
  const fs::path work = output.path();
  const Case cases[] = {
      {input.path(), "pic", "pic.png", "pic_atari"},  // pic.png is the picture itself
      {work, "output", "output.mic", "pic"},          // the run's own files
      {work / "." / "sub" / "..", "output", "output.mic", "pic"},
      {work, "pic", "", "pic"},
      {input.path(), "other", "", "pic_atari"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.dir / c.base).string());
    const ExportNames names = ExportNamesFor(c.dir, c.base);
    // Has to exist before the check, so that the path through "sub/.." leads to a real folder, the
    // working folder itself.
    fs::create_directories(work / "sub");
    try {
      RefuseProtectedTargets(names, picture, work);
      // Reached only when nothing was refused, so it passes just for the cases whose `refused` is
      // empty.
      EXPECT_STREQ(c.refused, "");
    } catch (const FileError& error) {
      EXPECT_EQ(error.file().filename(), c.refused);
    }
    // Depends on the folder, not on the base tried above: beside the picture "pic" would give
    // pic.png again, so "_atari" is added, while in the working folder "pic" is free.
    EXPECT_EQ(SuggestedExportBase(picture, c.dir, work), c.suggested);
  }
  // The working folder's files are refused whatever the picture's name.
  EXPECT_EQ(SuggestedExportBase(input / "output.png", work, work), "output_atari");
}

}  // namespace
}  // namespace chromaline::app
