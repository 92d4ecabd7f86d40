#pragma once
// A small fixed set of worker threads for the refining search. Work is cut into numbered tasks
// whose results go to places fixed by their numbers, so the outcome never depends on which
// thread ran what, nor on how many threads there are.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace chromaline::refine {

class WorkerPool {
 public:
  // `threads` 0 means one per core; 1 runs everything on the caller's thread.
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int threads() const { return static_cast<int>(workers_.size()) + 1; }

  // Runs task(0) .. task(count - 1), spread over the threads, and returns when all are done.
  void Run(int count, const std::function<void(int)>& task);

 private:
  void Work();
  void RunTasks();

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(int)>* task_ = nullptr;
  int count_ = 0;
  int next_ = 0;
  int busy_ = 0;
  std::uint64_t generation_ = 0;
  bool stopping_ = false;
};

}  // namespace chromaline::refine
