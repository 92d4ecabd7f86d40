#include "output/intermediate_files.h"

namespace chromaline {

std::size_t RasterLineGroupSize(const Settings& settings) {
  const std::size_t restart = settings.raster_reload ? kRestartRecordSize : 0;
  return restart + std::size_t(settings.SegmentsPerLine()) * ColorRecordSize(settings);
}

std::size_t RasterLineOffset(const Settings& settings, int line) {
  return kRasterHeaderSize + std::size_t(ColorRecordSize(settings)) +
         std::size_t(line) * RasterLineGroupSize(settings);
}

std::size_t RasterRecordOffset(const Settings& settings, int line, int segment) {
  const std::size_t restart = settings.raster_reload ? kRestartRecordSize : 0;
  return RasterLineOffset(settings, line) + restart +
         std::size_t(segment) * std::size_t(ColorRecordSize(settings));
}

std::size_t RasterFileSize(const Settings& settings) {
  return RasterLineOffset(settings, kWindowLines);
}

std::array<std::uint8_t, kRasterHeaderSize> RasterHeader(const Settings& settings) {
  return {
      std::uint8_t(settings.raster_reload ? 1 : 0),
      std::uint8_t(settings.TargetMode == kDli ? 0 : settings.TuneOffset),
      std::uint8_t(settings.PixelMode != PixelModes::kFourColours ? 1 : 0),
      std::uint8_t(settings.bkg_const ? 1 : 0),
      std::uint8_t(settings.cpu6502() ? 1 : 0),
  };
}

}  // namespace chromaline
