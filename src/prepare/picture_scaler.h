#pragma once
// The libvips half of the preparation: decode any picture we read, bring it to sRGB, lay its
// transparency onto the background, and resample it to its final size in columns of the
// mode's own width. What follows (tone, palette, dither) is our own code and needs no libvips.

#include <cstdint>
#include <string>
#include <vector>

#include "prepare/picture_header.h"
#include "prepare/prepare_settings.h"

namespace chromaline {

struct ScaledPicture {
  PictureHeader header;
  int repeat = 1;   // 1, 2 or 4: how many of the 320 pixels of a row each column stands for
  int columns = 0;  // 320 / repeat
  int height = 0;   // 1 to 1600
  std::vector<std::uint8_t> rgb;   // columns * height pixels of red, green, blue bytes
  std::vector<std::string> notes;  // what the user should know ("cropped to 1600 lines ...")
};

// How many of the 320 pixels of a row each prepared column covers: 2 under kMask2x1 (160
// columns), 4 under kMask4x1 (80 columns), 1 with ColumnsMode::Full.
int ColumnRepeat(ColumnsMode columns, std::uint16_t pixelMask);

// True when `a` and `b` scale a picture alike, differing at most in tone and dither: a front
// end that keeps the ScaledPicture then needs only ReducePicture again.
bool ScalesAlike(const PrepareSettings& a, const PrepareSettings& b);

// The factor (1, 2, 4 or 8) by which a JPEG or WebP loader shrinks a picture of `header` for
// `settings` while decoding it: the largest that leaves at least a factor of 2 to the
// resampling filter. Other formats are decoded whole.
int LoadShrink(const PictureHeader& header, const PrepareSettings& settings,
               std::uint16_t pixelMask);

// Reads `input` (refused from its header as ReadPictureHeader refuses) and resamples it as
// `settings` say: fit, columns, filter and background. Throws FileError naming the input.
ScaledPicture ScalePicture(const PictureInput& input, const PrepareSettings& settings,
                           std::uint16_t pixelMask);

}  // namespace chromaline
