#include "cli/ordered_jobs.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace chromaline::cli {

namespace {

// The reports as the workers finish them, and the next index a worker takes.
class ReportBoard {
 public:
  explicit ReportBoard(std::size_t count) : reports_(count) {}

  // The next index to work on, or nullopt when every index is taken.
  std::optional<std::size_t> Take() {
    const std::lock_guard lock(mutex_);
    if (next_ == reports_.size()) return std::nullopt;
    return next_++;
  }
  void Put(std::size_t i, JobReport report) {
    {
      const std::lock_guard lock(mutex_);
      reports_[i] = std::move(report);
    }
    done_.notify_all();
  }
  JobReport WaitFor(std::size_t i) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return reports_[i].has_value(); });
    JobReport report = std::move(*reports_[i]);
    reports_[i].reset();
    return report;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<std::optional<JobReport>> reports_;
  std::size_t next_ = 0;
};

}  // namespace

int RunOrderedJobs(std::size_t count, int threads, const std::function<JobReport(std::size_t)>& job,
                   const std::function<void(const JobReport&)>& emit) {
  int highest = 0;
  const auto hand = [&](const JobReport& report) {
    emit(report);
    highest = std::max(highest, report.code);
  };
  const std::size_t workers = std::min<std::size_t>(count, std::max(threads, 1));
  if (workers <= 1) {  // no thread for one picture
    for (std::size_t i = 0; i < count; ++i) hand(job(i));
    return highest;
  }
  ReportBoard board(count);
  const auto work = [&] {
    while (const std::optional<std::size_t> i = board.Take()) board.Put(*i, job(*i));
  };
  std::vector<std::jthread> pool;
  for (std::size_t w = 0; w < workers; ++w) pool.emplace_back(work);
  for (std::size_t i = 0; i < count; ++i) hand(board.WaitFor(i));
  return highest;
}

}  // namespace chromaline::cli
