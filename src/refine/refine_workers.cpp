/*
 * Hands out numbered tasks from one shared counter to the worker threads and the calling thread
 * alike. Run publishes a batch under the mutex, raises the generation to wake the workers, takes
 * tasks itself and then waits until every worker has checked out. The batch lives in shared
 * fields, so with workers present Run must not be called from two threads at once or from inside a
 * task.
 */
#include "refine/refine_workers.h"

#include <algorithm>

namespace chromaline::refine {

// The loop starts at 1 because the caller's thread is the remaining one; hardware_concurrency may
// return 0, hence the floor of 1.
WorkerPool::WorkerPool(int threads, const RefineControl* control) : control_(control) {
  if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void WorkerPool::ThrowIfCancelled() const {
  if (control_ && control_->Cancelled()) throw RefineCancelled();
}

void WorkerPool::Progress(std::size_t done, std::size_t total) const {
  if (!control_ || total == 0) return;
  // Multiplies before dividing to keep the fraction: 360 of 1440 steps in a phase from 0 to 50
  // give 12.
  const int percent = phaseFrom_ + static_cast<int>((phaseTo_ - phaseFrom_) * done / total);
  // Told only when the figure changes: a beam reports every one of its 1,440 steps.
  if (percent == lastReported_) return;
  lastReported_ = percent;
  control_->Report(percent, 100);
}

void WorkerPool::RunTask(int i) {
  // A cancelled search skips what is left; Run throws once every thread has stopped.
  if (control_ && control_->Cancelled()) return;
  (*task_)(i);
}

void WorkerPool::Run(int count, const std::function<void(int)>& task) {
  ThrowIfCancelled();
  if (workers_.empty() || count <= 1) {
    for (int i = 0; i < count; ++i) {
      ThrowIfCancelled();
      task(i);
    }
    return;
  }
  {
    std::lock_guard lock(mutex_);
    task_ = &task;
    count_ = count;
    next_ = 0;
    // Counts every worker, even one that will find no task left, so the wait below outlasts all
    // use of `task`.
    busy_ = static_cast<int>(workers_.size());
    ++generation_;
  }
  wake_.notify_all();
  RunTasks();
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return busy_ == 0; });
  task_ = nullptr;
  lock.unlock();
  ThrowIfCancelled();
}

void WorkerPool::RunTasks() {
  for (;;) {
    int i;
    {
      std::lock_guard lock(mutex_);
      if (next_ >= count_) return;
      i = next_++;
    }
    RunTask(i);
  }
}

void WorkerPool::Work() {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      // Comparing generations ignores spurious wake-ups and keeps a worker from joining the same
      // batch twice.
      wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
    }
    RunTasks();
    {
      std::lock_guard lock(mutex_);
      --busy_;
    }
    done_.notify_one();
  }
}

}  // namespace chromaline::refine
