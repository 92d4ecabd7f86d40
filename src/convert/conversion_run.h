#pragma once
// One conversion run: reload the picture, convert the 240-line window that starts at
// WindowStart, write output.mic, output.rcl, output.mch and output_diff.bmp into the output
// directory, and report what the run found. Both front ends call RunConversion.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "convert/refine_control.h"
#include "output/file_names.h"
#include "settings/settings.h"
#include "source/preview_bitmap.h"
#include "source/source_picture.h"

namespace chromaline {

inline constexpr int kWindowLines = 240;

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
  bool filesWritten() const { return status == RunStatus::Converted; }
};

// Runs one conversion. `settings` is updated as the run's start updates it ("Restart at next
// line" is cleared while "Solid color" is off). `preview` must be black on entry.
// Throws FileError when a file cannot be read, decoded, created or written; what was written
// before the failure stays, and the run is not reported as finished. The output folder and the
// four file names in it are checked before any file is created or emptied.
// Throws std::invalid_argument, before anything is read or written, for a negative
// `windowStart` or settings that no window command produces (see CheckRunSettings).
RunResult RunConversion(Settings& settings, const std::filesystem::path& picture, int windowStart,
                        const std::filesystem::path& outputDir, PreviewBitmap& preview,
                        RunObserver* observer = nullptr);

// The same run writing the four files under the names in `outputs`; every file's folder is
// checked before any file is created or emptied. With a `control`, a refine running on a
// worker thread can be cancelled: the run then throws RefineCancelled with output.mic and
// output.rcl emptied, so such a run writes staged names (output/staged_files.h).
RunResult RunConversion(Settings& settings, const std::filesystem::path& picture, int windowStart,
                        const OutputNames& outputs, PreviewBitmap& preview,
                        RunObserver* observer = nullptr, const RefineControl* control = nullptr);

// The same two runs over a picture held in memory (a prepared picture): each run loads its
// own copy as LoadSourcePicture loads a decoded picture, and `name` stands for the file name
// (the caption, and the name in errors).
RunResult RunConversion(Settings& settings, const PngPicture& picture,
                        const std::filesystem::path& name, int windowStart,
                        const std::filesystem::path& outputDir, PreviewBitmap& preview,
                        RunObserver* observer = nullptr);
RunResult RunConversion(Settings& settings, const PngPicture& picture,
                        const std::filesystem::path& name, int windowStart,
                        const OutputNames& outputs, PreviewBitmap& preview,
                        RunObserver* observer = nullptr, const RefineControl* control = nullptr);

}  // namespace chromaline
