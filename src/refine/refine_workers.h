#pragma once
// A small fixed set of worker threads for the refining search. Work is cut into numbered tasks
// whose results go to places fixed by their numbers, so the outcome never depends on which
// thread ran what, nor on how many threads there are. A pool given a RefineControl stops at
// the next task once it is cancelled, and passes the search's progress on.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "refine/refine_control.h"

namespace chromaline::refine {

class WorkerPool {
 public:
  // `threads` 0 means one per core; 1 runs everything on the caller's thread.
  explicit WorkerPool(int threads, const RefineControl* control = nullptr);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int threads() const { return static_cast<int>(workers_.size()) + 1; }

  // Runs task(0) .. task(count - 1), spread over the threads, and returns when all are done.
  // Throws RefineCancelled, once no task runs any more, when the control was cancelled.
  void Run(int count, const std::function<void(int)>& task);

  // The part of the whole search, in percent, that the coming Progress calls stand for.
  void SetPhase(int from, int to) {
    phaseFrom_ = from;
    phaseTo_ = to;
  }
  // `done` of `total` steps of the current phase are finished.
  void Progress(std::size_t done, std::size_t total) const;

 private:
  void Work();
  void RunTasks();
  void RunTask(int i);
  void ThrowIfCancelled() const;

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(int)>* task_ = nullptr;
  int count_ = 0;
  int next_ = 0;
  int busy_ = 0;
  std::uint64_t generation_ = 0;
  bool stopping_ = false;
  const RefineControl* control_;
  int phaseFrom_ = 0, phaseTo_ = 100;
  mutable int lastReported_ = -1;
};

}  // namespace chromaline::refine
