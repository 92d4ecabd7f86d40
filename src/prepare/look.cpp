#include "prepare/look.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "prepare/picture_header.h"

namespace chromaline {

LookStatistics MeasureLook(const ScaledPicture& picture) {
  const int w = picture.columns, h = picture.height;
  LookStatistics s;
  if (w <= 0 || h <= 0) return s;
  const auto colour = [&](int x, int y) {
    const std::uint8_t* p = picture.rgb.data() + (std::size_t(y) * w + x) * 3;
    return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
  };
  std::size_t pairs = 0, flat = 0;
  std::vector<std::uint32_t> colours;
  colours.reserve(std::size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t c = colour(x, y);
      colours.push_back(c);
      if (x + 1 < w) ++pairs, flat += c == colour(x + 1, y);
      if (y + 1 < h) ++pairs, flat += c == colour(x, y + 1);
    }
  }
  std::sort(colours.begin(), colours.end());
  const auto distinct = std::unique(colours.begin(), colours.end()) - colours.begin();
  s.flatShare = pairs ? double(flat) / double(pairs) : 1.0;
  s.distinctShare = double(distinct) / (double(w) * h);
  return s;
}

Look ClassifyLook(const LookStatistics& s) {
  return s.flatShare >= kDrawingFlatShare || s.distinctShare <= kDrawingDistinctShare
             ? Look::Drawing
             : Look::Photo;
}

void ApplyLook(Look look, const LookOverrides& overrides, PrepareSettings& preparation,
               Settings& conversion) {
  if (look == Look::Auto) return;
  const bool photo = look == Look::Photo;
  if (!overrides.filter) {
    preparation.filter = photo ? ResampleFilter::Lanczos3 : ResampleFilter::Nearest;
  }
  if (!overrides.dither) {
    preparation.dither = photo ? DitherKind::FloydSteinberg : DitherKind::None;
  }
  if (!overrides.ditherRegisters) {
    conversion.ditherRegisters = photo ? kDitherFloyd : kDitherNone;
  }
  if (!overrides.refine) conversion.refine = true;
}

Look ResolveLook(Look look, const PictureInput& input, const PrepareSettings& preparation,
                 std::uint16_t pixelMask) {
  if (look != Look::Auto) return look;
  PrepareSettings nearest = preparation;
  nearest.filter = ResampleFilter::Nearest;
  return ClassifyLook(MeasureLook(ScalePicture(input, nearest, pixelMask)));
}

LookedPicture PrepareWithLook(const PictureInput& input, Look look, const LookOverrides& overrides,
                              const PrepareSettings& preparation, Settings& conversion) {
  // Telling the look reads the picture too: a stream gives its bytes once, so they are kept.
  std::vector<std::uint8_t> bytes;
  PictureInput once = input;
  if (look == Look::Auto && !input.inMemory) {
    // Only a head the preparation reads is worth keeping: an endless stream is drained.
    bytes = ReadPreparableBytes(input.name);
    once = PictureInput::Memory(bytes, input.name);
    once.decodeBudget = input.decodeBudget;
  }
  LookedPicture looked;
  looked.look = ResolveLook(look, once, preparation, conversion.PixelMask());
  PrepareSettings chosen = preparation;
  ApplyLook(looked.look, overrides, chosen, conversion);
  looked.picture = PreparePicture(once, chosen, conversion);
  return looked;
}

}  // namespace chromaline
