#include "prepare/decode_clock.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace chromaline {

namespace {

// "1.5 s", "4.5 s"
std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// libvips names the threads of its pool so (through GLib).
constexpr std::string_view kVipsWorkerName = "libvips worker";

// The user and system time, in seconds, of each of libvips' worker threads, by thread id, from
// /proc (a thread that ends meanwhile is left out).
std::map<int, double> VipsWorkersSeconds() {
  std::map<int, double> workers;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (!std::getline(comm, name) || name != kVipsWorkerName) continue;
    std::ifstream stat(task.path() / "stat");
    std::string line;
    // The fields after the name in parentheses (which may hold spaces): state is field 3,
    // utime and stime are fields 14 and 15.
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    std::string skip;
    for (int field = 3; field < 14; ++field) fields >> skip;
    unsigned long long user = 0, system = 0;
    if (!(fields >> user >> system)) continue;
    workers[std::atoi(task.path().filename().c_str())] =
        double(user + system) / double(::sysconf(_SC_CLK_TCK));
  }
  return workers;
}

}  // namespace

DecodeClock::DecodeClock(double allowed)
    : allowed_(allowed), threadStart_(ThreadCpuSeconds()), workersStart_(VipsWorkersSeconds()) {}

double DecodeClock::Used() const {
  double used = ThreadCpuSeconds() - threadStart_;
  for (const auto& [id, seconds] : VipsWorkersSeconds()) {
    const auto start = workersStart_.find(id);
    used += seconds - (start == workersStart_.end() ? 0.0 : start->second);
  }
  return used;
}

std::string DecodeClock::Overrun(int width, int height) const {
  if (Used() <= allowed_) return {};
  return "decoding the picture (" + std::to_string(width) + " x " + std::to_string(height) +
         " pixels) took more than " + SecondsText(allowed_) +
         " of processor time, the most one picture may take";
}

}  // namespace chromaline
