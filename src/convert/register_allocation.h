#pragma once
// Choosing a segment's register colours: at most one register changes per segment.

#include "convert/colour_counts.h"
#include "convert/conversion_context.h"

namespace chromaline {

// What one segment's allocation chose.
struct SegmentChoice {
  // The colours wanted for the segment, in the order of choice: entries 0 to ColorCount - 1,
  // or 0 and 1 in 16-colour mode.
  RegisterSet WantedColors{};
  // True while the segment may still change a register: false once it has had its change,
  // and in DLI mode, where nothing is chosen.
  bool ChangeAllowed = false;
};

// The 16-shade register set of `colour`'s hue: the sixteen indices sharing its high nibble,
// register k holding the one whose low nibble is k.
RegisterSet HueSet(std::uint8_t colour);

// Chooses the most frequent colours of `segmentHistogram` (the background first while "Solid
// color" is on), setting their counts to 0, and places the first of them that `lineColors`
// lacks into the lowest register that no choice protects (in 16-colour mode the second choice
// rebuilds the whole set from its hue). DLI mode leaves `lineColors` as it is.
SegmentChoice AllocateSegment(const ConversionContext& context, ColourCounts& segmentHistogram,
                              RegisterSet& lineColors);

}  // namespace chromaline
