#pragma once
// The main window's fixed layout: its frame, font and caption, the scrolling view with the two
// pictures, the labels under them, the status bar and the refine's progress bar.

#include <QMainWindow>

#include "ui/picture_views.h"

class QProgressBar;

namespace chromaline::ui {

struct WindowWidgets {
  PictureViews views;
  QProgressBar* refineProgress = nullptr;  // hidden until Refine works
};

// Lays `window` out with its widgets (owned by `window`), centred on the primary screen.
WindowWidgets BuildWindowWidgets(QMainWindow& window);

}  // namespace chromaline::ui
