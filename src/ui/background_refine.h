#pragma once
// Refine on a worker thread. The window shows the one-pass result at once; this repeats the run
// with Refine on into staged files, which replace the window's files only when the refine has
// finished and no newer command has cancelled it. A cancelled or outdated result is dropped with
// its staged files, so it never reaches the files or the views.

#include <QObject>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/run_request.h"
#include "convert/conversion_run.h"
#include "settings/settings.h"
#include "source/preview_bitmap.h"

namespace chromaline::ui {

class BackgroundRefine : public QObject {
 public:
  struct Finished {
    RunResult result;
    Settings settings;  // as the run left them
    std::unique_ptr<PreviewBitmap> preview;
  };

  explicit BackgroundRefine(QObject* parent = nullptr);
  // Cancels every refine and waits for its thread; nothing more is reported.
  ~BackgroundRefine() override;
  BackgroundRefine(const BackgroundRefine&) = delete;
  BackgroundRefine& operator=(const BackgroundRefine&) = delete;

  // Cancels the refine running, if any, and starts one for `request` (whose settings have Refine
  // on), writing staged names beside its targets.
  void Start(app::RunRequest request);
  // The running refine will report nothing; its thread stops at its next check.
  void Cancel();
  // True while a refine whose result is still wanted runs.
  bool running() const;
  // True while any worker thread, wanted or cancelled, has not been joined.
  bool busy() const { return !jobs_.empty(); }

  // Called on the window's thread, only for the current refine. `finished` comes after its
  // files were committed (when the run converted).
  std::function<void(int percent)> onProgress;
  std::function<void(Finished& finished)> onFinished;
  std::function<void(const std::exception& error)> onError;

 private:
  struct Job;
  struct Outcome;
  static Outcome Run(app::RunRequest request, const RefineControl& control);
  void Deliver(Job* job, Outcome& outcome);

  std::vector<std::unique_ptr<Job>> jobs_;
  std::uint64_t generation_ = 0;
};

}  // namespace chromaline::ui
