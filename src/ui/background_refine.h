#pragma once
// Refine on a worker thread. The window shows the one-pass result at once; this repeats the run
// with Refine on into staged files, which replace the window's files only when the refine has
// finished and no newer command has cancelled it. A cancelled or outdated result is dropped with
// its staged files, so it never reaches the files or the views. One refine thread at most runs:
// a refine asked for while a cancelled one is still stopping waits for it, and one asked for
// while the window is busy (scrolling, say) waits until it has been quiet a moment, so a quick
// run of commands refines only the last window.

#include <QObject>
#include <QTimer>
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
  // True while a refine whose result is still wanted runs or waits to start.
  bool running() const;
  // True while any worker thread, wanted or cancelled, has not been joined, or a refine waits.
  bool busy() const { return !jobs_.empty() || waiting_.has_value(); }

  // How long the window must be quiet before a refine starts.
  static constexpr int kQuietMs = 60;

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
  // Starts the waiting refine once no thread runs.
  void StartWaiting();

  std::vector<std::unique_ptr<Job>> jobs_;
  std::optional<app::RunRequest> waiting_;
  QTimer quiet_;
  std::uint64_t generation_ = 0;
};

}  // namespace chromaline::ui
