#pragma once
// The window's mean colour difference: how far, on average, the colour shown for each of the
// window's source pixels lies from the pixel's own colour, in the run's distance mode. Refine
// searches for the schedule that lowers its sum, so it is the figure that shows what Refine did
// where the share of exactly matched pixels may drop.

#include "settings/settings.h"
#include "source/preview_bitmap.h"
#include "source/source_picture.h"

namespace chromaline {

// The mean over the source pixels of rows [windowStart, windowEnd) of the distance (the square
// root of the distance mode's squared distance) between each pixel's own colour (its palette
// entry as read) and the colour `preview` shows for it; 0 for an empty window.
double MeanColourDifference(const Settings& settings, const SourcePicture& picture, int windowStart,
                            int windowEnd, const PreviewBitmap& preview);

}  // namespace chromaline
