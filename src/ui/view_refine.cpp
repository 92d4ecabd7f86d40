#include "ui/view_refine.h"

#include <QDir>
#include <utility>

#include "app/run_request.h"
#include "ui/file_paths.h"
#include "ui/picture_window.h"

namespace chromaline::ui {

ViewRefine::ViewRefine(PictureWindow& window, QProgressBar* progress)
    : window_(window), progress_(progress) {
  refine_.onProgress = [this](int percent) { progress_->setValue(percent); };
  refine_.onFinished = [this](BackgroundRefine::Finished& finished) { Show(finished); };
  refine_.onError = [this](const std::exception& error) {
    progress_->hide();
    window_.ReportError(error);
  };
}

void ViewRefine::Start(const Settings& settings, int windowStart) {
  // The one-pass run has just brought the prepared picture up to date.
  app::RunRequest request{window_.picture().AsLastRun(), settings, windowStart,
                          ToPath(QDir::currentPath())};
  request.measureColourDifference = true;  // the figure the refine lowers, in the status bar
  progress_->setValue(0);
  progress_->show();
  refine_.Start(std::move(request));
}

void ViewRefine::Cancel() {
  refine_.Cancel();
  progress_->hide();
}

void ViewRefine::Show(BackgroundRefine::Finished& finished) {
  progress_->hide();
  // The picture changed on disk since the one-pass run: what that run showed stays.
  if (!finished.result.filesWritten()) return;
  window_.views().showConverted(*finished.preview, finished.result, finished.settings);
}

}  // namespace chromaline::ui
