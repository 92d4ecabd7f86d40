#pragma once
// Palette reduction with dithering: every pixel becomes the even Atari colour nearest to it
// under the conversion's own distance (colour/distance.h). Error diffusion walks one loop over
// a table of taps per kernel; serpentine rows mirror the table, not the loop. Ordered dither
// adds a threshold from a Bayer matrix. Every step is plain double arithmetic in a fixed
// order, so the result is the same on every machine.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "colour/palettes.h"
#include "prepare/colour_plane.h"
#include "prepare/prepare_settings.h"

namespace chromaline {

// Share `weight` / divisor of a pixel's error goes to the pixel `dx` along the row (in the
// direction of travel) and `dy` rows down.
struct DiffusionTap {
  int dx;
  int dy;
  int weight;
};

struct DiffusionKernel {
  std::span<const DiffusionTap> taps;
  int divisor;
};

// clang-format off
inline constexpr std::array<DiffusionTap, 4> kFloydSteinbergTaps{{
                {1, 0, 7},
    {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}};
// Spreads only 6/8 of the error: flat areas stay clean, at the cost of some contrast.
inline constexpr std::array<DiffusionTap, 6> kAtkinsonTaps{{
                {1, 0, 1}, {2, 0, 1},
    {-1, 1, 1}, {0, 1, 1}, {1, 1, 1},
                {0, 2, 1}}};
inline constexpr std::array<DiffusionTap, 12> kJarvisJudiceNinkeTaps{{
                                     {1, 0, 7}, {2, 0, 5},
    {-2, 1, 3}, {-1, 1, 5}, {0, 1, 7}, {1, 1, 5}, {2, 1, 3},
    {-2, 2, 1}, {-1, 2, 3}, {0, 2, 5}, {1, 2, 3}, {2, 2, 1}}};
// clang-format on

inline constexpr DiffusionKernel kFloydSteinberg{kFloydSteinbergTaps, 16};
inline constexpr DiffusionKernel kAtkinson{kAtkinsonTaps, 8};
inline constexpr DiffusionKernel kJarvisJudiceNinke{kJarvisJudiceNinkeTaps, 48};

// clang-format off
inline constexpr std::array<std::array<std::uint8_t, 4>, 4> kBayer4{{
    { 0,  8,  2, 10},
    {12,  4, 14,  6},
    { 3, 11,  1,  9},
    {15,  7, 13,  5}}};
inline constexpr std::array<std::array<std::uint8_t, 8>, 8> kBayer8{{
    { 0, 32,  8, 40,  2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44,  4, 36, 14, 46,  6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    { 3, 35, 11, 43,  1, 33,  9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47,  7, 39, 13, 45,  5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21}}};
// clang-format on

// Spread of the ordered dither at full strength, in component values: about one step between
// neighbouring even luminances of an Atari palette. A pixel gets the same offset on all three
// components: ((m + 0.5) / n^2 - 0.5) * spread * strength, m its matrix entry.
inline constexpr double kBayerSpread = 32.0;

// In a grey picture a colour of another hue replaces the nearest grey only where its distance
// is below this fraction of the grey's (the distances' square roots compared).
inline constexpr double kGreyMargin = 0.5;

// Whether every pixel of `plane` has three equal components.
bool IsGreyPlane(const ColourPlane& plane);

// What a reduction aims at. EvenColours: the even Atari colours, which registers hold (4 and 9
// colours). Shades: what a 16-shade segment shows, one hue's sixteen luminances: every entry,
// odd ones too, and an error diffusion passes on the luminance of the error alone, so that no
// pixel takes another hue to make up for its neighbours' chroma, which a segment cannot show.
enum class ReductionAim { EvenColours, Shades };

// Reduces `plane` to even Atari colour numbers of `palette` under `distanceMode`, one byte a
// pixel, row after row. The dithered value of a pixel (its colour plus the error it received,
// or plus its threshold offset) is clamped to 0..255 and rounded to whole components before
// the nearest colour is looked up; the error passed on is the clamped value minus the chosen
// colour, times `strengthPercent` / 100. Errors that would leave the picture are dropped.
// A grey picture (IsGreyPlane) is reduced to the palette's greys, its hue 0, and dithered among
// them; another colour is taken only where it is nearer by a clear margin (kGreyMargin): a
// palette without a grey near a dark grey must not sprinkle it with the dark hue that happens
// to lie a little nearer. `aim` Shades widens all of this to odd entries (and greys) as well.
std::vector<std::uint8_t> ReduceToPalette(const ColourPlane& plane, const Palette& palette,
                                          std::uint8_t distanceMode, DitherKind kind,
                                          int strengthPercent, bool serpentine,
                                          ReductionAim aim = ReductionAim::EvenColours);

}  // namespace chromaline
