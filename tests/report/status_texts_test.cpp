/*
 * Checks the wording and number formatting of the status texts without running a conversion. The
 * first tests pass Settings, colour counts and a matched-pixel number straight to the text
 * functions. The later ones fill a RunResult by hand, turn it into RunTexts with RunTextsOf and
 * join the panel line with StatusPanelText. The strings are compared literally, so a change of a
 * separator or a decimal place shows up here.
 */
#include "report/status_texts.h"

#include <gtest/gtest.h>

#include <array>

namespace chromaline {
namespace {

// Gives `used` colours the same count at indices 0, 3, 6 and so on, leaving gaps of zeros so that
// used entries have to be told from unused ones. `used` may be at most 86, since 85 * 3 = 255 is
// the last index.
std::array<std::uint32_t, 256> Counts(int used, std::uint32_t each) {
  std::array<std::uint32_t, 256> counts{};
  for (int i = 0; i < used; ++i) counts[i * 3] = each;
  return counts;
}

// The percentage is matched pixels over the sum of the counts: 12 * 160 = 1920, and 1680 / 1920 =
// 87.50 %.
TEST(RunStatusTest, Example) {
  // 12 colours, 87.5 percent matched.
  EXPECT_EQ(RunStatusText(Settings{}, Counts(12, 160), 1680),
            "Colors: 12 (87.50 %) ; CPU: 6502 Classic (+0 cycle) ; "
            "Pixel: 2x1 - GRAPHICS 15 / ANTIC 14 ; TWR GED-- bitmap mode");
}

TEST(RunStatusTest, NoConvertedPixelGivesZeroPercent) {
  // The counts sum to zero here, so the share has no divisor and must still read 0.00.
  EXPECT_EQ(RunStatusText(Settings{}, Counts(0, 0), 0),
            "Colors: 0 (0.00 %) ; CPU: 6502 Classic (+0 cycle) ; "
            "Pixel: 2x1 - GRAPHICS 15 / ANTIC 14 ; TWR GED-- bitmap mode");
}

TEST(RunStatusTest, PercentRoundsToTwoDecimals) {
  // 2 of 3 pixels is 66.666..., which rounds up to 66.67. The lengths 19 and 20 cut right after
  // the closing bracket; 100.00 has one digit more.
  EXPECT_EQ(RunStatusText(Settings{}, Counts(1, 3), 2).substr(0, 19), "Colors: 1 (66.67 %)");
  EXPECT_EQ(RunStatusText(Settings{}, Counts(2, 76800), 153600).substr(0, 20),
            "Colors: 2 (100.00 %)");
}

TEST(RunStatusTest, CpuPixelAndModeTexts) {
  Settings s;
  s.TuneOffset = 3;
  EXPECT_EQ(CpuText(s), "6502 Classic (+3 cycle)");
  // The offset of 3 stays stored through the next commands, but the text drops the cycle part in
  // DLI mode and with the 65816.
  command::targetMode(s, kDli);
  EXPECT_EQ(CpuText(s), "6502 Classic");
  command::cpu65816(s);
  command::targetMode(s, kPgr);
  EXPECT_EQ(CpuText(s), "65816 Rapidus");
  EXPECT_EQ(TargetModeText(kGedPlus), "GED+ chars mode");
  EXPECT_EQ(TargetModeText(kDli), "DLI chars mode");
  EXPECT_EQ(TargetModeText(kPgr), "PGR bitmap mode");

  // A fresh value, because s now carries a cycle offset and the 65816, which would alter the CPU
  // part.
  Settings gedPlus;
  command::targetMode(gedPlus, kGedPlus);
  command::gr9(gedPlus);
  EXPECT_EQ(RunStatusText(gedPlus, Counts(1, 320), 0),
            "Colors: 1 (0.00 %) ; CPU: 6502 Classic (+0 cycle) ; "
            "Pixel: 4x1 - GRAPHICS 9 / ANTIC 15 + GTIA 64 ; TWR GED+ chars mode");
  // GED+ is still the target mode, so the 2x1 pixel is named GRAPHICS 12 / ANTIC 4 instead of the
  // GRAPHICS 15 / ANTIC 14 of the start values.
  command::gr15(gedPlus);
  EXPECT_NE(RunStatusText(gedPlus, Counts(1, 320), 0).find("2x1 - GRAPHICS 12 / ANTIC 4"),
            std::string::npos);
  EXPECT_EQ(OutputLabelText(37), "Output: Y = 37");
}

TEST(StatusTextsTest, PixelModeAndDistanceTexts) {
  Settings s;
  EXPECT_EQ(PixelModeText(s), "2x1 - GRAPHICS 15 / ANTIC 14");
  command::targetMode(s, kGedPlus);
  EXPECT_EQ(PixelModeText(s), "2x1 - GRAPHICS 12 / ANTIC 4");
  command::gr9(s);
  EXPECT_EQ(PixelModeText(s), "4x1 - GRAPHICS 9 / ANTIC 15 + GTIA 64");
  command::gr10(s);
  EXPECT_EQ(PixelModeText(s), "4x1 - GRAPHICS 10 / ANTIC 15 + GTIA 128");
  EXPECT_EQ(DistanceName(1), "YUV");
  EXPECT_EQ(DistanceName(2), "CIE76");
  EXPECT_EQ(DistanceName(3), "Euclid");
}

// The notes follow the specified texts in the window's panel, and only when they apply.
TEST(StatusTextsTest, NotesFollowTheRunStatus) {
  Settings s;
  RunResult r;
  r.status = RunStatus::Converted;
  r.convertedCounts = Counts(3, 100);
  r.matchedPixels = 150;
  r.shadesReadTruly = false;  // read only in the 16-shade mode
  RunTexts texts = RunTextsOf(r, s);
  EXPECT_EQ(texts.shadesNote, "");
  EXPECT_EQ(texts.autoNote, "");
  EXPECT_EQ(StatusPanelText(texts), texts.runStatus);

  // gr9 makes the shades note apply and automatic, off at the start, is toggled on. The tune tag
  // is one more than the offset, so 3 gives the +2 cycle expected below.
  command::gr9(s);
  command::automatic(s);
  command::tune(s, 3);
  r.windowPixels = 76800;
  // 71234 / 76800 = 92.7526 %, shown as 92.75.
  r.filesShownAsView = 71234;
  texts = RunTextsOf(r, s);
  EXPECT_EQ(texts.shadesNote, kShadesOrderText);
  EXPECT_EQ(texts.autoNote,
            "Auto: the files record the Offset menu's layout (+2 cycle) and show 92.75 % of this "
            "view's pixels as shown");
  EXPECT_EQ(StatusPanelText(texts),
            texts.runStatus + " ; " + std::string(kShadesOrderText) + " ; " + texts.autoNote);
  // With the 65816 the note names the CPU in place of the cycle offset.
  command::cpu65816(s);
  EXPECT_NE(RunTextsOf(r, s).autoNote.find("layout (65816)"), std::string::npos);
  r.shadesReadTruly = true;
  EXPECT_EQ(RunTextsOf(r, s).shadesNote, "");
}

// The mean colour difference is a text of its own, set only when the run measured it: the one
// the eye agrees with (CIE76, blurred), whatever the distance, and the per-pixel one in the
// distance's units; with a refiner each gives the one-pass figure beside the written one.
// Status panel 1 never carries them.
TEST(StatusTextsTest, ColourDifferenceStandsApartWhenMeasured) {
  // Plain function pointers are enough for `set`, since the lambdas below capture nothing and
  // convert to them.
  struct Case {
    void (*set)(Settings&);
    const char* text;
    const char* pixelText;
  };
  const Case cases[] = {
      {[](Settings&) {}, "Mean colour difference: 3.46 (CIE76)",
       "Per-pixel colour difference: 12.35 (YUV)"},
      {[](Settings& s) { command::distance(s, kDistanceEuclid); },
       "Mean colour difference: 3.46 (CIE76)", "Per-pixel colour difference: 12.35 (Euclid)"},
      {[](Settings& s) { s.refine = true; },
       "Mean colour difference: 4.00 one pass, 3.46 refined (CIE76)",
       "Per-pixel colour difference: 14.00 one pass, 12.35 refined (YUV)"},
      {[](Settings& s) { s.ditherRegisters = kDitherFloyd; },
       "Mean colour difference: 4.00 one pass, 3.46 dithered (CIE76)",
       "Per-pixel colour difference: 14.00 one pass, 12.35 dithered (YUV)"},
  };
  RunResult r;
  r.status = RunStatus::Converted;
  r.convertedCounts = Counts(3, 100);
  // No difference has been stored in r yet, so both texts must stay empty.
  EXPECT_EQ(RunTextsOf(r, Settings{}).colourDifference, "");
  EXPECT_EQ(RunTextsOf(r, Settings{}).pixelColourDifference, "");
  // The order is one-pass then written figure, first for the blurred CIE76 value, then for the
  // per-pixel one. 3.456 shows as 3.46 and 12.354 as 12.35. The one-pass figures appear only in
  // the cases that set refine or ditherRegisters.
  r.colourDifference = ColourDifferences{4.0, 3.456, 14.0, 12.354};
  for (const Case& c : cases) {
    Settings s;
    c.set(s);
    const RunTexts texts = RunTextsOf(r, s);
    EXPECT_EQ(texts.colourDifference, c.text);
    EXPECT_EQ(texts.pixelColourDifference, c.pixelText);
    EXPECT_EQ(StatusPanelText(texts), texts.runStatus);
  }
  // r still holds the differences, so this shows that the panel leaves them out even when a note
  // does follow the run status.
  Settings s;
  command::gr9(s);
  command::automatic(s);
  const RunTexts texts = RunTextsOf(r, s);
  EXPECT_EQ(StatusPanelText(texts), texts.runStatus + " ; " + texts.autoNote);
}

}  // namespace
}  // namespace chromaline
