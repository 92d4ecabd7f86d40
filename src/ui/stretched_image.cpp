#include "ui/stretched_image.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace chromaline::ui {

namespace {

QImage WrapRows(const std::uint8_t* bgr, int firstRow, int rows) {
  return QImage(bgr + static_cast<std::size_t>(firstRow) * PreviewBitmap::kRowBytes,
                PreviewBitmap::kWidth, rows, static_cast<qsizetype>(PreviewBitmap::kRowBytes),
                QImage::Format_BGR888);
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
  std::copy(bitmap.bytes().begin(), bitmap.bytes().end(), bgr_.begin());
  update();
}

QImage StretchedImage::picture() const {
  return WrapRows(bgr_.data(), 0, PreviewBitmap::kHeight).copy();
}

void StretchedImage::paintEvent(QPaintEvent* event) {
  // Only the picture rows and columns under the exposed rectangle are converted and drawn;
  // without the smooth-transform hint the painter scales by nearest neighbour.
  const QRect exposed = event->rect();
  const double fx = static_cast<double>(PreviewBitmap::kWidth) / width();
  const double fy = static_cast<double>(PreviewBitmap::kHeight) / height();
  const int left = static_cast<int>(std::floor(exposed.left() * fx));
  const int top = static_cast<int>(std::floor(exposed.top() * fy));
  const int right = static_cast<int>(std::ceil((exposed.right() + 1) * fx));
  const int bottom = static_cast<int>(std::ceil((exposed.bottom() + 1) * fy));
  const QRect source =
      QRect(left, top, right - left, bottom - top) &
      QRect(0, 0, PreviewBitmap::kWidth, PreviewBitmap::kHeight);
  if (source.isEmpty()) return;
  const QImage rows = WrapRows(bgr_.data(), source.top(), source.height())
                          .convertToFormat(QImage::Format_RGB32);
  const QRectF target(source.left() / fx, source.top() / fy, source.width() / fx,
                      source.height() / fy);
  QPainter painter(this);
  painter.drawImage(target, rows, QRect(source.left(), 0, source.width(), source.height()));
}

}  // namespace chromaline::ui
