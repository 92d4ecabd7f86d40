#pragma once
// The preparation settings: one value with documented ranges, the words a front end shows or
// accepts for each choice, and the checks of the numeric ranges. The palette, the colour
// distance and the pixel width are not repeated here: they are read from the conversion
// Settings, so a prepared picture always matches the conversion it feeds.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "colour/colour_value.h"

namespace chromaline {

// How the picture is sized to 320 pixels across.
enum class FitKind {
  Width,   // 320 wide, height from the aspect ratio
  Height,  // `lines` high, width from the aspect ratio, centred: cut or padded to 320
  Crop,    // 320 wide, then the middle `lines` rows when the picture is taller
};

struct FitSetting {
  FitKind kind = FitKind::Width;
  int lines = 0;  // 1 to 1600 for Height and Crop; 0 for Width
  bool operator==(const FitSetting&) const = default;
};

enum class ColumnsMode {
  Mode,  // the mode's own width (160 for 2x1, 80 for 4x1), each pixel repeated 2 or 4 times
  Full,  // 320 distinct columns
};

// The resampling kernel of the final resize.
enum class ResampleFilter { Nearest, Linear, Cubic, Lanczos3 };

enum class DitherKind { None, FloydSteinberg, Atkinson, JarvisJudiceNinke, Bayer4, Bayer8 };

struct PrepareSettings {
  FitSetting fit;
  ColumnsMode columns = ColumnsMode::Mode;
  ResampleFilter filter = ResampleFilter::Lanczos3;
  int brightness = 0;    // -100 .. 100; added, 100 = +255
  int contrast = 0;      // -100 .. 100; slope ((100 + contrast) / 100)^2 about mid-grey
  int saturation = 100;  // 0 .. 200 %; 0 is grey, 100 unchanged
  double gamma = 1.0;    // 0.2 .. 5; above 1 lightens the middle tones
  // No dither by default: four registers a segment cannot follow a dither into the whole
  // palette, and the one-pass conversion turns it into noise and broken shapes, while the
  // plain reduction comes through calm and whole (if banded). Dithering is one choice away.
  DitherKind dither = DitherKind::None;
  int ditherStrength = 100;  // 0 .. 100 %
  bool serpentine = true;    // error diffusion runs right to left on every other row
  ColorValue background = MakeColor(0, 0, 0);  // what transparent pixels are laid onto

  bool operator==(const PrepareSettings&) const = default;
};

// Settings under which a picture that the conversion takes as it stands (320 wide) comes out of
// the preparation as it was: all 320 columns, nearest resampling, no tone change, no dither.
inline PrepareSettings IdentityPrepareSettings() {
  PrepareSettings s;
  s.columns = ColumnsMode::Full;
  s.filter = ResampleFilter::Nearest;
  s.dither = DitherKind::None;
  return s;
}

// The numeric ranges, inclusive, for front ends to bind and for CheckPrepareSettings.
template <typename T>
struct ValueRange {
  T min;
  T max;
  constexpr bool Contains(T v) const { return v >= min && v <= max; }
};
inline constexpr ValueRange<int> kFitLinesRange{1, 1600};
inline constexpr ValueRange<int> kBrightnessRange{-100, 100};
inline constexpr ValueRange<int> kContrastRange{-100, 100};
inline constexpr ValueRange<int> kSaturationRange{0, 200};
inline constexpr ValueRange<double> kGammaRange{0.2, 5.0};
inline constexpr ValueRange<int> kDitherStrengthRange{0, 100};

// A choice of the preparation: its word on the command line, the value it stands for and its
// text in the preparation panel.
template <typename T>
struct Word {
  std::string_view word;
  T value;
  std::string_view text = {};
};
inline constexpr std::array<Word<ColumnsMode>, 2> kColumnsWords{{
    {"mode", ColumnsMode::Mode, "The mode's own width"},
    {"full", ColumnsMode::Full, "320 columns"},
}};
inline constexpr std::array<Word<ResampleFilter>, 4> kFilterWords{{
    {"nearest", ResampleFilter::Nearest, "Nearest"},
    {"linear", ResampleFilter::Linear, "Linear"},
    {"cubic", ResampleFilter::Cubic, "Cubic"},
    {"lanczos3", ResampleFilter::Lanczos3, "Lanczos 3"},
}};
inline constexpr std::array<Word<DitherKind>, 6> kDitherWords{{
    {"none", DitherKind::None, "None"},
    {"floyd", DitherKind::FloydSteinberg, "Floyd-Steinberg"},
    {"atkinson", DitherKind::Atkinson, "Atkinson"},
    {"jarvis", DitherKind::JarvisJudiceNinke, "Jarvis-Judice-Ninke"},
    {"bayer4", DitherKind::Bayer4, "Bayer 4 x 4"},
    {"bayer8", DitherKind::Bayer8, "Bayer 8 x 8"},
}};
// The fit words: "width", or one of these followed by ":N".
inline constexpr std::array<Word<FitKind>, 3> kFitWords{{
    {"width", FitKind::Width, "Fit to 320 wide"},
    {"height", FitKind::Height, "Fit to a height"},
    {"crop", FitKind::Crop, "Crop to a height"},
}};

// The value of `word` in `table`; empty when the table has no such word.
template <typename T, std::size_t N>
constexpr std::optional<T> FindWord(const std::array<Word<T>, N>& table, std::string_view word) {
  for (const Word<T>& w : table) {
    if (w.word == word) return w.value;
  }
  return std::nullopt;
}

// The word of `value` in `table` ("" when it has none).
template <typename T, std::size_t N>
constexpr std::string_view WordOf(const std::array<Word<T>, N>& table, T value) {
  for (const Word<T>& w : table) {
    if (w.value == value) return w.word;
  }
  return {};
}

// "width", "height:N" or "crop:N" with N in kFitLinesRange; empty for anything else.
std::optional<FitSetting> ParseFit(std::string_view text);
// The inverse of ParseFit.
std::string FitText(const FitSetting& fit);

// "RRGGBB" in hexadecimal digits (either case); empty for anything else.
std::optional<ColorValue> ParseBackground(std::string_view text);
// The inverse of ParseBackground, in upper case.
std::string BackgroundText(ColorValue background);

// Throws std::invalid_argument naming the first setting outside its range.
void CheckPrepareSettings(const PrepareSettings& settings);

}  // namespace chromaline
