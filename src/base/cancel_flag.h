#pragma once
// A request to stop a long step (reading a stream, decoding a big picture) made from another
// thread. The step checks it where it can stop cleanly and throws StepCancelled, so nothing it
// made reaches its caller.

#include <atomic>
#include <stdexcept>

namespace chromaline {

class CancelFlag {
 public:
  void Cancel() { set_.store(true, std::memory_order_relaxed); }
  bool Cancelled() const { return set_.load(std::memory_order_relaxed); }
  // Throws StepCancelled once Cancel was called.
  void ThrowIfCancelled() const;

 private:
  std::atomic<bool> set_{false};
};

class StepCancelled : public std::runtime_error {
 public:
  StepCancelled() : std::runtime_error("cancelled") {}
};

inline void CancelFlag::ThrowIfCancelled() const {
  if (Cancelled()) throw StepCancelled();
}

// For a step that may be given no flag.
inline void ThrowIfCancelled(const CancelFlag* flag) {
  if (flag) flag->ThrowIfCancelled();
}

}  // namespace chromaline
