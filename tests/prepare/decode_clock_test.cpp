// The decoding clock counts the thread that decodes and libvips' workers, and nothing else the
// process does meanwhile (a refine in the background, the window's own work).

#include "prepare/decode_clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include <thread>
#include <vips/vips8>

#include "prepare/vips_runtime.h"

namespace chromaline {
namespace {

double Seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Keeps the calling thread busy for `seconds` of its own processor time.
void Work(double seconds) {
  const double until = Seconds(CLOCK_THREAD_CPUTIME_ID) + seconds;
  volatile unsigned sink = 0;
  while (Seconds(CLOCK_THREAD_CPUTIME_ID) < until) sink = sink + 1;
}

TEST(DecodeClockTest, CountsTheDecodingAndNotTheRestOfTheProcess) {
  StartVips();
  const DecodeClock clock(0.3);
  std::thread([] { Work(0.5); }).join();  // another thread: a refine meanwhile
  EXPECT_LT(clock.Used(), 0.1);
  EXPECT_EQ(clock.Overrun(10, 20), "");

  // Work libvips hands to its own threads counts.
  const double processBefore = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  const double usedBefore = clock.Used();
  const vips::VImage noise = vips::VImage::gaussnoise(2000, 2000);
  (void)noise.gaussblur(4).avg();
  const double process = Seconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
  EXPECT_GT(clock.Used() - usedBefore, 0.7 * process - 0.05) << "of " << process << " s";

  Work(0.4);  // the decoding thread itself
  EXPECT_EQ(clock.Overrun(10, 20),
            "decoding the picture (10 x 20 pixels) took more than 0.3 s of processor time, the "
            "most one picture may take");
}

}  // namespace
}  // namespace chromaline
