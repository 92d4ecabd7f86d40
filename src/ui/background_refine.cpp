/*
 * Runs a refine on a worker thread and brings its result back to this object's thread through
 * queued calls. Start parks a request and restarts the quiet timer, StartWaiting turns it into a
 * job, Run converts into staged files on the worker, and Deliver joins the thread, commits and
 * reports. The worker touches none of jobs_, waiting_ and generation_, so they need no lock.
 */
#include "ui/background_refine.h"

#include <QMetaObject>
#include <algorithm>
#include <thread>

#include "output/file_names.h"
#include "output/staged_files.h"
#include "refine/refine_control.h"

namespace chromaline::ui {

struct BackgroundRefine::Job {
  RefineControl control;
  std::uint64_t generation = 0;
  std::thread thread;
};

struct BackgroundRefine::Outcome {
  std::unique_ptr<StagedFiles> staged;  // removed with the outcome unless committed
  Finished finished;
  std::exception_ptr error;
  bool cancelled = false;
};

BackgroundRefine::BackgroundRefine(QObject* parent) : QObject(parent) {
  quiet_.setSingleShot(true);
  quiet_.setInterval(kQuietMs);
  connect(&quiet_, &QTimer::timeout, this, [this] { StartWaiting(); });
}

BackgroundRefine::~BackgroundRefine() {
  Cancel();
  // The worker uses its job's control until it ends, so it must be joined before jobs_ is freed.
  for (const std::unique_ptr<Job>& job : jobs_) job->thread.join();
}

void BackgroundRefine::Start(app::RunRequest request) {
  Cancel();
  waiting_ = std::move(request);
  quiet_.start();
}

void BackgroundRefine::StartWaiting() {
  // Both the timer and Deliver call this, so whichever condition clears last starts the refine.
  if (!waiting_ || !jobs_.empty() || quiet_.isActive()) return;
  app::RunRequest request = std::move(*waiting_);
  waiting_.reset();
  jobs_.push_back(std::make_unique<Job>());
  Job* job = jobs_.back().get();
  job->generation = generation_;
  job->control.progress = [this, generation = generation_](int done, int /*total*/) {
    QMetaObject::invokeMethod(
        this,
        [this, generation, done] {
          // Compared when the queued call runs, so progress posted before a Cancel is dropped too.
          if (generation == generation_ && onProgress) onProgress(done);
        },
        Qt::QueuedConnection);
  };
  job->thread = std::thread([this, job, request = std::move(request)] {
    // Shared because Outcome is move-only and the queued lambda must be copyable.
    auto outcome = std::make_shared<Outcome>(Run(request, job->control));
    QMetaObject::invokeMethod(
        this, [this, job, outcome] { Deliver(job, *outcome); }, Qt::QueuedConnection);
  });
}

void BackgroundRefine::Cancel() {
  // Outdates a job without waiting for it: one started at generation 5 finds 6 in Deliver and is
  // dropped.
  ++generation_;
  waiting_.reset();
  quiet_.stop();
  for (const std::unique_ptr<Job>& job : jobs_) job->control.cancelled = true;
}

bool BackgroundRefine::running() const {
  return waiting_.has_value() ||
         std::any_of(jobs_.begin(), jobs_.end(), [this](const std::unique_ptr<Job>& job) {
           return job->generation == generation_;
         });
}

BackgroundRefine::Outcome BackgroundRefine::Run(app::RunRequest request,
                                                const RefineControl& control) {
  Outcome out;
  // Cancelled before it began: nothing to undo.
  if (control.Cancelled()) {
    out.cancelled = true;
    return out;
  }
  try {
    out.staged = std::make_unique<StagedFiles>();
    request.targets.StageInto(*out.staged);
    request.refineControl = &control;
    Finished& f = out.finished;
    f.preview = std::make_unique<PreviewBitmap>();
    f.result = app::Run(request, *f.preview);
    f.settings = request.settings;
  } catch (const RefineCancelled&) {
    out.cancelled = true;
  } catch (...) {
    out.error = std::current_exception();
  }
  return out;
}

void BackgroundRefine::Deliver(Job* job, Outcome& outcome) {
  job->thread.join();
  // Read before the erase below, which frees the job.
  const bool current = job->generation == generation_;
  jobs_.erase(std::find_if(jobs_.begin(), jobs_.end(),
                           [job](const std::unique_ptr<Job>& j) { return j.get() == job; }));
  StartWaiting();
  if (!current || outcome.cancelled) return;
  try {
    if (outcome.error) std::rethrow_exception(outcome.error);
    // Committing on the thread that checked the generation leaves no gap for a Cancel between
    // check and commit.
    if (outcome.finished.result.filesWritten()) outcome.staged->Commit();
  } catch (const std::exception& error) {
    if (onError) onError(error);
    return;
  }
  if (onFinished) onFinished(outcome.finished);
}

}  // namespace chromaline::ui
