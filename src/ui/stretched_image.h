#pragma once
// A view that shows its own copy of a preview bitmap stretched to the widget's size, pixel by
// pixel (nearest neighbour), painting only the exposed part.

#include <QImage>
#include <QWidget>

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
  // The picture as held (PreviewBitmap's size, before stretching).
  const QImage& picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

}  // namespace chromaline::ui
