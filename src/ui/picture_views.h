#pragma once
// The window's two views with their labels and the status bar's panels: what a run, a
// refusal or the preparation panel shows in them. The widgets belong to the window.

#include <QString>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "convert/conversion_run.h"
#include "settings/settings.h"
#include "source/preview_bitmap.h"
#include "source/source_picture.h"

class QLabel;

namespace chromaline::ui {

class PanelStatusBar;
class StretchedImage;
class TScrollBox;

struct PictureViews {
  // What the labels and the status panels say, kept while the preparation panel is open.
  struct Texts {
    QString input, output, sourceStatus, runStatus, colourDifference;
  };

  TScrollBox* scrollBox = nullptr;
  StretchedImage* source = nullptr;
  StretchedImage* output = nullptr;
  QLabel* inputLabel = nullptr;
  QLabel* outputLabel = nullptr;
  QLabel* startHint = nullptr;  // over the empty source view: how to start
  // Under the output view: the window's mean colour difference, once a run has measured it.
  QLabel* colourDifference = nullptr;
  PanelStatusBar* statusBar = nullptr;

  // The view's vertical scroll position; half of it is the first picture row in view, where
  // a run's window starts.
  int scroll() const;
  void scrollTo(int position) const;
  int windowStart() const { return scroll() / 2; }
  // The scroll range for a picture of `lines` rows: it ends where the picture's last 240-row
  // window starts, so a run never converts a window below the picture. Zero lines, no picture,
  // gives the range of the tallest picture. The position is kept inside the new range.
  void fitScrollRange(int lines) const;
  // The rows the scroll range is fitted to.
  int scrollRangeLines() const;
  // Both views black.
  void fillBlack() const;

  // The loaded picture: its preview, its name and its colour statistics.
  void showSource(const SourcePicture& picture, const PreviewBitmap& preview,
                  const Settings& settings) const;
  // A run's picture, its window's first row and its figures; `settings` are those the run
  // converted with.
  void showConverted(const PreviewBitmap& preview, const RunResult& result,
                     const Settings& settings) const;
  // A refused picture: its name and what it is, the rest cleared, so that nothing of the
  // picture shown before seems to describe it.
  // `asRead`: the bytes of `file` that its run took; null when the run read the file.
  void showRefused(const std::filesystem::path& file,
                   const std::vector<std::uint8_t>* asRead) const;

  Texts texts() const;
  void showTexts(const Texts& texts) const;
};

}  // namespace chromaline::ui
