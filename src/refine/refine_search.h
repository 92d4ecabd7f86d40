#pragma once
// The searches over a window's register schedule.
//
// Without restarts the window is one chain of steps with at most one register change between
// neighbours (across line ends too). The beam search walks that chain keeping the best few
// hundred register sets per step; each is extended by keeping its colours or by replacing one
// free register's colour with a candidate of the step and the next ones (colours that are coming
// get loaded ahead). Where any set may start (the window's first step, each line with "Restart at
// next line") the beam is seeded with greedy sets. The one-pass schedule rides along as a guide
// that is never dropped, so the search never ends worse than it under its own cost.
//
// The 16-shade mode is solved exactly: a change rewrites the whole set to one hue, so every step
// may take its best hue.

#include <array>
#include <cstdint>
#include <vector>

#include "refine/refine_problem.h"

namespace chromaline::refine {

class WorkerPool;

// The colours of the free registers at one step as a sorted multiset of colour ids; in the
// 16-shade mode entry 0 is the hue.
struct StateSet {
  std::array<ColourId, 16> colours{};
  bool operator==(const StateSet&) const = default;
};

// Sorts the first `n` colours (an insertion sort: n is at most 16).
inline void SortColours(StateSet& s, int n) {
  for (int i = 1; i < n; ++i) {
    const ColourId c = s.colours[i];
    int j = i;
    for (; j > 0 && s.colours[j - 1] > c; --j) s.colours[j] = s.colours[j - 1];
    s.colours[j] = c;
  }
}

struct SearchResult {
  std::vector<StateSet> states;  // one per step
  double cost = 0;               // the search's own cost of `states`
  std::uint64_t evaluations = 0;
};

// Beam search for the 4- and 9-colour modes. `guide` holds one state per step and must obey
// the chain's rule (at most one colour of the multiset replaced between steps that do not
// start freely). `evaluations` bounds the register sets scored; the result depends only on the
// inputs, never on the number of threads in `workers`.
SearchResult SearchRegisterSets(const Problem& problem, const std::vector<StateSet>& guide,
                                std::uint64_t evaluations, WorkerPool& workers);

// The best hue of every step in the 16-shade mode (the lowest hue on a tie).
SearchResult SearchHues(const Problem& problem);

// The colour ids that hue `hue`'s set shows for the pixel values 0 to 15.
std::array<ColourId, 16> HueColours(const Problem& problem, int hue);

// A good set of free-register colours for the pixels of steps [from, to), ignoring the chain:
// colours added one by one where they help most, then single swaps while they help.
StateSet GreedySet(const Problem& problem, std::size_t from, std::size_t to);

// The search's cost of `state` at `step`.
double StateCost(const Problem& problem, const Step& step, const StateSet& state);

// StateCost plus what the change from `from` (the step before's state) costs the group that
// straddles into `step`.
double MoveCost(const Problem& problem, const Step& step, const StateSet& from, const StateSet& to);

}  // namespace chromaline::refine
