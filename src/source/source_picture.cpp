#include "source/source_picture.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "base/file_error.h"
#include "base/picture_bytes.h"
#include "colour/distance.h"
#include "source/png_reader.h"

namespace chromaline {

bool HasPngSignature(std::span<const std::uint8_t> head) {
  return head.size() >= 4 && head[0] == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G';
}

namespace {

bool IsSupportedHeader(const PngHeader& h) {
  return BitsPerPixel(h.colorType, h.bitDepth) == 8 && h.width == kSourceWidth && h.height >= 1 &&
         h.height <= kMaxSourceHeight;
}

// Entry i gets the Atari colour nearest to the reader's entry i; entries beyond the reader's
// palette are black and all map alike, so black is matched once for all of them.
Palette RemapPalette(const std::vector<ColorValue>& palette, const Settings& s) {
  const PaletteVectors vectors(s.CurrentPalette, s.DistanceMode);
  const auto atariRgb = [&](ColorValue c) { return RgbOnly(s.CurrentPalette[vectors.Nearest(c)]); };
  Palette remapped{};
  const std::size_t own = std::min<std::size_t>(palette.size(), remapped.size());
  for (std::size_t i = 0; i < own; ++i) remapped[i] = atariRgb(RgbOnly(palette[i]));
  if (own < remapped.size()) std::fill(remapped.begin() + own, remapped.end(), atariRgb(0));
  return remapped;
}

// Each pixel takes the index of the leftmost pixel of its group, and the preview shows the
// remapped colour of that index. Rows below the picture are left as they are.
void GroupAndDraw(SourcePicture& picture, std::uint16_t pixelMask, PreviewBitmap& preview) {
  for (int y = 0; y < picture.height; ++y) {
    std::uint8_t* row = picture.Row(y);
    std::uint8_t* out = preview.Row(y);
    for (int x = 0; x < kSourceWidth; ++x) {
      row[x] = row[x & pixelMask];
      PreviewBitmap::Put(out, x, picture.RemappedPalette[row[x]]);
    }
  }
}

// Remaps, groups, draws and counts a picture that passed the checks.
void Accept(PngPicture png, const std::filesystem::path& file, const Settings& settings,
            PreviewBitmap& preview, SourcePicture& picture) {
  SourcePicture loaded;
  loaded.height = static_cast<int>(png.header.height);
  loaded.pixels = std::move(png.pixels);
  loaded.pixelsAsRead = loaded.pixels;
  loaded.palette = std::move(png.palette);
  if (png.fullColour.size() == loaded.pixels.size()) loaded.fullColour = std::move(png.fullColour);
  loaded.RemappedPalette = RemapPalette(loaded.palette, settings);
  loaded.fileName = file.filename().string();
  // Nothing below can fail, so only a successful load touches the caller's preview.
  GroupAndDraw(loaded, settings.PixelMask(), preview);
  CountColors(loaded);
  picture = std::move(loaded);
}

}  // namespace

LoadStatus LoadSourcePicture(const std::filesystem::path& file, const Settings& settings,
                             PreviewBitmap& preview, SourcePicture& picture) {
  // Opened once and read once, so a named pipe or standard input loads like a file.
  PictureStream stream(file);
  const std::span<const std::uint8_t> head = stream.Head(4);
  if (head.size() < 4) throw FileError(file, "file is shorter than four bytes");
  if (!HasPngSignature(head)) return LoadStatus::NotPng;
  // Decoded as it is read: the file is never held whole.
  PngPicture png;
  if (!ReadPngStream(stream, file, IsSupportedHeader, png)) return LoadStatus::Unsupported;
  Accept(std::move(png), file, settings, preview, picture);
  return LoadStatus::Loaded;
}

LoadStatus LoadSourcePicture(std::span<const std::uint8_t> bytes, const std::filesystem::path& file,
                             const Settings& settings, PreviewBitmap& preview,
                             SourcePicture& picture) {
  if (bytes.size() < 4) throw FileError(file, "file is shorter than four bytes");
  if (!HasPngSignature(bytes)) return LoadStatus::NotPng;
  PngPicture png;
  if (!ReadPngMemory(bytes.data(), bytes.size(), file, IsSupportedHeader, png)) {
    return LoadStatus::Unsupported;
  }
  Accept(std::move(png), file, settings, preview, picture);
  return LoadStatus::Loaded;
}

LoadStatus LoadSourcePicture(PngPicture decoded, const std::filesystem::path& name,
                             const Settings& settings, PreviewBitmap& preview,
                             SourcePicture& picture) {
  const PngHeader& h = decoded.header;
  if (!IsSupportedHeader(h) || decoded.pixels.size() != std::size_t{h.width} * h.height) {
    return LoadStatus::Unsupported;
  }
  Accept(std::move(decoded), name, settings, preview, picture);
  return LoadStatus::Loaded;
}

void CountColors(SourcePicture& picture) {
  picture.ColorHistogram.fill(0);
  for (const std::uint8_t index : picture.pixels) ++picture.ColorHistogram[index];
  picture.UsedColors = 0;
  picture.BackgroundIndex = 0;
  std::uint32_t most = 0;
  for (int i = 0; i < 256; ++i) {
    const std::uint32_t count = picture.ColorHistogram[i];
    if (count != 0) ++picture.UsedColors;
    if (count > most) {
      most = count;
      picture.BackgroundIndex = static_cast<std::uint8_t>(i);
    }
  }
}

std::string_view LoadWarningText(LoadStatus status) {
  switch (status) {
    case LoadStatus::NotPng:
      return kNotPngText;
    case LoadStatus::Unsupported:
      return kUnsupportedPngText;
    case LoadStatus::Loaded:
      break;
  }
  return {};
}

}  // namespace chromaline
