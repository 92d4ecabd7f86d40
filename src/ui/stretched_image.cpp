#include "ui/stretched_image.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace chromaline::ui {

StretchedImage::StretchedImage(QWidget* parent)
    : QWidget(parent),
      picture_(PreviewBitmap::kWidth, PreviewBitmap::kHeight, QImage::Format_BGR888) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  fillBlack();
}

void StretchedImage::fillBlack() {
  picture_.fill(Qt::black);
  update();
}

void StretchedImage::setPicture(const PreviewBitmap& bitmap) {
  // The bitmap's rows are blue, green, red bytes: one wrap and one copy, no per-pixel work.
  const QImage view(bitmap.bytes().data(), PreviewBitmap::kWidth, PreviewBitmap::kHeight,
                    static_cast<qsizetype>(PreviewBitmap::kRowBytes), QImage::Format_BGR888);
  picture_ = view.copy();
  update();
}

void StretchedImage::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Only the picture rows and columns under the exposed rectangle are drawn; without the
  // smooth-transform hint the painter scales by nearest neighbour.
  const QRect exposed = event->rect();
  const double fx = static_cast<double>(picture_.width()) / width();
  const double fy = static_cast<double>(picture_.height()) / height();
  const int left = static_cast<int>(std::floor(exposed.left() * fx));
  const int top = static_cast<int>(std::floor(exposed.top() * fy));
  const int right = static_cast<int>(std::ceil((exposed.right() + 1) * fx));
  const int bottom = static_cast<int>(std::ceil((exposed.bottom() + 1) * fy));
  const QRect source = QRect(left, top, right - left, bottom - top) & picture_.rect();
  const QRectF target(source.left() / fx, source.top() / fy, source.width() / fx,
                      source.height() / fy);
  painter.drawImage(target, picture_, source);
}

}  // namespace chromaline::ui
