/*
 * Improves a series of register sets by dynamic programming over bands of up to 96 steps. For each
 * band a BandSolver picks candidate colours, scores every set of three of them at each step, keeps
 * the cheapest way to reach each set and traces the best path back. The sets just outside the band
 * stay fixed, and its ends must fit them. ImproveBands runs the solvers on the worker pool, copies
 * in the paths that cost less and repeats with shifted borders. BandsApply must hold first, since
 * everything here is built for three free registers.
 */
#include "refine/refine_bands.h"

#include <algorithm>
#include <array>
#include <limits>

#include "refine/refine_workers.h"

namespace chromaline::refine {

namespace {

// Marks a set that cannot be reached. It is compared with ==, so sums are never formed from it.
constexpr double kInfinity = std::numeric_limits<double>::max();
constexpr std::size_t kBandSteps = 96;
constexpr int kRounds = 2;
// Six leaves room for the three colours of the set before the band and the three of the set after
// it, so these are not crowded out.
constexpr int kMinCandidates = 6;
constexpr int kMaxCandidates = 48;

// The number of sets of three out of k colours: 20 for k = 6, 17296 for k = 48.
std::uint64_t TripleCount(int k) { return std::uint64_t(k) * (k - 1) * (k - 2) / 6; }

// Every set of three candidates (a < b < c) and the positions of its three pairs.
struct Triples {
  explicit Triples(int k) : k(k) {
    std::vector<int> pairAt(k * k, -1);
    int pairs = 0;
    for (int a = 0; a < k; ++a) {
      for (int b = a + 1; b < k; ++b) pairAt[a * k + b] = pairs++;
    }
    pairCount = pairs;
    for (int a = 0; a < k; ++a) {
      for (int b = a + 1; b < k; ++b) {
        for (int c = b + 1; c < k; ++c) {
          sets.push_back({std::uint8_t(a), std::uint8_t(b), std::uint8_t(c)});
          pairsOf.push_back({pairAt[a * k + b], pairAt[a * k + c], pairAt[b * k + c]});
        }
      }
    }
  }
  int k;
  int pairCount = 0;
  std::vector<std::array<std::uint8_t, 3>> sets;
  std::vector<std::array<int, 3>> pairsOf;
};

// Colours shared by a multiset of three and a set of three, counted with repeats.
int Shared(const StateSet& multiset, const std::array<ColourId, 3>& set) {
  // A colour of the set is used up by its first match, so {5, 5, 9} against {5, 7, 9} shares 2,
  // not 3.
  std::array<bool, 3> used{};
  int shared = 0;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (!used[j] && multiset.colours[i] == set[j]) {
        used[j] = true;
        ++shared;
        break;
      }
    }
  }
  return shared;
}

struct BandOutcome {
  bool better = false;
  std::vector<StateSet> states;
};

class BandSolver {
 public:
  BandSolver(const Problem& p, const std::vector<StateSet>& states, std::size_t from,
             std::size_t to, const Triples& triples)
      : p_(p), states_(states), from_(from), to_(to), t_(triples) {}

  BandOutcome Solve() {
    PickCandidates();
    // With too few colours the triples would index past the candidates, so the band keeps its
    // states.
    if (static_cast<int>(candidates_.size()) < t_.k) return {};
    const std::size_t n = t_.sets.size();
    std::vector<double> previous(n), current(n), pairBest(t_.pairCount);
    std::vector<int> pairFrom(t_.pairCount);
    // One entry per step and set: the set at the step before on the cheapest path. The first
    // step's entries stay -1 and are never followed.
    back_.assign((to_ - from_) * n, -1);
    for (std::size_t t = from_; t < to_; ++t) {
      const std::vector<double> cost = Costs(p_.steps[t]);
      int* back = back_.data() + (t - from_) * n;
      if (t == from_) {
        const bool tied = from_ > 0 && !p_.steps[t].freeStart;
        for (std::size_t s = 0; s < n; ++s) {
          // Two shared colours mean that at most one register changes across the border, so other
          // sets cannot start the band.
          current[s] = tied && Shared(states_[from_ - 1], Ids(s)) < 2 ? kInfinity : cost[s];
        }
      } else if (p_.steps[t].freeStart) {
        // A free start has no tie to the step before, so every set continues from the one cheapest
        // predecessor.
        const std::size_t best =
            std::min_element(previous.begin(), previous.end()) - previous.begin();
        for (std::size_t s = 0; s < n; ++s) {
          current[s] = previous[best] == kInfinity ? kInfinity : previous[best] + cost[s];
          back[s] = static_cast<int>(best);
        }
      } else {
        Chain(previous, cost, current, back, pairBest, pairFrom);
      }
      std::swap(previous, current);
    }
    return Finish(previous);
  }

 private:
  std::array<ColourId, 3> Ids(std::size_t s) const {
    return {candidates_[t_.sets[s][0]], candidates_[t_.sets[s][1]], candidates_[t_.sets[s][2]]};
  }

  // The colours of the sets kept on both sides, then the band's most frequent colours.
  void PickCandidates() {
    std::vector<double> weight(p_.pool.size(), 0.0);
    for (std::size_t t = from_; t < to_; ++t) {
      const Step& step = p_.steps[t];
      for (std::size_t i = step.countsBegin; i < step.countsEnd; ++i) {
        weight[p_.counts[i].colour] += p_.counts[i].pixels;
      }
    }
    const auto add = [&](ColourId c) {
      if (c != p_.fixedColour &&
          std::find(candidates_.begin(), candidates_.end(), c) == candidates_.end()) {
        candidates_.push_back(c);
      }
    };
    // These go in first, so that the band can always choose from the colours its tied ends need,
    // however rare they are inside it.
    if (from_ > 0 && !p_.steps[from_].freeStart) {
      for (int i = 0; i < 3; ++i) add(states_[from_ - 1].colours[i]);
    }
    if (to_ < p_.steps.size() && !p_.steps[to_].freeStart) {
      for (int i = 0; i < 3; ++i) add(states_[to_].colours[i]);
    }
    std::vector<ColourId> byWeight;
    for (int c = 0; c < p_.pool.size(); ++c) {
      if (weight[c] > 0) byWeight.push_back(static_cast<ColourId>(c));
    }
    std::stable_sort(byWeight.begin(), byWeight.end(),
                     [&](ColourId a, ColourId b) { return weight[a] > weight[b]; });
    for (ColourId c : byWeight) {
      if (static_cast<int>(candidates_.size()) >= t_.k) break;
      add(c);
    }
  }

  // The cost of every set at `step`: the pair's nearest distances are shared by its sets.
  std::vector<double> Costs(const Step& step) const {
    const std::size_t n = step.countsEnd - step.countsBegin;
    const int k = t_.k;
    std::vector<double> weights(n), fixed(n), dist(k * n), pair(n);
    for (std::size_t x = 0; x < n; ++x) {
      const ColourCount& c = p_.counts[step.countsBegin + x];
      weights[x] = c.pixels;
      const double* row = p_.KindRow(c.kind);
      // Without a fixed colour the huge value drops out of the minimum below.
      fixed[x] = p_.fixedColour >= 0 ? row[p_.fixedColour] : kInfinity;
      for (int j = 0; j < k; ++j) dist[j * n + x] = row[candidates_[j]];
    }
    std::vector<double> cost;
    cost.reserve(t_.sets.size());
    // The loops run in the same order as those in Triples, so that cost[s] belongs to sets[s].
    for (int a = 0; a < k; ++a) {
      for (int b = a + 1; b < k; ++b) {
        for (std::size_t x = 0; x < n; ++x) {
          // The nearest distance to the fixed colour and the pair is worked out once and reused
          // for each third colour c.
          pair[x] = std::min({fixed[x], dist[a * n + x], dist[b * n + x]});
        }
        for (int c = b + 1; c < k; ++c) {
          const double* dc = dist.data() + c * n;
          double total = 0;
          for (std::size_t x = 0; x < n; ++x) total += weights[x] * std::min(pair[x], dc[x]);
          cost.push_back(total);
        }
      }
    }
    return cost;
  }

  // A chained step: keep the set, or come from the cheapest set sharing one of its pairs.
  void Chain(const std::vector<double>& previous, const std::vector<double>& cost,
             std::vector<double>& current, int* back, std::vector<double>& pairBest,
             std::vector<int>& pairFrom) const {
    // Two sets that differ in one colour have a pair in common, so the best predecessor is found
    // through three pairs instead of a comparison with every set. pairFrom needs no reset, as it
    // is read only where pairBest was lowered in this step.
    std::fill(pairBest.begin(), pairBest.end(), kInfinity);
    for (std::size_t s = 0; s < previous.size(); ++s) {
      for (int p : t_.pairsOf[s]) {
        if (previous[s] < pairBest[p]) {
          pairBest[p] = previous[s];
          pairFrom[p] = static_cast<int>(s);
        }
      }
    }
    for (std::size_t s = 0; s < previous.size(); ++s) {
      // Keeping the set comes first and wins ties, so a register changes only where that is
      // cheaper. If {A, B, C} stands at 10 and {A, B, D} at 7, a step cost of 2 takes {A, B, C} to
      // 9, coming from {A, B, D}.
      double best = previous[s];
      int at = static_cast<int>(s);
      for (int p : t_.pairsOf[s]) {
        if (pairBest[p] < best) {
          best = pairBest[p];
          at = pairFrom[p];
        }
      }
      current[s] = best == kInfinity ? kInfinity : best + cost[s];
      back[s] = at;
    }
  }

  BandOutcome Finish(const std::vector<double>& last) const {
    const bool tied = to_ < p_.steps.size() && !p_.steps[to_].freeStart;
    double best = kInfinity;
    int at = -1;
    for (std::size_t s = 0; s < last.size(); ++s) {
      // When the step after the band is tied to it, the last set must also lie within one register
      // change of that step's set.
      if (last[s] < best && (!tied || Shared(states_[to_], Ids(s)) >= 2)) {
        best = last[s];
        at = static_cast<int>(s);
      }
    }
    double now = 0;
    for (std::size_t t = from_; t < to_; ++t) now += StateCost(p_, p_.steps[t], states_[t]);
    BandOutcome outcome;
    // An equal cost is no gain, so the band is replaced only by a strictly cheaper path.
    if (at < 0 || !(best < now)) return outcome;
    outcome.better = true;
    outcome.states.resize(to_ - from_);
    const std::size_t n = t_.sets.size();
    // Walks from the last step to the first: `at` is the set at step t, and its back entry gives
    // the set at t - 1.
    for (std::size_t t = to_; t-- > from_;) {
      StateSet& s = outcome.states[t - from_];
      const auto ids = Ids(static_cast<std::size_t>(at));
      std::copy(ids.begin(), ids.end(), s.colours.begin());
      SortColours(s, 3);
      at = back_[(t - from_) * n + static_cast<std::size_t>(at)];
    }
    return outcome;
  }

  const Problem& p_;
  const std::vector<StateSet>& states_;
  const std::size_t from_, to_;
  const Triples& t_;
  std::vector<ColourId> candidates_;
  std::vector<int> back_;
};

// Candidates per band so that the rounds use about `evaluations` set scores.
int CandidateCount(const Problem& p, std::uint64_t evaluations) {
  // Each set is scored once per step and round. With 500 steps that is 1000 scores per set, so a
  // budget of 60000 allows 60 sets: k = 8 gives 56 and fits, k = 9 gives 84 and does not. The
  // minimum of six holds even when the budget is smaller.
  const std::uint64_t perSet = std::max<std::uint64_t>(1, p.steps.size() * kRounds);
  int k = kMinCandidates;
  while (k < kMaxCandidates && TripleCount(k + 1) * perSet <= evaluations) ++k;
  return k;
}

}  // namespace

// Costs reads a step's counts and not its straddleKind, so a single step with a straddleKind of 0
// or more rules the band search out.
bool BandsApply(const Problem& problem) {
  if (problem.freeRegisters != 3 || problem.colorCount == 16) return false;
  return std::none_of(problem.steps.begin(), problem.steps.end(),
                      [](const Step& s) { return s.straddleKind >= 0; });
}

void ImproveBands(const Problem& p, SearchResult& result, std::uint64_t evaluations,
                  WorkerPool& workers) {
  const Triples triples(CandidateCount(p, evaluations));
  const std::size_t steps = p.steps.size();
  for (int round = 0; round < kRounds; ++round) {
    // Band borders shift by half a band from round to round.
    std::vector<std::size_t> borders{0};
    // For 200 steps the inner borders are 96 and 192 in round 0, then 48 and 144 in round 1, so a
    // place held fixed in one round can move in the other.
    for (std::size_t b = round * kBandSteps / 2; b < steps; b += kBandSteps) {
      if (b > 0) borders.push_back(b);
    }
    borders.push_back(steps);
    const std::size_t bands = borders.size() - 1;
    // Neighbouring bands are never solved in the same pass: each relies on the other's edge set
    // staying put, and changing both at once could break the limit of one register change at their
    // border.
    for (std::size_t parity = 0; parity < 2; ++parity) {
      std::vector<BandOutcome> outcomes(bands);
      // Five bands give three even ones (0, 2, 4) and then two odd ones (1, 3); a single band
      // leaves none for the odd pass.
      const int count = static_cast<int>((bands + 1 - parity) / 2);
      workers.Run(count, [&](int i) {
        const std::size_t band = parity + 2 * static_cast<std::size_t>(i);
        outcomes[band] =
            BandSolver(p, result.states, borders[band], borders[band + 1], triples).Solve();
      });
      // Results are copied in after the parallel run, so that the solvers only read the shared
      // states.
      for (std::size_t band = parity; band < bands; band += 2) {
        if (!outcomes[band].better) continue;
        std::copy(outcomes[band].states.begin(), outcomes[band].states.end(),
                  result.states.begin() + static_cast<std::ptrdiff_t>(borders[band]));
      }
      // A pass covers about half of the steps, so this is an estimate; the two passes of a round
      // add up to one score per set and step, as CandidateCount reckons.
      result.evaluations += triples.sets.size() * steps / 2;
      workers.Progress(static_cast<std::size_t>(round) * 2 + parity + 1, kRounds * 2);
    }
  }
  // The passes replace states without touching the cost, so it is summed afresh from the final
  // ones.
  result.cost = 0;
  for (std::size_t t = 0; t < steps; ++t) result.cost += StateCost(p, p.steps[t], result.states[t]);
}

}  // namespace chromaline::refine
