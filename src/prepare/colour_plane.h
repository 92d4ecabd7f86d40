#pragma once
// A picture of colours in double precision (red, green, blue, each 0 to 255), between the
// tone adjustments and the palette reduction, so that no rounding happens in between.

#include <cstddef>
#include <vector>

namespace chromaline {

struct ColourPlane {
  int width = 0;
  int height = 0;
  std::vector<double> values;  // width * height pixels of red, green, blue

  const double* At(int x, int y) const { return values.data() + Offset(x, y); }
  double* At(int x, int y) { return values.data() + Offset(x, y); }

 private:
  std::size_t Offset(int x, int y) const {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
            static_cast<std::size_t>(x)) *
           3;
  }
};

}  // namespace chromaline
