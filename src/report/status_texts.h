#pragma once
// Every text the status line and the output label show, built in one place from the settings
// and from what a run found. Above the conversion run: the run returns figures, and the front
// ends turn them into these texts.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/conversion_run.h"
#include "settings/settings.h"
#include "source/source_picture.h"

namespace chromaline {

// What choosing GED+ warns of: the editor must have its badlines switched off to show the
// picture. The window shows it in a message box, the tool as a note.
inline constexpr std::string_view kGedPlusText =
    "Tilewright -> Special -> Options -> Mode -> GED+ -> Disable badlines";

// Name of a distance mode as the status line shows it: "YUV", "CIE76", "Euclid".
std::string_view DistanceName(std::uint8_t distanceMode);

// Pixel text of the status line, e.g. "2x1 - GRAPHICS 15 / ANTIC 14".
std::string_view PixelModeText(const Settings& s);

// "65816 Rapidus", or "6502 Classic" followed by " (+N cycle)" outside DLI mode.
std::string CpuText(const Settings& settings);

// "GED+ chars mode", "DLI chars mode", "GED-- bitmap mode" or "PGR bitmap mode".
std::string_view TargetModeText(std::uint8_t targetMode);

// Text of the first status panel: "Colors: %d ; Background idx-%d ($D01A registry change %s) ;
// Remap to '%s' palette (%s)".
std::string SourceStatusText(int usedColors, int backgroundIndex, const Settings& settings);
std::string SourceStatusText(const SourcePicture& picture, const Settings& settings);

// "Colors: %d (%.2f %%) ; CPU: %s ; Pixel: %s ; TWR %s" from the run's colour counts and
// matched pixels, followed by " ; refined" with Refine on; the percentage always uses '.', and
// is 0.00 when no pixel was converted.
std::string RunStatusText(const Settings& settings, const std::array<std::uint32_t, 256>& counts,
                          std::uint32_t matchedPixels);

// Said after the run status when the 16 shades come from a picture whose palette is not in
// Atari order: its colours were not chosen among what a segment can show, so each one shows as
// the nearest shade of its segment's hue.
inline constexpr std::string_view kShadesOrderText =
    "16 shades: the palette is not in Atari order (hue x 16 + luminance), so each colour shows "
    "as the nearest shade of its segment's hue; prepare the picture to convert it truly";

// With "Auto": the files record one layout, the Offset menu's, and show this share of the view:
// "Auto: the files record the Offset menu's layout (+N cycle) and show %.2f %% of this view's
// pixels as shown", with "DLI" or "65816" for the layout where the offset has no say.
std::string AutoFilesText(const Settings& settings, std::uint32_t windowPixels,
                          std::uint32_t filesShownAsView);

// The window's mean colour difference as the eye sees it (CIE76 after a 1-pixel blur):
// "Mean colour difference: %.2f (CIE76)", or with Refine (or a dither within the registers) on,
// "Mean colour difference: %.2f one pass, %.2f refined (CIE76)" ("dithered" without Refine).
std::string ColourDifferenceText(const Settings& settings, const ColourDifferences& difference);

// The same pixel by pixel in the distance mode's units, for those who ask for it:
// "Per-pixel colour difference: %.2f (%s)" with the distance's name, or "Per-pixel colour
// difference: %.2f one pass, %.2f refined (%s)" as above.
std::string PixelColourDifferenceText(const Settings& settings,
                                      const ColourDifferences& difference);

// "Output: Y = %d".
std::string OutputLabelText(int windowStart);

// The texts a run shows, each set as far as the run went (empty otherwise).
struct RunTexts {
  std::string sourceStatus;  // status panel 0, once the picture has loaded
  std::string outputLabel;   // Label2's caption, once converted
  std::string runStatus;     // status panel 1, once converted
  // Said after the status texts (in the window's status panel 1), once converted, when they
  // apply; empty otherwise.
  std::string shadesNote;  // kShadesOrderText
  std::string autoNote;    // AutoFilesText
  // ColourDifferenceText, when the run measured it: a line of its own (the window shows it
  // under the output view, the tool after the status lines).
  std::string colourDifference;
  // PixelColourDifferenceText, when the run measured it (the tool shows it with --verbose).
  std::string pixelColourDifference;
};
RunTexts RunTextsOf(const RunResult& result, const Settings& settings);

// The window's status panel 1: the run status, then each note that applies, each after " ; ".
std::string StatusPanelText(const RunTexts& texts);

}  // namespace chromaline
