#pragma once
// A console reporter that also keeps each benchmark's time per iteration, so a benchmark program
// can print its ratios and targets at the end.

#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace chromaline::bench {

struct Times {
  double real = 0;
  double cpu = 0;
};

// Keeps each benchmark's time by its plain name: the median when repetitions are asked for,
// else the one run.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const std::string& name = r.run_name.function_name;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (median ||
          (r.run_type == Run::RT_Iteration && r.iterations > 0 && !medians_.count(name))) {
        times[name] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
        if (median) medians_.insert(name);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, Times> times;

 private:
  std::set<std::string> medians_;
};

}  // namespace chromaline::bench
