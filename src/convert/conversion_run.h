#pragma once
// One conversion run: reload the picture, convert the 240-line window that starts at
// WindowStart, write output.mic, output.rcl, output.mch and output_diff.bmp, and report what
// the run found. The application level (app/run_request.h) is the front ends' way in.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/picture_size.h"
#include "convert/window_refiner.h"
#include "output/file_names.h"
#include "settings/settings.h"
#include "source/preview_bitmap.h"
#include "source/source_picture.h"

namespace chromaline {

class StagedFiles;

enum class RunStatus {
  Converted,           // all four files written
  PictureRefused,      // the loader's warning ended the run; no file touched
  WindowBelowPicture,  // WindowStart lies below the picture; no file touched
};

// Notified during a run; the window uses it to show the source view as soon as the picture
// is loaded, before the converted rows are drawn over the same preview bitmap.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void SourceLoaded(const SourcePicture& /*picture*/, const PreviewBitmap& /*preview*/) {}
};

// The window's mean colour differences (convert/colour_difference.h), asked for by a run: the
// one the eye agrees with (CIE76 after a 1-pixel blur) and the per-pixel one in the distance
// mode's units.
struct ColourDifferences {
  double onePass = 0;          // of the one-pass conversion, as a run without a refiner shows it
  double written = 0;          // of the result the files hold: the refined one where it replaced it
  double onePassPerPixel = 0;  // the same two pixel by pixel, in the distance mode's units
  double writtenPerPixel = 0;
};

struct RunResult {
  RunStatus status = RunStatus::PictureRefused;
  LoadStatus loadStatus = LoadStatus::NotPng;
  std::string fileName;  // Label1's caption (set once the picture has loaded)
  int windowStart = 0;
  int windowEnd = 0;
  // The picture's rows and colour statistics (set once it has loaded).
  int pictureHeight = 0;
  int sourceColors = 0;
  std::uint8_t backgroundIndex = 0;
  // The converted pixels' source indices counted, and how many kept their remapped colour
  // exactly (set when converted). report/status_texts.h turns these figures into texts.
  std::array<std::uint32_t, 256> convertedCounts{};
  std::uint32_t matchedPixels = 0;
  // 16 shades: whether the picture's palette is in Atari order, so that the shades the files
  // hold are its luminances (set when converted; see PaletteInAtariOrder).
  bool shadesReadTruly = true;
  // With "Auto": the window's pixels, and how many of them the files, which record the Offset
  // menu's layout, show as the view does (set when converted).
  std::uint32_t windowPixels = 0;
  std::uint32_t filesShownAsView = 0;
  // The timing offset of the layout in which the view shows each converted line (set when
  // converted): with "Auto" the one each line was converted with, except where the view shows
  // the Offset menu's on every line, as output.rcl records it: a refined window, and the
  // 16-shade mode, whose view is drawn from the files. The executable takes these
  // (output/atari_executable.h).
  std::vector<std::uint8_t> lineOffsets;
  // Set when converted, if the run was asked to measure it.
  std::optional<ColourDifferences> colourDifference;
  bool filesWritten() const { return status == RunStatus::Converted; }
};

// Loads the run's source picture under the run's settings into `picture`, drawing it into
// `preview` (LoadSourcePicture from a file or from memory).
using PictureLoader = std::function<LoadStatus(const Settings& settings, PreviewBitmap& preview,
                                               SourcePicture& picture)>;

// The bytes of a run's four files, for a run that keeps them in memory.
struct RunFiles {
  std::vector<std::uint8_t> bitmap;      // output.mic
  std::vector<std::uint8_t> raster;      // output.rcl
  std::vector<std::uint8_t> target;      // output.mch
  std::vector<std::uint8_t> difference;  // output_diff.bmp
};

// Where a run writes its four files: the fixed names in a folder, whose check names the folder
// as given, or names of their own, each of whose folders is checked; or, for runs checked by
// the thousand, memory, where the run leaves the bytes the files would hold and touches no file.
class RunTargets {
 public:
  RunTargets(std::filesystem::path folder);  // NOLINT: a folder is the usual target
  RunTargets(OutputNames names);             // NOLINT
  // The bytes go to `files` (emptied when the run starts converting), which must outlive the
  // run; no file is created.
  static RunTargets InMemory(RunFiles& files);
  const OutputNames& names() const { return names_; }
  RunFiles* memory() const { return memory_; }
  // Throws FileError when a file cannot be created or replaced there.
  void Check() const;
  // The four files join `staged`, which must outlive the run and which the caller commits with
  // its own files; without it a run on disk commits its four files itself.
  RunTargets& StageInto(StagedFiles& staged) {
    staged_ = &staged;
    return *this;
  }
  StagedFiles* staged() const { return staged_; }

 private:
  std::optional<std::filesystem::path> folder_;
  OutputNames names_;
  RunFiles* memory_ = nullptr;
  StagedFiles* staged_ = nullptr;
};

// Runs one conversion. `settings` is updated as the run's start updates it ("Restart at next
// line" is cleared while "Solid color" is off). `preview` must be black on entry. With
// Refine or a dither within the registers on, `refiner` (required then) may replace the
// one-pass result before the files are written.
// The four files are written as one set (output/staged_files.h): their temporaries are created
// before the window is converted, and they replace their targets only once all four are
// complete, into the caller's set when the targets name one, else committed by the run itself.
// Throws FileError when a file cannot be read, decoded, created or written; every target then
// stays as it was, and the run is not reported as finished. A refiner that throws (a cancelled
// refine) leaves the targets as they were too. The targets are checked before any file is
// created.
// Throws std::invalid_argument, before anything is read or written, for a negative
// `windowStart`, settings that no window command produces (see CheckRunSettings), or Refine
// or dithering without a refiner.
// With `measureColourDifference`, the result holds the window's mean colour difference before
// and after the refiner (the figure costs a pass over the window, so only those who show it ask).
// `windowLines` below 240 shortens the window for checks run by the thousand (see
// WindowConverter::Convert); the files keep their 240 lines. Out of 1 to 240 it throws
// std::invalid_argument before anything is read.
RunResult RunConversion(Settings& settings, const PictureLoader& load, int windowStart,
                        const RunTargets& targets, PreviewBitmap& preview,
                        RunObserver* observer = nullptr, const WindowRefiner* refiner = nullptr,
                        bool measureColourDifference = false, int windowLines = kWindowLines);

}  // namespace chromaline
