#pragma once
// A bound on the processor time that decoding one picture may take. A small file can hold a
// picture that takes seconds to decode (a 780 KB PNG of 10000 x 10000 16-bit pixels, a 1 KB
// fax TIFF of 100 million white pixels), and no header tells all that each decoder costs; so
// the decoding itself is stopped once it has used its time.

#include <string>

namespace chromaline {

// The processor time the process has used, on all its threads, in seconds.
double ProcessCpuSeconds();

class DecodeClock {
 public:
  // Counts from `started` (ProcessCpuSeconds; now when negative), allowing `allowed` seconds of
  // the process's processor time: all its threads, as libvips hands parts of the work to
  // threads of its own.
  DecodeClock(double allowed, double started);

  // The problem to report once the time is used up ("decoding the picture (10000 x 10000
  // pixels) took more than 1.5 s of processor time, the most one picture may take"); empty
  // while there is time left.
  std::string Overrun(int width, int height) const;

 private:
  double start_;
  double allowed_;
};

}  // namespace chromaline
