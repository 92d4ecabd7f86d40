#include "prepare/tone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace chromaline {
namespace {

TEST(ToneTest, DefaultsLeaveEveryValueExactlyAsItIs) {
  const PrepareSettings defaults;
  for (int v = 0; v < 256; ++v) EXPECT_EQ(ToneCurve(v, defaults), double(v));
  std::vector<std::uint8_t> rgb;
  for (int v = 0; v < 256; ++v) rgb.insert(rgb.end(), {std::uint8_t(v), std::uint8_t(255 - v), 7});
  const ColourPlane plane = AdjustTone(rgb, 16, 16, defaults);
  for (std::size_t i = 0; i < rgb.size(); ++i) EXPECT_EQ(plane.values[i], rgb[i]);
}

TEST(ToneTest, EachAdjustmentOnKnownValues) {
  struct Case {
    std::string name;
    PrepareSettings settings;
    double in, out;
  };
  const auto with = [](auto set) {
    PrepareSettings s;
    set(s);
    return s;
  };
  const std::vector<Case> cases = {
      {"brightness +10", with([](auto& s) { s.brightness = 10; }), 100, 125.5},
      {"brightness -100 clamps", with([](auto& s) { s.brightness = -100; }), 200, 0},
      {"contrast +100: slope 4", with([](auto& s) { s.contrast = 100; }), 100, 17.5},
      {"contrast -100: flat", with([](auto& s) { s.contrast = -100; }), 3, 127.5},
      {"contrast -50: slope 1/4", with([](auto& s) { s.contrast = -50; }), 255, 159.375},
      {"gamma 2 lightens", with([](auto& s) { s.gamma = 2; }), 63.75, 127.5},
      {"gamma 0.5 darkens", with([](auto& s) { s.gamma = 0.5; }), 127.5, 63.75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(ToneCurve(c.in, c.settings), c.out);
  }
}

TEST(ToneTest, SaturationMovesAwayFromOrTowardsTheLuma) {
  double grey[3] = {200, 100, 50};
  const double y = 0.299 * 200 + 0.587 * 100 + 0.114 * 50;
  Saturate(grey, 0);
  for (double c : grey) EXPECT_DOUBLE_EQ(c, y);
  double vivid[3] = {200, 100, 50};
  Saturate(vivid, 200);
  EXPECT_DOUBLE_EQ(vivid[0], 255);  // 2 * 200 - y, clamped
  EXPECT_DOUBLE_EQ(vivid[1], 2 * 100 - y);
  EXPECT_DOUBLE_EQ(vivid[2], 0);
}

// A grey photo stored in colour carries a little chroma noise: within kNearGreySpread it is made
// grey (each tinted pixel its luma, exact greys untouched); one pixel beyond keeps the picture's
// colours.
TEST(ToneTest, NearGreyPictureIsMadeGreyAndAColourPictureIsNot) {
  const std::vector<double> nearGrey = {10, 10, 10, 100, 103, 99, 250, 246, 249, 0.5, 0.5, 0.5};
  ColourPlane plane{4, 1, nearGrey};
  NeutraliseNearGrey(plane);
  const double y1 = 0.299 * 100 + 0.587 * 103 + 0.114 * 99;
  const double y2 = 0.299 * 250 + 0.587 * 246 + 0.114 * 249;
  EXPECT_EQ(plane.values, (std::vector<double>{10, 10, 10, y1, y1, y1, y2, y2, y2, 0.5, 0.5, 0.5}));
  std::vector<double> colour = nearGrey;
  colour[4] = 104.5;  // 5.5 between green and blue
  ColourPlane coloured{4, 1, colour};
  NeutraliseNearGrey(coloured);
  EXPECT_EQ(coloured.values, colour);
}

}  // namespace
}  // namespace chromaline
