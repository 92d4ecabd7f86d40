#pragma once
// Filling a register set with the colours that a line (or the lines from it down) uses most.

#include "convert/conversion_context.h"

namespace chromaline {

// Puts BackgroundIndex into lineColors[0] and fills the next entries with the most frequent
// colours of picture row `row` and, unless `oneLine`, of the rows below it while entries
// remain. A colour already in the set is not placed again; entries left unfilled keep their
// values. A row beyond the picture sets entry 0 only. In the 16-shade mode the set is the hue
// set of BackgroundIndex (HueSet), whatever the rows hold.
void RankLineColors(const ConversionContext& context, int row, bool oneLine,
                    RegisterSet& lineColors);

}  // namespace chromaline
