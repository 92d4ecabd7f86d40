#include "ui/stretched_image.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>

namespace chromaline::ui {

namespace {

QImage WrapRows(const std::uint8_t* bgr, int firstRow, int rows) {
  return QImage(bgr + static_cast<std::size_t>(firstRow) * PreviewBitmap::kRowBytes, kSourceWidth,
                rows, static_cast<qsizetype>(PreviewBitmap::kRowBytes), QImage::Format_BGR888);
}

}  // namespace

StretchedImage::StretchedImage(QWidget* parent)
    : QWidget(parent), bgr_(PreviewBitmap::kRowBytes * PreviewBitmap::kHeight, 0) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void StretchedImage::fillBlack() {
  std::fill(bgr_.begin(), bgr_.end(), std::uint8_t{0});
  update();
}

void StretchedImage::setPicture(const PreviewBitmap& bitmap) {
  // Only the rows that changed are copied and repainted: on a scroll step the source view
  // does not change at all, and the scroll itself has already moved what is on screen.
  const std::uint8_t* in = bitmap.bytes().data();
  const auto rowDiffers = [&](int y) {
    const std::size_t at = static_cast<std::size_t>(y) * PreviewBitmap::kRowBytes;
    return std::memcmp(in + at, bgr_.data() + at, PreviewBitmap::kRowBytes) != 0;
  };
  int first = 0;
  while (first < PreviewBitmap::kHeight && !rowDiffers(first)) ++first;
  if (first == PreviewBitmap::kHeight) return;
  int last = PreviewBitmap::kHeight - 1;
  while (!rowDiffers(last)) --last;
  const std::size_t from = static_cast<std::size_t>(first) * PreviewBitmap::kRowBytes;
  const std::size_t to = static_cast<std::size_t>(last + 1) * PreviewBitmap::kRowBytes;
  std::copy(in + from, in + to, bgr_.begin() + static_cast<std::ptrdiff_t>(from));
  const int top = first * height() / PreviewBitmap::kHeight;
  const int bottom = ((last + 1) * height() + PreviewBitmap::kHeight - 1) / PreviewBitmap::kHeight;
  update(0, top, width(), bottom - top);
}

QImage StretchedImage::picture() const {
  return WrapRows(bgr_.data(), 0, PreviewBitmap::kHeight).copy();
}

void StretchedImage::paintEvent(QPaintEvent* event) {
  const QRect target = event->rect() & rect();
  if (target.isEmpty()) return;
  // Converting and stretching the exposed part in one pass is several times cheaper than
  // letting the painter convert the rows and scale them: a scroll step repaints both views.
  if (stretched_.size() != target.size()) {
    stretched_ = QImage(target.size(), QImage::Format_RGB32);
  }
  std::vector<int> columnOffset(static_cast<std::size_t>(target.width()));
  for (int tx = 0; tx < target.width(); ++tx) {
    columnOffset[tx] = (target.left() + tx) * kSourceWidth / width() * 3;
  }
  int previousRow = -1;
  for (int ty = 0; ty < target.height(); ++ty) {
    const int row = (target.top() + ty) * PreviewBitmap::kHeight / height();
    auto* out = reinterpret_cast<QRgb*>(stretched_.scanLine(ty));
    if (row == previousRow) {
      std::memcpy(out, stretched_.constScanLine(ty - 1), target.width() * sizeof(QRgb));
      continue;
    }
    const std::uint8_t* in = bgr_.data() + static_cast<std::size_t>(row) * PreviewBitmap::kRowBytes;
    for (int tx = 0; tx < target.width(); ++tx) {
      const std::uint8_t* p = in + columnOffset[tx];
      out[tx] = qRgb(p[2], p[1], p[0]);
    }
    previousRow = row;
  }
  QPainter(this).drawImage(target.topLeft(), stretched_);
}

}  // namespace chromaline::ui
