#pragma once
// Brightness, contrast, gamma and saturation, applied in that order to the scaled picture.

#include <cstdint>
#include <vector>

#include "prepare/colour_plane.h"
#include "prepare/prepare_settings.h"

namespace chromaline {

// The tone curve of one component (0 to 255): the contrast slope about 127.5, plus the
// brightness, clamped to 0..255, then 255 * (v / 255)^(1 / gamma). Identity at the defaults.
double ToneCurve(double v, const PrepareSettings& settings);

// Moves a colour from its Rec. 601 luma Y: c' = Y + saturation / 100 * (c - Y), clamped to
// 0..255. `rgb` holds three components.
void Saturate(double* rgb, int saturation);

// The most a pixel's components may differ in a picture still taken for grey (the chroma noise
// of a grey photo stored in colour).
inline constexpr double kNearGreySpread = 4.0;

// A picture whose every pixel is grey within kNearGreySpread is made grey exactly, each pixel
// its Rec. 601 luma, so that it is reduced as the grey picture it is; any other stays as it is.
void NeutraliseNearGrey(ColourPlane& plane);

// `rgb` (width * height pixels of three bytes) through the tone curve and the saturation.
ColourPlane AdjustTone(const std::vector<std::uint8_t>& rgb, int width, int height,
                       const PrepareSettings& settings);

}  // namespace chromaline
