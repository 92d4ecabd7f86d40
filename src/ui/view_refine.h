#pragma once
// Refine of the window in view: started after the one-pass run has shown its result, its
// progress in the window's progress bar, and its result in the output view when it finishes
// before a newer command cancels it.

#include <QProgressBar>

#include "settings/settings.h"
#include "ui/background_refine.h"

namespace chromaline::ui {

class PictureWindow;

class ViewRefine {
 public:
  ViewRefine(PictureWindow& window, QProgressBar* progress);

  // Refines the window starting at `windowStart` of the picture as the last run took it,
  // under `settings` (Refine on).
  void Start(const Settings& settings, int windowStart);
  // The refine running will show nothing.
  void Cancel();
  // True while Refine works on the window in view; its result will replace the one-pass one.
  bool running() const { return refine_.running(); }
  // True until every refine thread, also a cancelled one, has ended.
  bool busy() const { return refine_.busy(); }

 private:
  void Show(BackgroundRefine::Finished& finished);

  PictureWindow& window_;
  QProgressBar* progress_;
  BackgroundRefine refine_;
};

}  // namespace chromaline::ui
