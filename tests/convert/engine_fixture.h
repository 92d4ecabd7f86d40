#pragma once
// Hand-made pictures and the engine around them, for driving it one step at a time.

#include <cstdint>
#include <memory>
#include <vector>

#include "convert/conversion_context.h"
#include "convert/line_converter.h"
#include "convert/line_timing.h"
#include "convert/window_converter.h"
#include "settings/settings.h"
#include "source/preview_bitmap.h"
#include "source/source_picture.h"

namespace chromaline::test {

// A distinct colour for every source index (the red byte is the index).
inline ColorValue TestColour(int index) {
  return MakeColor(static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index * 37),
                   static_cast<std::uint8_t>(index * 91));
}

// A picture of `height` rows filled with `fill`; source index i is remapped to TestColour(i).
inline SourcePicture MakePicture(int height, std::uint8_t fill = 0, std::uint8_t background = 0) {
  SourcePicture picture;
  picture.height = height;
  picture.pixels.assign(std::size_t(height) * kSourceWidth, fill);
  for (int i = 0; i < 256; ++i) picture.RemappedPalette[i] = TestColour(i);
  picture.BackgroundIndex = background;
  return picture;
}

// Writes `index` into pixels [from, to) of `row`.
inline void Paint(SourcePicture& picture, int row, int from, int to, std::uint8_t index) {
  for (int x = from; x < to; ++x) picture.Row(row)[x] = index;
}

// The picture, a preview, and the engine on them: call Start() for a line converter or
// StartWindow() for a window converter once the picture and settings are final.
struct Engine {
  Settings settings;
  SourcePicture picture = MakePicture(1);
  std::unique_ptr<PreviewBitmap> preview = std::make_unique<PreviewBitmap>();
  std::unique_ptr<ConversionContext> context;
  std::unique_ptr<LineConverter> converter;
  std::unique_ptr<WindowConverter> window;

  LineConverter& Start() {
    converter.reset();
    context = std::make_unique<ConversionContext>(settings, picture);
    converter = std::make_unique<LineConverter>(*context);
    return *converter;
  }
  WindowConverter& StartWindow() {
    window = std::make_unique<WindowConverter>(settings, picture, *preview);
    return *window;
  }
  // What a final pass of picture row `row` draws into and counts into.
  LineSinks FinalSinks(int row) { return {preview->Row(row), &picture.ColorHistogram}; }
  // The layout of timing offset `offset` under the settings.
  SegmentWidthTable Layout(std::uint8_t offset) const {
    SegmentWidthTable widths{};
    SetLineTiming(settings, offset, widths);
    return widths;
  }
};

}  // namespace chromaline::test
