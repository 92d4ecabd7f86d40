#include "prepare/look.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "base/picture_bytes.h"
#include "prepare/decode_clock.h"
#include "prepare/picture_header.h"

namespace chromaline {

namespace {

// The picture's pixels as 0xRRGGBB.
class LookPixels {
 public:
  explicit LookPixels(const ScaledPicture& picture) : picture_(picture) {}
  std::uint32_t at(int x, int y) const {
    const std::uint8_t* p = picture_.rgb.data() + (std::size_t(y) * picture_.columns + x) * 3;
    return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
  }
  // The three components together.
  int sum(int x, int y) const {
    const std::uint32_t c = at(x, y);
    return int(c >> 16) + int(c >> 8 & 0xFF) + int(c & 0xFF);
  }

 private:
  const ScaledPicture& picture_;
};

// The largest difference of one component between two colours.
int Step(std::uint32_t a, std::uint32_t b) {
  int most = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    most = std::max(most, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
  }
  return most;
}

// `at` is much darker or much lighter than both `before` and `after`.
bool Across(int before, int at, int after) {
  return (before - at > kLineStep && after - at > kLineStep) ||
         (at - before > kLineStep && at - after > kLineStep);
}

// A thin line runs through (x, y): one or two pixels across, horizontally or vertically.
bool OnLine(const LookPixels& p, int x, int y) {
  const int at = p.sum(x, y);
  const int left = p.sum(x - 1, y), up = p.sum(x, y - 1);
  return Across(left, at, p.sum(x + 1, y)) || Across(left, at, p.sum(x + 2, y)) ||
         Across(up, at, p.sum(x, y + 1)) || Across(up, at, p.sum(x, y + 2));
}

double LineShare(const LookPixels& p, int w, int h) {
  std::size_t lines = 0;
  for (int y = 1; y + 2 < h; ++y) {
    for (int x = 1; x + 2 < w; ++x) lines += OnLine(p, x, y);
  }
  return double(lines) / (double(w) * h);
}

}  // namespace

LookStatistics MeasureLook(const ScaledPicture& picture) {
  const int w = picture.columns, h = picture.height;
  LookStatistics s;
  if (w <= 0 || h <= 0) return s;
  const LookPixels pixels(picture);
  std::size_t pairs = 0, flat = 0, smooth = 0;
  const auto pair = [&](std::uint32_t a, std::uint32_t b) {
    const int step = Step(a, b);
    ++pairs;
    flat += step == 0;
    smooth += step > 0 && step <= kSmoothStep;
  };
  std::vector<std::uint32_t> colours;
  colours.reserve(std::size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t c = pixels.at(x, y);
      colours.push_back(c);
      if (x + 1 < w) pair(c, pixels.at(x + 1, y));
      if (y + 1 < h) pair(c, pixels.at(x, y + 1));
    }
  }
  std::sort(colours.begin(), colours.end());
  const auto distinct = std::unique(colours.begin(), colours.end()) - colours.begin();
  s.flatShare = pairs ? double(flat) / double(pairs) : 1.0;
  s.smoothShare = pairs ? double(smooth) / double(pairs) : 0.0;
  s.lineShare = LineShare(pixels, w, h);
  s.distinctShare = double(distinct) / (double(w) * h);
  return s;
}

Look ClassifyLook(const LookStatistics& s) {
  const bool unshaded = s.smoothShare < kDrawingSmoothShare;
  const bool mostlyFlat = s.flatShare >= kDrawingFlatShare && unshaded;
  const bool fewColours = s.distinctShare <= kDrawingDistinctShare && unshaded;
  const bool outlined = s.flatShare >= kOutlinedFlatShare && s.lineShare >= kOutlinedLineShare;
  return mostlyFlat || fewColours || outlined ? Look::Drawing : Look::Photo;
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
  // Telling the look and preparing decode the picture twice, on one allowance of time.
  const DecodeClock clock(input.decodeSeconds);
  once.decodeClock = input.decodeClock ? input.decodeClock : &clock;
  if (look == Look::Auto && !input.inMemory && ReadsOnce(input.name)) {
    // Only a head the preparation reads is worth keeping: an endless stream is drained. A
    // regular file is read again instead, never held whole.
    bytes = ReadPreparableBytes(input.name);
    once = PictureInput::Memory(bytes, input.name);
    once.decodeBudget = input.decodeBudget;
    once.decodeSeconds = input.decodeSeconds;
    once.decodeClock = input.decodeClock ? input.decodeClock : &clock;
  }
  LookedPicture looked;
  looked.look = ResolveLook(look, once, preparation, conversion.PixelMask());
  PrepareSettings chosen = preparation;
  ApplyLook(looked.look, overrides, chosen, conversion);
  looked.picture = PreparePicture(once, chosen, conversion);
  return looked;
}

}  // namespace chromaline
