#include "settings/settings.h"

#include <gtest/gtest.h>

namespace chromaline {
namespace {

TEST(SettingsTest, StartValues) {
  const Settings s;
  EXPECT_EQ(s.PaletteName, "TWR");
  EXPECT_EQ(s.PixelMask, 0xFFFE);
  EXPECT_EQ(s.ColorCount, 4);
}

}  // namespace
}  // namespace chromaline
