#pragma once
// A step of the window that may take long (reading a picture, a stream that may stall, a big
// picture's preparation) run on a worker thread while the window keeps answering: it repaints
// and its timers fire, but it takes no command until the step is done, so a step is never
// re-entered. A progress dialog with Cancel shows once the step has taken a moment; Cancel
// returns at once with nothing changed, and the worker stops at its next check of the flag.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/cancel_flag.h"

class QProgressDialog;
class QWidget;

namespace chromaline::ui {

class BackgroundStep : public QObject {
 public:
  // How long a step runs before its progress dialog shows.
  static constexpr int kShowAfterMs = 300;

  // `window`: the window whose input waits while a step runs, and the dialog's parent.
  explicit BackgroundStep(QWidget* window);
  // Cancels any step and waits for its worker.
  ~BackgroundStep() override;
  BackgroundStep(const BackgroundStep&) = delete;
  BackgroundStep& operator=(const BackgroundStep&) = delete;

  // Runs `work` on a worker thread and returns its result; none when the user cancelled (or a
  // step runs already). What `work` throws is thrown here. `work` owns what it uses: it may
  // outlive the call after a Cancel.
  template <class T>
  std::optional<T> Run(const QString& text, std::function<T(const CancelFlag&)> work) {
    auto result = std::make_shared<std::optional<T>>();
    const bool done = RunWork(text, [result, work = std::move(work)](const CancelFlag& cancel) {
      *result = work(cancel);
    });
    if (!done) return std::nullopt;
    return std::move(*result);
  }

  // True while a step runs: the window takes no command.
  bool busy() const { return running_; }
  // Calls `then` once the step running has ended (at once when none runs). A later call with
  // the same non-null `key` replaces an earlier one still waiting.
  void Defer(const void* key, std::function<void()> then);
  // Worker threads not yet ended, a cancelled one's included.
  int workersAlive() const;
  // The progress dialog while it shows; null else.
  QProgressDialog* progressDialog() const;

 private:
  struct Worker;
  // False when cancelled; rethrows what `work` threw.
  bool RunWork(const QString& text, std::function<void(const CancelFlag&)> work);
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Joins the workers that have ended.
  void Reap();

  QWidget* window_;
  QPointer<QProgressDialog> dialog_;
  bool running_ = false;
  std::vector<std::shared_ptr<Worker>> workers_;
  std::vector<std::pair<const void*, std::function<void()>>> deferred_;
};

}  // namespace chromaline::ui
