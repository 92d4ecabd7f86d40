#pragma once
// A view that shows its own copy of a preview bitmap stretched to the widget's size, pixel by
// pixel (nearest neighbour), painting only the exposed part.

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "source/preview_bitmap.h"

namespace chromaline::ui {

class StretchedImage : public QWidget {
  Q_OBJECT

 public:
  explicit StretchedImage(QWidget* parent = nullptr);

  // Makes the whole picture black.
  void fillBlack();
  // Takes a copy of `bitmap`; later drawing into the bitmap does not change the view.
  void setPicture(const PreviewBitmap& bitmap);
  // A copy of the picture as held (PreviewBitmap's size, before stretching).
  QImage picture() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The copy is kept as the bitmap's own blue, green, red rows: taking it is one memcpy into
  // memory allocated once, and a paint converts only the rows it shows.
  std::vector<std::uint8_t> bgr_;
  QImage stretched_;  // the exposed part as painted last, kept to avoid an allocation per paint
};

}  // namespace chromaline::ui
