#pragma once
// Any picture in: the whole preparation from a file (or bytes) to the 8-bit indexed picture
// that the conversion loads as it stands, and that picture as a PNG file.
//
//   PreparedPicture p = PreparePicture("photo.jpg", PrepareSettings{}, settings);
//   for (const std::string& note : p.notes) ...;  // "cropped to 1600 lines (...)"
//   WritePreparedPng("photo.png", p);              // or, without a file:
//   app::RunRequest request{app::PictureSource(ToPngPicture(p), "photo.jpg"), settings};

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "colour/palettes.h"
#include "prepare/picture_header.h"
#include "prepare/picture_scaler.h"
#include "prepare/prepare_settings.h"
#include "settings/settings.h"
#include "source/png_reader.h"

namespace chromaline {

struct PreparedPicture {
  PictureHeader source;  // the picture it was prepared from
  int height = 0;        // 1 to 1600
  // kSourceWidth * height Atari colour numbers (even ones, and odd ones too for 16 shades), row
  // after row; with columns in the mode's width every group of 2 or 4 pixels holds one number.
  std::vector<std::uint8_t> pixels;
  // The palette of the indexed picture: the conversion's Atari palette in Atari order (entry =
  // hue * 16 + luminance), colours only, so the loader's remap of every used entry is itself.
  Palette palette{};
  // The picture before its reduction to the palette (after tone), one colour per pixel like
  // `pixels`: kept in memory for a dithered refine, never written.
  std::vector<ColorValue> fullColour;
  std::vector<std::string> notes;  // what the user should be told, one sentence each
};

// The second half of the preparation, without libvips: tone, then palette reduction with the
// dither, under the palette, distance and pixel width of `conversion`; columns are repeated
// to 320 pixels. Throws std::invalid_argument for settings out of range.
PreparedPicture ReducePicture(const ScaledPicture& scaled, const PrepareSettings& settings,
                              const Settings& conversion);

// ScalePicture, then ReducePicture. Throws FileError ("FILE: problem") for a picture that
// cannot be read or is refused from its header.
PreparedPicture PreparePicture(const PictureInput& input, const PrepareSettings& settings,
                               const Settings& conversion);
inline PreparedPicture PreparePicture(const std::filesystem::path& file,
                                      const PrepareSettings& settings, const Settings& conversion) {
  return PreparePicture(PictureInput::File(file), settings, conversion);
}

// The picture as the PNG reader would deliver it from the prepared PNG file, for
// LoadSourcePicture and RunConversion without a file in between.
PngPicture ToPngPicture(const PreparedPicture& picture);

// The prepared picture as an 8-bit indexed PNG with all 256 palette entries.
std::vector<std::uint8_t> EncodePreparedPng(const PreparedPicture& picture,
                                            const std::filesystem::path& name);

// Writes the PNG to `file` as it stands. Callers that replace a file hand in the temporary of
// a staged set (output/staged_files.h), so that a failure leaves the file as it was. Throws
// FileError naming `file`.
void WritePreparedPng(const std::filesystem::path& file, const PreparedPicture& picture);

}  // namespace chromaline
