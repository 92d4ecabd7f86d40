#include "ui/background_step.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <utility>

namespace chromaline::ui {

struct BackgroundStep::Worker {
  CancelFlag cancel;
  std::exception_ptr error;
  std::atomic<bool> ended{false};
  std::thread thread;
};

namespace {

// The user's ways of giving the window a command: while a step runs they go to its progress
// dialog only. Releases and moves still pass, so a press that began before the step ends well.
bool IsCommandInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

}  // namespace

BackgroundStep::BackgroundStep(QWidget* window) : QObject(window), window_(window) {
  setObjectName(QStringLiteral("background_step"));
}

BackgroundStep::~BackgroundStep() {
  for (const std::shared_ptr<Worker>& worker : workers_) {
    worker->cancel.Cancel();
    worker->thread.join();
  }
}

int BackgroundStep::workersAlive() const {
  return static_cast<int>(std::count_if(workers_.begin(), workers_.end(),
                                        [](const auto& worker) { return !worker->ended; }));
}

QProgressDialog* BackgroundStep::progressDialog() const {
  return dialog_ && dialog_->isVisible() ? dialog_.data() : nullptr;
}

bool BackgroundStep::RunWork(const QString& text, std::function<void(const CancelFlag&)> work) {
  if (running_) return false;
  Reap();
  auto worker = std::make_shared<Worker>();
  workers_.push_back(worker);
  QEventLoop loop;
  QPointer<QEventLoop> waiting(&loop);
  worker->thread = std::thread([this, worker, work = std::move(work), waiting] {
    try {
      work(worker->cancel);
    } catch (...) {
      worker->error = std::current_exception();
    }
    worker->ended = true;
    QMetaObject::invokeMethod(
        this,
        [this, waiting] {
          if (waiting) waiting->quit();
          Reap();
        },
        Qt::QueuedConnection);
  });

  running_ = true;
  qApp->installEventFilter(this);
  auto* dialog = new QProgressDialog(text, QStringLiteral("Cancel"), 0, 0, window_);
  dialog_ = dialog;
  dialog->setObjectName(QStringLiteral("step_progress"));
  dialog->setWindowTitle(QStringLiteral("ChromaLine"));
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setMinimumDuration(0);
  dialog->setAutoReset(false);
  dialog->setAutoClose(false);
  dialog->reset();  // shown by the timer below, not at once
  bool cancelled = false;
  connect(dialog, &QProgressDialog::canceled, &loop, [&] {
    cancelled = true;
    worker->cancel.Cancel();
    loop.quit();
  });
  QTimer::singleShot(kShowAfterMs, dialog, [dialog, worker] {
    if (!worker->ended) dialog->show();
  });
  if (!worker->ended) loop.exec();
  qApp->removeEventFilter(this);
  running_ = false;
  dialog_ = nullptr;
  dialog->hide();
  dialog->deleteLater();
  if (!deferred_.empty()) {
    // After the caller has dealt with the step's result.
    QTimer::singleShot(0, this, [calls = std::exchange(deferred_, {})] {
      for (const auto& [key, call] : calls) call();
    });
  }
  if (cancelled) return false;
  // Ended: the worker may still be finishing its last instructions.
  worker->thread.join();
  workers_.erase(std::find(workers_.begin(), workers_.end(), worker));
  if (worker->error) std::rethrow_exception(worker->error);
  return true;
}

void BackgroundStep::Defer(const void* key, std::function<void()> then) {
  if (!running_) {
    then();
    return;
  }
  for (auto& [waiting, call] : deferred_) {
    if (key && waiting == key) {
      call = std::move(then);
      return;
    }
  }
  deferred_.emplace_back(key, std::move(then));
}

void BackgroundStep::Reap() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if ((*it)->ended && (*it)->thread.joinable() && !running_) {
      (*it)->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

bool BackgroundStep::eventFilter(QObject* watched, QEvent* event) {
  if (!running_ || !IsCommandInput(event->type())) return false;
  // The progress dialog and what is in it take their input.
  for (const QObject* o = watched; o; o = o->parent()) {
    if (o == dialog_) return false;
  }
  // A close of the window waits for the step too; a close the program makes passes.
  if (event->type() == QEvent::Close && !event->spontaneous()) return false;
  return true;
}

}  // namespace chromaline::ui
