#pragma once
// Exact re-solving of bands of the chain for three free registers (4 colours with "Solid
// color"): over a band's most frequent colours, a dynamic programme finds the best register
// sets for every step of the band that connect, one change at a time, to the sets kept before
// and after it. A step keeps its set or changes one colour, so the best way into a set passes
// through one of its three pairs: with the cheapest path for every pair, each set costs three
// look-ups per step. Bands that touch are solved in turn, bands apart at the same time; a band
// is replaced only when its new sets cost less.

#include <cstdint>
#include <vector>

#include "refine/refine_problem.h"
#include "refine/refine_search.h"

namespace chromaline::refine {

class WorkerPool;

// True when the band search applies (three free registers, no straddling groups).
bool BandsApply(const Problem& problem);

// Improves `result` with about `evaluations` set scores; the outcome does not depend on the
// number of threads.
void ImproveBands(const Problem& problem, SearchResult& result, std::uint64_t evaluations,
                  WorkerPool& workers);

}  // namespace chromaline::refine
