#pragma once
// The picture that output.mic and output.rcl describe, as the display shows it: every source
// pixel shows the Atari pixel its group stores, in the colours of the record of the segment the
// pixel lies in, under the layout the files record (the Offset menu's, DLI's one segment, or
// the 65816's). In the 16-shade mode a record is the background register: the display ORs the
// pixel's 4 bits, a luminance, into that register's colour number, so the record gives the hue.

#include <cstdint>
#include <span>
#include <vector>

#include "settings/settings.h"
#include "source/preview_bitmap.h"
#include "source/source_picture.h"

namespace chromaline {

// The Atari colour number of every pixel of the files' first `lines` lines (0 to 240), row by
// row, 320 a row, for files written with `settings`. Bytes missing from either list read as 0.
std::vector<std::uint8_t> DecodeWindowFiles(const Settings& settings,
                                            std::span<const std::uint8_t> mic,
                                            std::span<const std::uint8_t> rcl, int lines);

// The window [windowStart, windowEnd) of `picture` as the files show it, against what the view
// shows of it and what the picture holds.
struct FilesAgreement {
  std::uint32_t pixels = 0;          // pixels in the window
  std::uint32_t shownAsView = 0;     // the files show the view's colour
  std::uint32_t shownAsPicture = 0;  // the files show the pixel's remapped colour exactly
};

// Compares the files with `preview`'s rows of the window.
FilesAgreement CompareWithFiles(const Settings& settings, const SourcePicture& picture,
                                int windowStart, int windowEnd, std::span<const std::uint8_t> mic,
                                std::span<const std::uint8_t> rcl, const PreviewBitmap& preview);

// Paints `preview`'s rows of the window as the files show them and returns the pixels that
// show their remapped colour exactly.
std::uint32_t ShowFilesInView(const Settings& settings, const SourcePicture& picture,
                              int windowStart, int windowEnd, std::span<const std::uint8_t> mic,
                              std::span<const std::uint8_t> rcl, PreviewBitmap& preview);

// True when every colour the picture uses is the Atari colour of its own index in the current
// palette (index = hue x 16 + luminance, as the preparation writes it): only then were the
// picture's colours chosen among the shades a 16-shade segment can show.
bool PaletteInAtariOrder(const Settings& settings, const SourcePicture& picture);

}  // namespace chromaline
