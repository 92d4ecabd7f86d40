#pragma once
// The window's colour differences: how far the colours shown for the window's source pixels
// lie from the picture's own. The figure shown is the one the eye agrees with: the mean CIE76
// difference after a 1-pixel blur of both (colour/perceived_difference.h), against the picture
// before its reduction to the palette where the run has it, so that a dither that brings the
// picture visibly closer lowers it. The per-pixel figure, in the run's distance mode, is the
// one Refine lowers where it scores pixels alone; it is shown only on request.

#include "settings/settings.h"
#include "source/preview_bitmap.h"
#include "source/source_picture.h"

namespace chromaline {

// The mean over the source pixels of rows [windowStart, windowEnd) of the distance (the square
// root of the distance mode's squared distance) between each pixel's own colour (its palette
// entry as read) and the colour `preview` shows for it; 0 for an empty window.
double MeanColourDifference(const Settings& settings, const SourcePicture& picture, int windowStart,
                            int windowEnd, const PreviewBitmap& preview);

// The mean CIE76 difference between rows [windowStart, windowEnd) of `preview` and of the
// picture, both blurred by one pixel within the window; the picture is its colours before the
// reduction where it holds them (a prepared picture), its own colours as read otherwise. 0 for
// an empty window.
double MeanSeenDifference(const SourcePicture& picture, int windowStart, int windowEnd,
                          const PreviewBitmap& preview);

// Both figures of one window.
struct WindowDifference {
  double seen = 0;      // MeanSeenDifference
  double perPixel = 0;  // MeanColourDifference
};
WindowDifference MeasureWindowDifference(const Settings& settings, const SourcePicture& picture,
                                         int windowStart, int windowEnd,
                                         const PreviewBitmap& preview);

}  // namespace chromaline
