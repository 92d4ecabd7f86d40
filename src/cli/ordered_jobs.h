#pragma once
// Several pictures at once with the output of one at a time: jobs run on a few threads, and
// their reports are handed on in the order of the pictures.

#include <cstddef>
#include <functional>
#include <string>

namespace chromaline::cli {

// What one picture's work prints, and its exit status.
struct JobReport {
  std::string out;
  std::string err;
  int code = 0;
  bool preparable = false;  // refused as it stands, but --prepare may take it
};

// Runs `job(i)` for every i below `count` on at most `threads` threads and hands each report to
// `emit` on the calling thread, in the order of i, as soon as it and all reports before it are
// done. `job` must not throw. Returns the highest exit status met.
int RunOrderedJobs(std::size_t count, int threads, const std::function<JobReport(std::size_t)>& job,
                   const std::function<void(const JobReport&)>& emit);

}  // namespace chromaline::cli
