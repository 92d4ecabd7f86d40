#pragma once
// Hand-made pictures and a run object around them, for driving the engine one step at a time.

#include <cstdint>
#include <memory>
#include <vector>

#include "convert/conversion_engine.h"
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

// The picture, a preview and a run; call Start() after the picture and settings are final.
struct Engine {
  Settings settings;
  SourcePicture picture = MakePicture(1);
  std::unique_ptr<PreviewBitmap> preview = std::make_unique<PreviewBitmap>();
  std::unique_ptr<ConversionRun> run;

  ConversionRun& Start() {
    run = std::make_unique<ConversionRun>(settings, picture, *preview);
    return *run;
  }
};

}  // namespace chromaline::test
