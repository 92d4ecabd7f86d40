#include "prepare/decode_clock.h"

#include <time.h>

#include <cstdio>

namespace chromaline {

namespace {

// "1.5 s", "4.5 s"
std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

}  // namespace

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

DecodeClock::DecodeClock(double allowed, double started)
    : start_(started < 0 ? ProcessCpuSeconds() : started), allowed_(allowed) {}

std::string DecodeClock::Overrun(int width, int height) const {
  if (ProcessCpuSeconds() - start_ <= allowed_) return {};
  return "decoding the picture (" + std::to_string(width) + " x " + std::to_string(height) +
         " pixels) took more than " + SecondsText(allowed_) +
         " of processor time, the most one picture may take";
}

}  // namespace chromaline
