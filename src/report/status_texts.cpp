/*
 * Turns settings and a run's figures into display strings, keeping no state between calls.
 * RunTextsOf decides from the run's status which texts apply and leaves the others empty, and
 * StatusPanelText joins the run status with the notes that were filled. The remaining functions
 * look names up in the choice tables and send their fractional figures through one formatter.
 */
#include "report/status_texts.h"

#include <charconv>

#include "settings/choices.h"

namespace chromaline {

namespace {

// Fixed notation with two decimals and '.' whatever the process locale says.
std::string FormatTwoDecimals(double value) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  // to_chars writes no terminator, so the length comes from the returned end pointer.
  return std::string(buffer, result.ptr);
}

// The entry shown for a target mode that no table holds.
constexpr std::size_t kGedMinusEntry = 2;

}  // namespace

std::string_view DistanceName(std::uint8_t distanceMode) {
  return ChoiceOf(kDistances, &DistanceChoice::value, distanceMode).status;
}

// Each pixel mode carries two wordings; GED+ takes its own and every other target mode shares
// `status`.
std::string_view PixelModeText(const Settings& s) {
  const PixelModeChoice& mode = PixelModeChoiceOf(s.PixelMode);
  return s.TargetMode == kGedPlus ? mode.gedPlusStatus : mode.status;
}

std::string CpuText(const Settings& settings) {
  const CpuChoice& cpu = CpuChoiceOf(settings.Cpu);
  std::string text(cpu.status);
  // The offset means something only for the 6502's segment layouts outside DLI mode.
  if (settings.cpu6502() && settings.TargetMode != kDli) {
    // An offset of 3 adds " (+3 cycle)"; the plus sign is part of the text, not of the number's
    // formatting.
    text += " (+" + std::to_string(settings.TuneOffset) + " cycle)";
  }
  return text;
}

// The fallback is an index into kTargetModes, so reordering that table means checking
// kGedMinusEntry too.
std::string_view TargetModeText(std::uint8_t targetMode) {
  return ChoiceOf(kTargetModes, &TargetModeChoice::value, targetMode, kGedMinusEntry).status;
}

std::string SourceStatusText(int usedColors, int backgroundIndex, const Settings& settings) {
  return "Colors: " + std::to_string(usedColors) + " ; Background idx-" +
         std::to_string(backgroundIndex) + " ($D01A registry change " +
         (settings.bkg_const ? "blocked" : "allowed") + ") ; Remap to '" + settings.PaletteName +
         "' palette (" + std::string(DistanceName(settings.DistanceMode)) + ")";
}

// Gives a caller that holds a picture but no RunResult the same wording RunTextsOf produces.
std::string SourceStatusText(const SourcePicture& picture, const Settings& settings) {
  return SourceStatusText(picture.UsedColors, picture.BackgroundIndex, settings);
}

std::string RunStatusText(const Settings& settings, const std::array<std::uint32_t, 256>& counts,
                          std::uint32_t matchedPixels) {
  int used = 0;
  // 64 bits wide because 256 counts of 32 bits each can add up past 32 bits.
  std::uint64_t total = 0;
  for (const std::uint32_t count : counts) {
    used += count > 0 ? 1 : 0;
    total += count;
  }
  // The share is taken of the summed counts: counts of 300 and 100 with 100 matched pixels read
  // "Colors: 2 (25.00 %)". The zero test avoids 0 / 0, which would print as not-a-number.
  const double percent = total == 0 ? 0.0 : double(matchedPixels) / double(total) * 100;
  return "Colors: " + std::to_string(used) + " (" + FormatTwoDecimals(percent) +
         " %) ; CPU: " + CpuText(settings) + " ; Pixel: " + std::string(PixelModeText(settings)) +
         " ; TWR " + std::string(TargetModeText(settings.TargetMode)) +
         (settings.refine ? " ; refined" : "");
}

std::string AutoFilesText(const Settings& settings, std::uint32_t windowPixels,
                          std::uint32_t filesShownAsView) {
  const double percent =
      windowPixels == 0 ? 0.0 : double(filesShownAsView) / double(windowPixels) * 100;
  // The offset names a layout only for the 6502 outside DLI mode; the others have one each.
  std::string text = "Auto: the files record the Offset menu's layout (";
  // DLI is tested before the CPU, so in that mode both CPUs get the same word and the offset is
  // never printed.
  if (settings.TargetMode == kDli) {
    text += "DLI";
  } else if (!settings.cpu6502()) {
    text += "65816";
  } else {
    text += '+';
    text += std::to_string(settings.TuneOffset);
    text += " cycle";
  }
  text += ") and show ";
  text += FormatTwoDecimals(percent);
  text += " % of this view's pixels as shown";
  return text;
}

namespace {

// "%.2f", or with Refine (or a dither within the registers) on "%.2f one pass, %.2f refined"
// ("dithered" without Refine).
std::string DifferenceFigures(const Settings& settings, double onePass, double written) {
  // With neither refining nor dithering on, `onePass` is ignored and a single figure is shown.
  // Otherwise 4.5 and 3.25 become "4.50 one pass, 3.25 refined"; `refine` decides the last word
  // even if a dither is on as well.
  if (!settings.RefinesOrDithers()) {
    return FormatTwoDecimals(written);
  }
  return FormatTwoDecimals(onePass) + " one pass, " + FormatTwoDecimals(written) +
         (settings.refine ? " refined" : " dithered");
}

}  // namespace

std::string ColourDifferenceText(const Settings& settings, const ColourDifferences& difference) {
  return "Mean colour difference: " +
         DifferenceFigures(settings, difference.onePass, difference.written) + " (CIE76)";
}

// The unit follows the distance mode, so its name is appended, whereas the mean difference is
// labelled CIE76 in every mode.
std::string PixelColourDifferenceText(const Settings& settings,
                                      const ColourDifferences& difference) {
  std::string text =
      "Per-pixel colour difference: " +
      DifferenceFigures(settings, difference.onePassPerPixel, difference.writtenPerPixel);
  text += " (";
  text += DistanceName(settings.DistanceMode);
  text += ')';
  return text;
}

std::string OutputLabelText(int windowStart) {
  return "Output: Y = " + std::to_string(windowStart);
}

// Each early return marks how far the run got: a refused picture yields no text at all, and a
// picture that loaded without being converted yields only the source status.
RunTexts RunTextsOf(const RunResult& result, const Settings& settings) {
  RunTexts texts;
  if (result.status == RunStatus::PictureRefused) return texts;
  texts.sourceStatus = SourceStatusText(result.sourceColors, result.backgroundIndex, settings);
  if (result.status != RunStatus::Converted) return texts;
  texts.outputLabel = OutputLabelText(result.windowStart);
  texts.runStatus = RunStatusText(settings, result.convertedCounts, result.matchedPixels);
  // Needs both conditions, so a 16-shade run whose shades were read truly carries no note.
  if (settings.SixteenShades() && !result.shadesReadTruly) texts.shadesNote = kShadesOrderText;
  if (settings.automatic) {
    texts.autoNote = AutoFilesText(settings, result.windowPixels, result.filesShownAsView);
  }
  // The figures are optional; without them both difference texts stay empty, which differs from a
  // measured 0.00.
  if (result.colourDifference) {
    texts.colourDifference = ColourDifferenceText(settings, *result.colourDifference);
    texts.pixelColourDifference = PixelColourDifferenceText(settings, *result.colourDifference);
  }
  return texts;
}

// Each note brings its own separator, so an empty one leaves no stray " ; ". RunTextsOf fills
// notes only after the run status, so its texts never make the panel start with a separator.
std::string StatusPanelText(const RunTexts& texts) {
  std::string text = texts.runStatus;
  for (const std::string* note : {&texts.shadesNote, &texts.autoNote}) {
    if (!note->empty()) text += " ; " + *note;
  }
  return text;
}

}  // namespace chromaline
