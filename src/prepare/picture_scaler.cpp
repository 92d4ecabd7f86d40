#include "prepare/picture_scaler.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "base/picture_size.h"
#include "prepare/picture_source.h"
#include "prepare/vips_runtime.h"
#include "settings/settings.h"

namespace chromaline {

namespace {

using vips::VImage;

// Where the resampled picture goes in the prepared one, in columns and rows.
struct Geometry {
  int fullColumns = 0;  // the whole picture at its new size
  int fullRows = 0;
  int columns = 0;  // of the prepared picture
  int left = 0;     // first of the picture's columns kept, when it is wider
  int padLeft = 0;  // background columns before it, when it is narrower
  int kept = 0;     // columns of the picture kept
  int top = 0;      // first of the picture's rows kept
  int rows = 0;     // rows kept: the prepared picture's height
};

// The longest side a picture may have at its new size, before it is cut to 320 x 1600: far
// beyond any sensible picture, and small enough to keep every size an int.
constexpr int kMaxFittedSide = 1 << 20;

int Fitted(double v) {
  return static_cast<int>(std::clamp(std::round(v), 1.0, double(kMaxFittedSide) + 1));
}

Geometry PlanGeometry(const PictureHeader& h, const FitSetting& fit, int repeat) {
  const double width = h.shownWidth(), height = h.shownHeight();
  // Scale in units of the 320 pixels of a row, which are as high as they are wide.
  const double scale = fit.kind == FitKind::Height ? fit.lines / height : kSourceWidth / width;
  Geometry g;
  g.columns = kSourceWidth / repeat;
  g.fullColumns = fit.kind == FitKind::Height ? Fitted(width * scale / repeat) : g.columns;
  g.fullRows = fit.kind == FitKind::Height ? fit.lines : Fitted(height * scale);
  g.kept = std::min(g.fullColumns, g.columns);
  g.left = (g.fullColumns - g.kept) / 2;
  g.padLeft = (g.columns - g.kept) / 2;
  g.rows = std::min(g.fullRows, fit.kind == FitKind::Crop ? fit.lines : kMaxSourceHeight);
  if (fit.kind == FitKind::Crop) g.top = (g.fullRows - g.rows) / 2;
  return g;
}

bool TooLong(const Geometry& g, int repeat) {
  return g.fullRows > kMaxFittedSide || g.fullColumns > kMaxFittedSide / repeat;
}

// What the user did not ask for: the cap on the height when fitting to the width, and the
// sides cut when fitting to a height.
std::vector<std::string> NotesOf(const Geometry& g, FitKind fit, int repeat) {
  std::vector<std::string> notes;
  if (fit == FitKind::Width && g.fullRows > g.rows) {
    notes.push_back("cropped to 1600 lines (the picture is " + std::to_string(g.fullRows) +
                    " lines at this width)");
  }
  if (g.fullColumns > g.columns) {
    notes.push_back("cut to 320 pixels across (the picture is " +
                    std::to_string(g.fullColumns * repeat) + " pixels wide at this height)");
  }
  return notes;
}

// The largest factor of 2, 4 or 8 by which the loader itself may shrink, leaving at least a
// factor of 2 to the resampling filter so that it still smooths.
int ShrinkFor(const PictureHeader& h, const Geometry& g) {
  const double reduction =
      std::min(double(h.shownWidth()) / g.fullColumns, double(h.shownHeight()) / g.fullRows);
  for (const int shrink : {8, 4, 2}) {
    if (reduction >= 2.0 * shrink) return shrink;
  }
  return 1;
}

VImage LoadShrunk(PictureSource& source, int shrink) {
  const std::string& format = source.header().format;
  if (shrink > 1 && format == "JPEG") return source.Load(VImage::option()->set("shrink", shrink));
  if (shrink > 1 && format == "WebP") {
    return source.Load(VImage::option()->set("scale", 1.0 / shrink));
  }
  return source.Load();
}

// Any colour layout (grey, 16-bit, CMYK, an embedded profile, ...) to 8-bit sRGB with the
// alpha band, if any, kept.
VImage ToSrgb(VImage image) {
  if (image.get_typeof(VIPS_META_ICC_NAME) != 0) {
    try {
      image = image.icc_transform("srgb", VImage::option()->set("embedded", true));
    } catch (const vips::VError&) {
      vips_error_clear();  // a damaged profile: the pixels are read as they are
    }
  }
  if (!vips_colourspace_issupported(image.get_image())) {
    const bool wide = image.format() == VIPS_FORMAT_USHORT;
    const bool grey = image.bands() < 3;
    const VipsInterpretation guess =
        grey ? (wide ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_B_W)
             : (wide ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB);
    image = image.copy(VImage::option()->set("interpretation", guess));
  }
  // Most pictures are 8-bit sRGB already; libvips would only copy them (it judges them by the
  // same guess), at the cost of setting up one more operation.
  const bool srgb = vips_image_guess_interpretation(image.get_image()) == VIPS_INTERPRETATION_sRGB;
  if (srgb && image.format() == VIPS_FORMAT_UCHAR) return image;
  image = image.colourspace(VIPS_INTERPRETATION_sRGB);
  if (image.format() != VIPS_FORMAT_UCHAR) image = image.cast(VIPS_FORMAT_UCHAR);
  return image;
}

std::vector<double> BackgroundOf(ColorValue c) {
  return {double(RedOf(c)), double(GreenOf(c)), double(BlueOf(c))};
}

VImage Flatten(VImage image, ColorValue background) {
  if (image.has_alpha()) {
    image = image.flatten(VImage::option()->set("background", BackgroundOf(background)));
  }
  if (image.bands() > 3) image = image.extract_band(0, VImage::option()->set("n", 3));
  return image;
}

VipsKernel KernelOf(ResampleFilter filter) {
  switch (filter) {
    case ResampleFilter::Nearest:
      return VIPS_KERNEL_NEAREST;
    case ResampleFilter::Linear:
      return VIPS_KERNEL_LINEAR;
    case ResampleFilter::Cubic:
      return VIPS_KERNEL_CUBIC;
    case ResampleFilter::Lanczos3:
      break;
  }
  return VIPS_KERNEL_LANCZOS3;
}

// Resamples the stored picture so that, turned upright, it is columns x rows, give or take a
// row or column: libvips rounds sizes its own way, and Place mends the difference.
VImage Resample(VImage image, bool turned, int columns, int rows, ResampleFilter filter) {
  const int across = turned ? rows : columns;
  const int down = turned ? columns : rows;
  image = image.resize(double(across) / image.width(),
                       VImage::option()
                           ->set("vscale", double(down) / image.height())
                           ->set("kernel", KernelOf(filter)));
  if (OrientationOf(image) != 1) image = image.autorot();
  return image;
}

// The image's pixels, computed in this thread a strip at a time, in strips of the height
// libvips' own writer uses. That writer hands each strip to a worker thread and waits for it:
// for the few thousand pixels a prepared picture keeps, the hand-overs cost more than the
// pixels, and a big picture's decoding, most of its time, runs in one thread anyway.
// `everyStrip` is called before each strip and may throw to stop the decoding.
std::vector<std::uint8_t> Pixels(const VImage& image, const std::function<void()>& everyStrip) {
  VipsImage* in = image.get_image();
  const std::unique_ptr<VipsRegion, void (*)(void*)> region(vips_region_new(in), g_object_unref);
  if (!region) throw vips::VError();
  const std::size_t line = VIPS_IMAGE_SIZEOF_LINE(in);
  std::vector<std::uint8_t> bytes(line * std::size_t(in->Ysize));
  int tileWidth = 0, tileHeight = 0, lines = 0;
  vips_get_tile_size(in, &tileWidth, &tileHeight, &lines);
  for (int top = 0; top < in->Ysize; top += tileHeight) {
    // A big picture's decoding happens here, strip by strip: each is a place to stop.
    everyStrip();
    VipsRect strip{0, top, in->Xsize, std::min(tileHeight, in->Ysize - top)};
    if (vips_region_prepare(region.get(), &strip) != 0) throw vips::VError();
    for (int y = strip.top; y < strip.top + strip.height; ++y) {
      const VipsPel* from = VIPS_REGION_ADDR(region.get(), 0, y);
      std::copy_n(from, line, bytes.data() + std::size_t(y) * line);
    }
  }
  return bytes;
}

// The prepared picture's RGB rows: the rows and columns of the resampled picture that it keeps,
// with the background beside a picture narrower than it. Rows and columns that libvips'
// rounding left out repeat the picture's last ones. Only the part kept is computed, and the
// copying is done here rather than by further libvips operations, each of which costs more to
// set up than these few thousand pixels. Empty if libvips gave pixels of an unexpected size.
std::vector<std::uint8_t> Place(const VImage& image, const Geometry& g, ColorValue background,
                                const std::function<void()>& everyStrip) {
  const int x0 = std::min(g.left, image.width() - 1);
  const int y0 = std::min(g.top, image.height() - 1);
  const int x1 = std::min(g.left + g.kept, image.width());
  const int y1 = std::min(g.top + g.rows, image.height());
  const bool whole = x0 == 0 && y0 == 0 && x1 == image.width() && y1 == image.height();
  const std::vector<std::uint8_t> kept =
      Pixels(whole ? image : image.extract_area(x0, y0, x1 - x0, y1 - y0), everyStrip);
  const std::size_t keptWidth = std::size_t(x1 - x0);
  if (kept.size() != keptWidth * std::size_t(y1 - y0) * 3) return {};

  const std::size_t columns = std::size_t(g.columns);
  std::vector<std::uint8_t> rgb(columns * std::size_t(g.rows) * 3);
  const std::uint8_t fill[3] = {RedOf(background), GreenOf(background), BlueOf(background)};
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = fill[i % 3];
  for (int r = 0; r < g.rows; ++r) {
    const std::size_t from = std::size_t(std::min(g.top + r, y1 - 1) - y0) * keptWidth;
    std::uint8_t* to = rgb.data() + (std::size_t(r) * columns + std::size_t(g.padLeft)) * 3;
    for (int c = 0; c < g.kept; ++c) {
      const std::size_t x = from + std::size_t(std::min(g.left + c, x1 - 1) - x0);
      std::copy_n(kept.data() + x * 3, 3, to + std::size_t(c) * 3);
    }
  }
  return rgb;
}

}  // namespace

int ColumnRepeat(ColumnsMode columns, std::uint16_t pixelMask) {
  if (columns == ColumnsMode::Full) return 1;
  return pixelMask == kMask4x1 ? 4 : 2;
}

bool ScalesAlike(const PrepareSettings& a, const PrepareSettings& b) {
  return a.fit == b.fit && a.columns == b.columns && a.filter == b.filter &&
         a.background == b.background;
}

int LoadShrink(const PictureHeader& header, const PrepareSettings& settings,
               std::uint16_t pixelMask) {
  const int repeat = ColumnRepeat(settings.columns, pixelMask);
  return ShrinkFor(header, PlanGeometry(header, settings.fit, repeat));
}

ScaledPicture ScalePicture(const PictureInput& input, const PrepareSettings& settings,
                           std::uint16_t pixelMask) {
  CheckPrepareSettings(settings);
  PictureSource source(input);
  ScaledPicture scaled;
  scaled.header = source.header();
  scaled.repeat = ColumnRepeat(settings.columns, pixelMask);
  const Geometry g = PlanGeometry(scaled.header, settings.fit, scaled.repeat);
  if (TooLong(g, scaled.repeat)) {
    ThrowPictureError(input, "the picture is " + std::to_string(scaled.header.width) + " x " +
                                 std::to_string(scaled.header.height) +
                                 " pixels: too narrow or too flat to fit");
  }
  scaled.columns = g.columns;
  scaled.height = g.rows;
  scaled.notes = NotesOf(g, settings.fit.kind, scaled.repeat);
  try {
    VImage image =
        Flatten(ToSrgb(LoadShrunk(source, ShrinkFor(scaled.header, g))), settings.background);
    image = Resample(image, scaled.header.turned, g.fullColumns, g.fullRows, settings.filter);
    scaled.rgb = Place(image, g, settings.background, [&source, &input] {
      ThrowIfCancelled(input.cancel);
      source.CheckTime();
    });
  } catch (const vips::VError& e) {
    source.ThrowUnreadable(e);
  }
  if (scaled.rgb.size() != std::size_t(g.columns) * std::size_t(g.rows) * 3) {
    ThrowPictureError(input, "cannot read picture: unexpected size after resampling");
  }
  return scaled;
}

}  // namespace chromaline
