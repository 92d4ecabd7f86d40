#include "prepare/prepare_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "prepare/picture_scaler.h"

namespace chromaline {
namespace {

TEST(PrepareSettingsTest, FitWordsParseAndPrintBack) {
  struct Case {
    std::string text;
    std::optional<FitSetting> expected;
  };
  const std::vector<Case> cases = {
      {"width", FitSetting{}},
      {"height:240", FitSetting{FitKind::Height, 240}},
      {"crop:1", FitSetting{FitKind::Crop, 1}},
      {"crop:1600", FitSetting{FitKind::Crop, 1600}},
      {"crop:1601", std::nullopt},
      {"height:0", std::nullopt},
      {"height:-5", std::nullopt},
      {"height:", std::nullopt},
      {"height", std::nullopt},
      {"height:12x", std::nullopt},
      {"width:320", std::nullopt},
      {"Width", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseFit(c.text), c.expected);
    if (c.expected) {
      EXPECT_EQ(FitText(*c.expected), c.text);
    }
  }
}

TEST(PrepareSettingsTest, EveryWordOfEveryTableFindsItsValueAndBack) {
  for (const auto& w : kColumnsWords)
    EXPECT_EQ(WordOf(kColumnsWords, *FindWord(kColumnsWords, w.word)), w.word);
  for (const auto& w : kFilterWords)
    EXPECT_EQ(WordOf(kFilterWords, *FindWord(kFilterWords, w.word)), w.word);
  for (const auto& w : kDitherWords)
    EXPECT_EQ(WordOf(kDitherWords, *FindWord(kDitherWords, w.word)), w.word);
  EXPECT_EQ(FindWord(kDitherWords, "floyd"), DitherKind::FloydSteinberg);
  EXPECT_EQ(FindWord(kFilterWords, "lanczos3"), ResampleFilter::Lanczos3);
  EXPECT_EQ(FindWord(kColumnsWords, "full"), ColumnsMode::Full);
  EXPECT_EQ(FindWord(kDitherWords, "Floyd"), std::nullopt);
}

TEST(PrepareSettingsTest, BackgroundIsSixHexDigits) {
  EXPECT_EQ(ParseBackground("000000"), MakeColor(0, 0, 0));
  EXPECT_EQ(ParseBackground("FF8001"), MakeColor(0xFF, 0x80, 0x01));
  EXPECT_EQ(ParseBackground("ff8001"), MakeColor(0xFF, 0x80, 0x01));
  for (const char* bad : {"", "FFF", "FF80011", "GG0000", "#FF800", " FF800"}) {
    EXPECT_EQ(ParseBackground(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(BackgroundText(MakeColor(0xAB, 0x0C, 0xFF)), "AB0CFF");
}

TEST(PrepareSettingsTest, DefaultsAreInRangeAndEdgesOfEveryRangeAreChecked) {
  EXPECT_NO_THROW(CheckPrepareSettings(PrepareSettings{}));
  struct Case {
    const char* name;
    void (*set)(PrepareSettings&, bool inside);
  };
  const std::vector<Case> cases = {
      {"brightness", [](PrepareSettings& s, bool in) { s.brightness = in ? -100 : 101; }},
      {"contrast", [](PrepareSettings& s, bool in) { s.contrast = in ? 100 : -101; }},
      {"saturation", [](PrepareSettings& s, bool in) { s.saturation = in ? 200 : -1; }},
      {"gamma", [](PrepareSettings& s, bool in) { s.gamma = in ? 0.2 : 5.01; }},
      {"strength", [](PrepareSettings& s, bool in) { s.ditherStrength = in ? 0 : 101; }},
      {"fit lines",
       [](PrepareSettings& s, bool in) {
         s.fit = {FitKind::Crop, in ? 1600 : 0};
       }},
      {"background", [](PrepareSettings& s, bool in) { s.background = in ? 0xFFFFFF : 0x1000000; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrepareSettings inside, outside;
    c.set(inside, true);
    c.set(outside, false);
    EXPECT_NO_THROW(CheckPrepareSettings(inside));
    EXPECT_THROW(CheckPrepareSettings(outside), std::invalid_argument);
  }
}

TEST(PrepareSettingsTest, OnlyToneAndDitherLeaveTheScaledPictureAsItIs) {
  const PrepareSettings base;
  PrepareSettings tone = base;
  tone.brightness = 10;
  tone.contrast = -5;
  tone.saturation = 150;
  tone.gamma = 2;
  tone.dither = DitherKind::Bayer8;
  tone.ditherStrength = 40;
  tone.serpentine = false;
  EXPECT_TRUE(ScalesAlike(base, tone));
  const std::vector<void (*)(PrepareSettings&)> scaling = {
      [](PrepareSettings& s) {
        s.fit = {FitKind::Crop, 100};
      },
      [](PrepareSettings& s) { s.columns = ColumnsMode::Full; },
      [](PrepareSettings& s) { s.filter = ResampleFilter::Nearest; },
      [](PrepareSettings& s) { s.background = 0xFFFFFF; },
  };
  for (const auto& change : scaling) {
    PrepareSettings other = base;
    change(other);
    EXPECT_FALSE(ScalesAlike(base, other));
  }
}

}  // namespace
}  // namespace chromaline
