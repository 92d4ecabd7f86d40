#pragma once
// A bound on the processor time that decoding one picture may take. A small file can hold a
// picture that takes seconds to decode (a 780 KB PNG of 10000 x 10000 16-bit pixels, a 1 KB
// fax TIFF of 100 million white pixels), and no header tells all that each decoder costs; so
// the decoding itself is stopped once it has used its time.

#include <map>
#include <string>

namespace chromaline {

// Counts the processor time that decoding on the thread that made it has used: that thread's
// own and the growth of libvips' worker threads (to which libvips hands parts of the work).
// Other threads of the process (a refine in the background, the window's) are not counted, so
// what they do meanwhile does not bring a picture to its limit sooner. Each worker is counted
// from its own time at the start, so a worker that ends meanwhile takes none of its earlier
// time away. Read only on the thread that made it.
class DecodeClock {
 public:
  // Allows `allowed` seconds from now.
  explicit DecodeClock(double allowed);

  // The seconds of decoding counted so far.
  double Used() const;

  // The problem to report once the time is used up ("decoding the picture (10000 x 10000
  // pixels) took more than 1.5 s of processor time, the most one picture may take"); empty
  // while there is time left.
  std::string Overrun(int width, int height) const;

 private:
  double allowed_;
  double threadStart_;
  std::map<int, double> workersStart_;  // by thread id
};

}  // namespace chromaline
