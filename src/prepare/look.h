#pragma once
// Defaults chosen by the kind of picture. A photo wants a smooth resize, a dither into the
// palette and a register schedule chosen for a dither within the registers; a drawing (a logo,
// pixel art, a cartoon) wants crisp edges: nearest resampling and no dither at all. "auto" tells
// the two apart from cheap statistics of the picture; an option the user gave himself always
// wins over the look.

#include <array>
#include <cstdint>
#include <string_view>

#include "prepare/picture_scaler.h"
#include "prepare/prepare_settings.h"
#include "prepare/prepared_picture.h"
#include "settings/settings.h"

namespace chromaline {

enum class Look { Auto, Photo, Drawing };

inline constexpr std::array<Word<Look>, 3> kLookWords{{
    {"auto", Look::Auto, "Auto"},
    {"photo", Look::Photo, "Photo"},
    {"drawing", Look::Drawing, "Drawing"},
}};

// The choices a look makes that the user may also make himself.
struct LookOverrides {
  bool filter = false;
  bool dither = false;
  bool ditherRegisters = false;
  bool refine = false;
  bool operator==(const LookOverrides&) const = default;
};

// What the classifier reads, measured on the picture resampled with the nearest filter to the
// mode's columns (so a drawing's flat areas stay flat).
struct LookStatistics {
  double flatShare = 0;      // neighbouring pixels (right and below) of exactly one colour
  double smoothShare = 0;    // neighbours a small step apart: 1 to kSmoothStep in every component
  double lineShare = 0;      // pixels of a thin line: one or two across, much darker or lighter
  double distinctShare = 0;  // distinct colours over pixels
};

LookStatistics MeasureLook(const ScaledPicture& picture);

// Photo or Drawing. A drawing is made of flat areas, so most neighbours match exactly and few
// are a small step apart (a photo's grain and shading are small steps, also in a photo of one
// hue with at most 256 colours). Three kinds of drawing:
// - mostly flat: at least kDrawingFlatShare of the neighbours match, fewer than
//   kDrawingSmoothShare are a small step apart (logos, text, flat art, also after JPEG);
// - few colours in big steps: at most kDrawingDistinctShare distinct colours a pixel, fewer than
//   kDrawingSmoothShare small steps (pixel art);
// - outlined: at least kOutlinedFlatShare flat and at least kOutlinedLineShare of the pixels in
//   thin lines (a cartoon with gradients inside its outlines; photos on a plain ground have
//   almost no such lines).
inline constexpr int kSmoothStep = 12;
inline constexpr int kLineStep = 144;  // the three components together, across the line
inline constexpr double kDrawingFlatShare = 0.5;
inline constexpr double kDrawingSmoothShare = 0.25;
inline constexpr double kDrawingDistinctShare = 0.01;
inline constexpr double kOutlinedFlatShare = 0.3;
inline constexpr double kOutlinedLineShare = 0.015;
Look ClassifyLook(const LookStatistics& statistics);

// Sets what `look` (Photo or Drawing) chooses, except what `overrides` says the user chose.
void ApplyLook(Look look, const LookOverrides& overrides, PrepareSettings& preparation,
               Settings& conversion);

// The look of `input` as `look` asks: itself unless Auto, else the classifier's verdict on the
// picture. Throws FileError as ScalePicture does.
Look ResolveLook(Look look, const PictureInput& input, const PrepareSettings& preparation,
                 std::uint16_t pixelMask);

struct LookedPicture {
  PreparedPicture picture;
  Look look = Look::Photo;  // the look it was prepared with
};

// Prepares `input` with the defaults of `look` (Auto: the picture's own), except what
// `overrides` says the user chose in `preparation`; the look's Refine and dither within the
// registers go into `conversion`. A file is read once, also to tell its look. Throws as
// PreparePicture does.
LookedPicture PrepareWithLook(const PictureInput& input, Look look, const LookOverrides& overrides,
                              const PrepareSettings& preparation, Settings& conversion);

}  // namespace chromaline
