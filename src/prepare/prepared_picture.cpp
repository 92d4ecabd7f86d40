/*
 * Turns a scaled picture into indexed pixels under the conversion's palette and hands the result
 * on in memory or as PNG bytes. ReducePicture does the main work: tone comes first, then the grey
 * check, then the dithered reduction, and the finished columns are widened to full lines at the
 * end. The indexed pixels and the full colours are read from the same column, so entry i of both
 * belongs to the same pixel.
 */
#include "prepare/prepared_picture.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/checked_file.h"
#include "base/picture_size.h"
#include "prepare/dither.h"
#include "prepare/tone.h"

namespace chromaline {

PreparedPicture ReducePicture(const ScaledPicture& scaled, const PrepareSettings& settings,
                              const Settings& conversion) {
  // AdjustTone checks no ranges itself and divides by gamma, so bad settings have to be stopped
  // here.
  CheckPrepareSettings(settings);
  PreparedPicture prepared;
  prepared.source = scaled.header;
  prepared.height = scaled.height;
  prepared.notes = scaled.notes;
  for (int i = 0; i < 256; ++i) prepared.palette[i] = RgbOnly(conversion.CurrentPalette[i]);

  ColourPlane plane = AdjustTone(scaled.rgb, scaled.columns, scaled.height, settings);
  // This must follow the tone step, because saturation changes how far a pixel's components lie
  // apart, and precede the reduction, which would otherwise see the faint tint.
  NeutraliseNearGrey(plane);
  const std::vector<std::uint8_t> columns = ReduceToPalette(
      plane, prepared.palette, conversion.DistanceMode, settings.dither, settings.ditherStrength,
      settings.serpentine,
      conversion.SixteenShades() ? ReductionAim::Shades : ReductionAim::EvenColours);
  prepared.pixels.resize(std::size_t{kSourceWidth} * static_cast<std::size_t>(scaled.height));
  prepared.fullColour.resize(prepared.pixels.size());
  const auto component = [](double v) {
    // The clamp comes before the cast because a value outside 0 to 255 would not fit the byte;
    // 127.5 rounds to 128.
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
  };
  for (std::size_t i = 0; i < prepared.pixels.size(); ++i) {
    const std::size_t y = i / kSourceWidth, x = i % kSourceWidth;
    const std::size_t column = y * scaled.columns + x / scaled.repeat;
    prepared.pixels[i] = columns[column];
    const double* rgb = plane.values.data() + column * 3;
    prepared.fullColour[i] = MakeColor(component(rgb[0]), component(rgb[1]), component(rgb[2]));
  }
  return prepared;
}

PreparedPicture PreparePicture(const PictureInput& input, const PrepareSettings& settings,
                               const Settings& conversion) {
  return ReducePicture(ScalePicture(input, settings, conversion.PixelMask()), settings, conversion);
}

PngPicture ToPngPicture(const PreparedPicture& picture) {
  PngPicture png;
  png.header = {kSourceWidth, static_cast<std::uint32_t>(picture.height), 3, 8, false};
  png.palette.assign(picture.palette.begin(), picture.palette.end());
  png.pixels = picture.pixels;
  png.fullColour = picture.fullColour;
  return png;
}

std::vector<std::uint8_t> EncodePreparedPng(const PreparedPicture& picture,
                                            const std::filesystem::path& name) {
  const std::vector<ColorValue> palette(picture.palette.begin(), picture.palette.end());
  return EncodeIndexedPng(name, kSourceWidth, picture.height, palette, picture.pixels);
}

void WritePreparedPng(const std::filesystem::path& file, const PreparedPicture& picture) {
  WriteWholeFile(file, EncodePreparedPng(picture, file));
}

}  // namespace chromaline
