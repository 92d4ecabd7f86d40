#pragma once
// The preparation fuzz case, shared by the libFuzzer target and by the test that replays its
// seeds and every kept input of tests/crashers/prepare. A broken invariant throws
// std::logic_error.
//
// Input, byte by byte:
//   byte 0   bits 0-1 fit (width, height:N, crop:N, width), bit 2 full columns,
//            bits 3-4 filter, bits 5-7 dither (modulo 6)
//   byte 1   N of the fit: 1 + byte % 16
//   byte 2   bits 0-1 pixel mode (2x1, 9 colours, 16 shades, 2x1), bits 2-3 distance
//            (1 + value % 3), bit 4 serpentine off, bits 5-7 a tone preset
//   the rest the picture file, in any format; or, after the byte kPlaneMark (which starts no
//            picture format), a resampled picture described byte by byte (DescribedPlane)

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/file_error.h"
#include "fuzz/fuzz_cases.h"
#include "prepare/decode_cost.h"
#include "prepare/picture_format.h"
#include "prepare/prepared_picture.h"

namespace chromaline::fuzz {

// Pictures above this many pixels, or prepared to more than this many lines, are left alone:
// they take the same paths as smaller ones, only slower (a case should take a millisecond or
// so), and the header refusal of oversize pictures has tests of its own. Eight lines still
// carry every dither's errors down several rows, hold a whole 8 x 8 ordered-dither tile and
// leave a crop something to cut.
inline constexpr std::uint64_t kFuzzedPixels = std::uint64_t{1} << 12;
inline constexpr int kFuzzedLines = 8;

// Starts a described plane rather than a picture file.
inline constexpr std::uint8_t kPlaneMark = 0x02;
// Described planes may be taller than decoded pictures: with no libvips operations to set up,
// a case can afford the rows that carry every dither's errors further down.
inline constexpr int kPlaneLines = 16;

inline PrepareSettings PrepareSettingsOf(std::uint8_t fit, std::uint8_t lines, std::uint8_t tone) {
  PrepareSettings p;
  constexpr FitKind kFits[] = {FitKind::Width, FitKind::Height, FitKind::Crop, FitKind::Width};
  p.fit.kind = kFits[fit & 3];
  if (p.fit.kind != FitKind::Width) p.fit.lines = 1 + lines % kFuzzedLines;
  p.columns = (fit & 4) ? ColumnsMode::Full : ColumnsMode::Mode;
  p.filter = kFilterWords[(fit >> 3) & 3].value;
  p.dither = kDitherWords[(fit >> 5) % kDitherWords.size()].value;
  const int preset = tone >> 5;  // 0 to 7, spread over every range
  p.ditherStrength = 100 - preset * 14;
  p.serpentine = (tone & 16) == 0;
  p.brightness = preset * 28 - 98;
  p.contrast = 98 - preset * 28;
  p.saturation = preset * 28;
  p.gamma = 0.2 + preset * 0.6;
  p.background = MakeColor(lines, fit, tone);
  return p;
}

inline Settings ConversionSettingsOf(std::uint8_t mode) {
  Settings s;
  if ((mode & 3) == 1) command::gr10(s);
  if ((mode & 3) == 2) command::gr9(s);
  command::distance(s, 1 + ((mode >> 2) & 3) % 3);
  return s;
}

inline void CheckPrepared(const PreparedPicture& p, const Settings& s, int repeat,
                          Workspace& work) {
  Require(p.height >= 1 && p.height <= kMaxSourceHeight, "height 1 to 1600");
  Require(p.pixels.size() == std::size_t{kSourceWidth} * std::size_t(p.height), "320 per row");
  // Folded over the pixels rather than checked one by one: this code counts every comparison
  // for the fuzzer.
  int oddBits = 0, strays = 0;
  for (std::size_t i = 0; i < p.pixels.size(); ++i) {
    oddBits |= p.pixels[i] & 1;
    strays |= p.pixels[i] ^ p.pixels[i - i % std::size_t(repeat)];
  }
  // 16 shades show every luminance, odd ones too; the other modes take even colours only.
  Require(oddBits == 0 || s.SixteenShades(), "Atari colour numbers are even");
  Require(strays == 0, "a column covers its group");
  Require(std::equal(p.palette.begin(), p.palette.end(), s.CurrentPalette.begin(),
                     [](ColorValue mine, ColorValue atari) { return mine == RgbOnly(atari); }),
          "the palette is the Atari palette");
  SourcePicture loaded;
  Require(LoadSourcePicture(ToPngPicture(p), "prepared.png", s, work.preview, loaded) ==
              LoadStatus::Loaded,
          "the loader takes a prepared picture");
}

// Fitted to the width, a picture keeps its shape: 320 wide, about this tall.
inline bool Tall(std::uint64_t width, std::uint64_t height) {
  return height * kSourceWidth > std::uint64_t(kFuzzedLines) * width;
}

// Whether a case is worth preparing: a picture of at most kFuzzedPixels pixels that is prepared
// to at most kFuzzedLines lines. Our own look at the headers tells the size of most pictures
// without libvips reading them a second time. Fitted to a height or cut to one, a picture has
// at most that many lines whichever way it is turned; fitted to the width, only libvips tells
// whether it is turned, which matters when one way would be tall and the other not.
inline bool WorthPreparing(const PictureInput& input, FitKind fit) {
  const std::optional<PictureFormat> format = SniffPictureFormat(input.bytes);
  const DecodeCost own = format ? EstimateDecodeCost(*format, input.bytes) : DecodeCost{};
  const std::uint64_t width = std::uint64_t(own.width), height = std::uint64_t(own.height);
  if (width > 0 && height > 0) {
    if (width * height > kFuzzedPixels) return false;
    if (fit != FitKind::Width) return true;
    if (Tall(width, height) == Tall(height, width)) return !Tall(width, height);
  }
  const PictureHeader h = ReadPictureHeader(input);
  if (std::uint64_t(h.width) * std::uint64_t(h.height) > kFuzzedPixels) return false;
  return fit != FitKind::Width || !Tall(h.shownWidth(), h.shownHeight());
}

// The preparation's own half (tone, palette, dither) on a picture as libvips would have handed
// it over, but with colours no resampler makes (every pixel unlike its neighbours, runs of
// pure black and white): a first byte for the height (1 + byte % kPlaneLines), then RGB
// bytes repeated over every column and row (all black when there are none).
inline ScaledPicture DescribedPlane(ByteReader& in, int repeat) {
  ScaledPicture scaled;
  scaled.repeat = repeat;
  scaled.columns = kSourceWidth / repeat;
  scaled.height = 1 + in.Byte() % kPlaneLines;
  scaled.rgb.assign(std::size_t(scaled.columns) * std::size_t(scaled.height) * 3, 0);
  RepeatOver(in.Rest(), scaled.rgb);
  return scaled;
}

inline void PrepareCase(std::span<const std::uint8_t> data, Workspace& work) {
  ByteReader in(data);
  const std::uint8_t fit = in.Byte(), lines = in.Byte(), mode = in.Byte();
  const PrepareSettings prep = PrepareSettingsOf(fit, lines, mode);
  const Settings settings = ConversionSettingsOf(mode);
  const int repeat = ColumnRepeat(prep.columns, settings.PixelMask());
  if (!in.Rest().empty() && in.Rest()[0] == kPlaneMark) {
    in.Byte();
    CheckPrepared(ReducePicture(DescribedPlane(in, repeat), prep, settings), settings, repeat,
                  work);
    return;
  }
  const PictureInput input = PictureInput::Memory(in.Rest(), "picture");
  PreparedPicture prepared;
  try {
    if (!WorthPreparing(input, prep.fit.kind)) return;
    prepared = PreparePicture(input, prep, settings);
  } catch (const FileError& e) {
    Require(e.file() == "picture", "errors name the picture");
    return;
  }
  CheckPrepared(prepared, settings, repeat, work);
}

}  // namespace chromaline::fuzz
