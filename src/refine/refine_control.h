#pragma once
// How a front end steers a refine running on another thread: it may cancel it at any time, and
// it hears how far the search has come. A cancelled refine throws RefineCancelled, so a run
// stops before it writes its result.

#include <atomic>
#include <functional>
#include <stdexcept>

namespace chromaline {

struct RefineControl {
  std::atomic<bool> cancelled{false};
  // Called on the refining thread with the share of the search done, `done` of `total`.
  std::function<void(int done, int total)> progress;

  bool Cancelled() const { return cancelled.load(std::memory_order_relaxed); }
  void Report(int done, int total) const {
    if (progress) progress(done, total);
  }
};

class RefineCancelled : public std::runtime_error {
 public:
  RefineCancelled() : std::runtime_error("refine cancelled") {}
};

}  // namespace chromaline
