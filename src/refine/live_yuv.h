#pragma once
// The colour space the dithered search carries its error in.

namespace chromaline::refine {

// A colour in the YUV of sRGB the error is carried in (Y = .299 R + .587 G + .114 B,
// U = .565 (B - Y), V = .713 (R - Y), components 0 to 255).
struct Yuv {
  double y = 0, u = 0, v = 0;
};

}  // namespace chromaline::refine
