#include "refine/refine_search.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "refine/refine_workers.h"

namespace chromaline::refine {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::max();
// Candidates of a step: its own colours and those of the steps that follow, over at least this
// many source pixels, the most frequent first.
constexpr int kLookAheadPixels = 96;
constexpr int kMaxCandidates = 24;
constexpr std::uint8_t kKeep = 0xFF;
constexpr int kMaxBeam = 20000;
// A step with fewer children than this is expanded on the calling thread: waking the workers
// for it would cost more than the step itself (a beam of the default effort stays below).
constexpr std::size_t kParallelChildren = 100'000;

// One register set carried from a step to the next, with the cost of the path that led to it.
struct Entry {
  StateSet set;
  double cost = 0;
  int parent = -1;  // position in the beam of the step before (-1 before the first step)
};

// A child of a beam entry: the entry's set kept, or one of its registers replaced.
struct Expansion {
  double cost;
  std::int32_t source;
  std::uint8_t position;   // register replaced, kKeep for none
  std::uint8_t candidate;  // position in the step's candidate list
};

bool Before(const Expansion& a, const Expansion& b) {
  return std::tie(a.cost, a.source, a.position, a.candidate) <
         std::tie(b.cost, b.source, b.position, b.candidate);
}

struct StateHash {
  std::size_t operator()(const StateSet& s) const {
    std::uint64_t a, b;
    std::memcpy(&a, s.colours.data(), 8);
    std::memcpy(&b, s.colours.data() + 8, 8);
    return static_cast<std::size_t>(a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull));
  }
};

// What every beam entry of one step needs: the step's pixel kinds, their weights and distances.
struct StepData {
  std::vector<KindId> kinds;
  std::vector<double> weights;
  std::vector<double> fixedDistance;  // to register 0's colour, or kInfinity
  std::vector<ColourId> candidates;
  std::vector<double> candidateDistance;  // candidates x kinds
  // The straddling group: `choose` picks its register (the whole group), `tail` scores its
  // pixels in this step; both null when the step starts a group.
  const double* straddleChoose = nullptr;
  const double* straddleTail = nullptr;
  double straddlePixels = 0;
  double straddleFixed = kInfinity;  // the straddling group's distance to register 0's colour
};

std::vector<ColourId> Candidates(const Problem& p, std::size_t t) {
  std::vector<double> weight(p.pool.size(), 0.0);
  int covered = 0;
  for (std::size_t u = t; u < p.steps.size(); ++u) {
    const Step& step = p.steps[u];
    if (u > t && (step.freeStart || covered >= kLookAheadPixels)) break;
    const double factor = u <= t + 1 ? 1.0 : 0.5;
    for (std::size_t i = step.countsBegin; i < step.countsEnd; ++i) {
      weight[p.counts[i].colour] += factor * p.counts[i].pixels;
    }
    covered += step.width;
  }
  std::vector<ColourId> ids;
  ids.reserve(weight.size());
  for (int c = 0; c < p.pool.size(); ++c) {
    if (weight[c] > 0 && c != p.fixedColour) ids.push_back(static_cast<ColourId>(c));
  }
  std::stable_sort(ids.begin(), ids.end(),
                   [&](ColourId a, ColourId b) { return weight[a] > weight[b]; });
  if (ids.size() > kMaxCandidates) ids.resize(kMaxCandidates);
  return ids;
}

// Every step's candidates, worked out once for the beam's width and its steps.
std::vector<std::vector<ColourId>> StepCandidates(const Problem& p) {
  std::vector<std::vector<ColourId>> all(p.steps.size());
  for (std::size_t t = 0; t < p.steps.size(); ++t) all[t] = Candidates(p, t);
  return all;
}

StepData MakeStepData(const Problem& p, std::size_t t, std::vector<ColourId> candidates) {
  StepData d;
  const Step& step = p.steps[t];
  // Sized up front: a step is set up thousands of times in a refine.
  const std::size_t n = step.countsEnd - step.countsBegin;
  d.kinds.reserve(n);
  d.weights.reserve(n);
  d.fixedDistance.reserve(n);
  for (std::size_t i = step.countsBegin; i < step.countsEnd; ++i) {
    d.kinds.push_back(p.counts[i].kind);
    d.weights.push_back(p.counts[i].pixels);
    d.fixedDistance.push_back(p.fixedColour >= 0 ? p.KindRow(p.counts[i].kind)[p.fixedColour]
                                                 : kInfinity);
  }
  if (step.straddleKind >= 0) {
    d.straddleChoose = p.KindRow(static_cast<KindId>(step.straddleKind));
    d.straddleTail = p.KindRow(static_cast<KindId>(step.straddleTail));
    d.straddlePixels = step.straddlePixels;
    if (p.fixedColour >= 0) d.straddleFixed = d.straddleChoose[p.fixedColour];
  }
  d.candidates = std::move(candidates);
  d.candidateDistance.reserve(d.candidates.size() * n);
  for (ColourId c : d.candidates) {
    for (KindId x : d.kinds) d.candidateDistance.push_back(p.KindRow(x)[c]);
  }
  return d;
}

// Scratch arrays of one expanding task.
struct Scratch {
  std::vector<double> best1, best2, base;
  std::vector<int> bestAt;
};

// Appends the children of `entry` (number `source`) to `out`.
void Expand(const Problem& p, const StepData& d, const Entry& entry, int source, Scratch& s,
            std::vector<Expansion>& out) {
  const int f = p.freeRegisters;
  const std::size_t n = d.kinds.size();
  s.best1.assign(n, 0);
  s.best2.assign(n, 0);
  s.base.assign(n, 0);
  s.bestAt.assign(n, -1);
  double keep = 0;
  for (std::size_t x = 0; x < n; ++x) {
    const double* row = p.KindRow(d.kinds[x]);
    double b1 = d.fixedDistance[x], b2 = kInfinity;
    int at = -1;
    for (int i = 0; i < f; ++i) {
      const double dd = row[entry.set.colours[i]];
      if (dd < b1) {
        b2 = b1;
        b1 = dd;
        at = i;
      } else if (dd < b2) {
        b2 = dd;
      }
    }
    s.best1[x] = b1;
    s.best2[x] = b2;
    s.bestAt[x] = at;
    keep += d.weights[x] * b1;
  }
  out.push_back({entry.cost + keep, source, kKeep, 0});
  const ColourId* set = entry.set.colours.data();
  // The straddling group keeps the register it took in the step before (whose set is the
  // entry's): when that register is the one replaced, its pixels here show the new colour.
  int straddleAt = -1;
  if (d.straddleChoose != nullptr) {
    double best = d.straddleFixed;
    for (int i = 0; i < f; ++i) {
      if (d.straddleChoose[set[i]] < best) {
        best = d.straddleChoose[set[i]];
        straddleAt = i;
      }
    }
    if (straddleAt >= 0 && straddleAt + 1 < f && set[straddleAt + 1] == set[straddleAt]) {
      straddleAt = -1;  // the colour stays in another register
    }
  }
  for (int i = 0; i < f; ++i) {
    if (i > 0 && set[i] == set[i - 1]) continue;  // the same multiset as replacing set[i - 1]
    for (std::size_t x = 0; x < n; ++x) s.base[x] = s.bestAt[x] == i ? s.best2[x] : s.best1[x];
    for (std::size_t j = 0; j < d.candidates.size(); ++j) {
      if (std::find(set, set + f, d.candidates[j]) != set + f) continue;
      const double* dist = d.candidateDistance.data() + j * n;
      double cost = 0;
      for (std::size_t x = 0; x < n; ++x) cost += d.weights[x] * std::min(dist[x], s.base[x]);
      if (i == straddleAt) {
        cost += d.straddlePixels * (d.straddleTail[d.candidates[j]] - d.straddleTail[set[i]]);
      }
      out.push_back(
          {entry.cost + cost, source, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(j)});
    }
  }
}

// Merged kind counts of steps [from, to), by kind, and the colours those kinds ask for.
void MergeCounts(const Problem& p, std::size_t from, std::size_t to, std::vector<KindId>& kinds,
                 std::vector<double>& weights, std::vector<ColourId>& colours) {
  std::vector<ColourCount> all(
      p.counts.begin() + static_cast<std::ptrdiff_t>(p.steps[from].countsBegin),
      p.counts.begin() + static_cast<std::ptrdiff_t>(p.steps[to - 1].countsEnd));
  std::sort(all.begin(), all.end(),
            [](const ColourCount& a, const ColourCount& b) { return a.kind < b.kind; });
  std::vector<bool> asked(p.pool.size(), false);
  for (const ColourCount& c : all) {
    if (kinds.empty() || kinds.back() != c.kind) {
      kinds.push_back(c.kind);
      weights.push_back(0);
    }
    weights.back() += c.pixels;
    asked[c.colour] = true;
  }
  for (int c = 0; c < p.pool.size(); ++c) {
    if (asked[c]) colours.push_back(static_cast<ColourId>(c));
  }
}

double SetCost(const Problem& p, const std::vector<KindId>& kinds,
               const std::vector<double>& weights, const StateSet& s) {
  double total = 0;
  for (std::size_t x = 0; x < kinds.size(); ++x) {
    const double* row = p.KindRow(kinds[x]);
    double best = p.fixedColour >= 0 ? row[p.fixedColour] : kInfinity;
    for (int i = 0; i < p.freeRegisters; ++i) best = std::min(best, row[s.colours[i]]);
    total += weights[x] * best;
  }
  return total;
}

}  // namespace

StateSet GreedySet(const Problem& p, std::size_t from, std::size_t to) {
  std::vector<KindId> kinds;
  std::vector<double> weights;
  std::vector<ColourId> colours;
  MergeCounts(p, from, to, kinds, weights, colours);
  std::vector<ColourId> options;
  for (ColourId c : colours) {
    if (c != p.fixedColour) options.push_back(c);
  }
  StateSet s;
  const int f = p.freeRegisters;
  const ColourId filler =
      options.empty() ? static_cast<ColourId>(std::max(p.fixedColour, 0)) : options.front();
  std::fill(s.colours.begin(), s.colours.begin() + f, filler);
  for (int k = 0; k < f && k < static_cast<int>(options.size()); ++k) {
    double best = kInfinity;
    ColourId pick = filler;
    for (ColourId c : options) {
      if (std::find(s.colours.begin(), s.colours.begin() + k, c) != s.colours.begin() + k) {
        continue;
      }
      StateSet trial = s;
      std::fill(trial.colours.begin() + k, trial.colours.begin() + f, c);
      const double cost = SetCost(p, kinds, weights, trial);
      if (cost < best) {
        best = cost;
        pick = c;
      }
    }
    std::fill(s.colours.begin() + k, s.colours.begin() + f, pick);
  }
  double current = SetCost(p, kinds, weights, s);
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < f; ++i) {
      for (ColourId c : options) {
        StateSet trial = s;
        trial.colours[i] = c;
        const double cost = SetCost(p, kinds, weights, trial);
        if (cost < current) {
          current = cost;
          s = trial;
        }
      }
    }
  }
  SortColours(s, f);
  return s;
}

namespace {

// The seeds of a step where any set may start: the guide's set, greedy sets for the step, the
// step and the next one, and the rest of the line, and every set the beam holds.
std::vector<StateSet> Seeds(const Problem& p, std::size_t t, const StateSet& guide,
                            const std::vector<Entry>& beam) {
  std::vector<StateSet> seeds{guide};
  std::size_t lineEnd = t;
  while (lineEnd < p.steps.size() && p.steps[lineEnd].line == p.steps[t].line) ++lineEnd;
  for (std::size_t to : {t + 1, std::min(t + 2, lineEnd), lineEnd}) {
    seeds.push_back(GreedySet(p, t, to));
  }
  for (const Entry& e : beam) seeds.push_back(e.set);
  std::vector<StateSet> unique;
  std::unordered_set<StateSet, StateHash> seen;
  for (const StateSet& s : seeds) {
    if (seen.insert(s).second) unique.push_back(s);
  }
  return unique;
}

int BeamWidth(const Problem& p, const std::vector<std::vector<ColourId>>& candidates,
              std::uint64_t evaluations) {
  std::uint64_t perEntry = 0;
  for (const std::vector<ColourId>& step : candidates) {
    perEntry += 1 + std::uint64_t(p.freeRegisters) * step.size();
  }
  if (perEntry == 0) return 1;
  return static_cast<int>(std::clamp<std::uint64_t>(evaluations / perEntry, 2, kMaxBeam));
}

class BeamSearch {
 public:
  BeamSearch(const Problem& p, const std::vector<StateSet>& guide, std::uint64_t evaluations,
             WorkerPool& workers)
      : p_(p),
        guide_(guide),
        workers_(workers),
        candidates_(StepCandidates(p)),
        width_(BeamWidth(p, candidates_, evaluations)) {}

  SearchResult Run() {
    history_.reserve(p_.steps.size());
    for (std::size_t t = 0; t < p_.steps.size(); ++t) {
      Advance(t);
      workers_.Progress(t + 1, p_.steps.size());
    }
    return Trace();
  }

 private:
  void Advance(std::size_t t) {
    const StepData d = MakeStepData(p_, t, std::move(candidates_[t]));  // each step comes once
    std::vector<Entry> sources = Sources(t);
    std::vector<Expansion> children = ExpandAll(d, sources);
    evaluations_ += children.size();
    std::vector<Entry> beam = Select(d, sources, children);
    KeepGuide(t, beam, sources);
    history_.push_back(std::move(beam));
  }

  // The entries whose children make the next beam. At a free start they are seeds that all
  // continue the cheapest path so far.
  std::vector<Entry> Sources(std::size_t t) {
    static const std::vector<Entry> kNone;
    const std::vector<Entry>& previous = t == 0 ? kNone : history_.back();
    std::vector<Entry> sources;
    if (!p_.steps[t].freeStart) {
      sources = previous;
      for (std::size_t i = 0; i < sources.size(); ++i) sources[i].parent = static_cast<int>(i);
      guideSource_ = guideAt_;
      return sources;
    }
    double base = 0;
    int baseAt = -1;
    for (std::size_t i = 0; i < previous.size(); ++i) {
      if (baseAt < 0 || previous[i].cost < base) {
        base = previous[i].cost;
        baseAt = static_cast<int>(i);
      }
    }
    for (const StateSet& s : Seeds(p_, t, guide_[t], previous))
      sources.push_back({s, base, baseAt});
    guideSource_ = 0;  // the guide's set is the first seed
    return sources;
  }

  // The children in the order of their sources, however the work is cut.
  std::vector<Expansion> ExpandAll(const StepData& d, const std::vector<Entry>& sources) {
    // At most: keeping the set, or one register replaced by one candidate.
    const std::size_t perSource = 1 + std::size_t(p_.freeRegisters) * d.candidates.size();
    const std::size_t children = sources.size() * perSource;
    const int tasks =
        children < kParallelChildren
            ? 1
            : std::max(1, std::min<int>(static_cast<int>(sources.size()), workers_.threads() * 4));
    std::vector<std::vector<Expansion>> parts(tasks);
    workers_.Run(tasks, [&](int task) {
      Scratch scratch;
      const std::size_t from = sources.size() * task / tasks;
      const std::size_t to = sources.size() * (task + 1) / tasks;
      parts[task].reserve((to - from) * perSource);
      for (std::size_t i = from; i < to; ++i) {
        Expand(p_, d, sources[i], static_cast<int>(i), scratch, parts[task]);
      }
    });
    if (tasks == 1) return std::move(parts[0]);
    std::vector<Expansion> all;
    all.reserve(children);
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }

  StateSet ChildSet(const StepData& d, const std::vector<Entry>& sources,
                    const Expansion& e) const {
    StateSet s = sources[e.source].set;
    if (e.position != kKeep) {
      s.colours[e.position] = d.candidates[e.candidate];
      SortColours(s, p_.freeRegisters);
    }
    return s;
  }

  std::vector<Entry> Select(const StepData& d, const std::vector<Entry>& sources,
                            std::vector<Expansion>& children) const {
    const std::size_t take = std::min(children.size(), std::size_t(width_) * 4);
    std::nth_element(children.begin(), children.begin() + take, children.end(), Before);
    children.resize(take);
    std::sort(children.begin(), children.end(), Before);
    std::vector<Entry> beam;
    const std::size_t most = std::min(take, std::size_t(width_));
    beam.reserve(most + 1);  // and the guide's set
    std::unordered_set<StateSet, StateHash> seen;
    seen.reserve(most);
    for (const Expansion& e : children) {
      if (static_cast<int>(beam.size()) == width_) break;
      const StateSet s = ChildSet(d, sources, e);
      if (seen.insert(s).second) beam.push_back({s, e.cost, sources[e.source].parent});
    }
    return beam;
  }

  // The guide's set stays in the beam, reached at worst along the guide itself.
  void KeepGuide(std::size_t t, std::vector<Entry>& beam, const std::vector<Entry>& sources) {
    const StateSet& g = guide_[t];
    const Entry& from = sources[guideSource_];
    const double move = p_.steps[t].freeStart ? StateCost(p_, p_.steps[t], g)
                                              : MoveCost(p_, p_.steps[t], from.set, g);
    const Entry alongGuide{g, from.cost + move, from.parent};
    for (std::size_t i = 0; i < beam.size(); ++i) {
      if (beam[i].set == g) {
        if (alongGuide.cost < beam[i].cost) beam[i] = alongGuide;
        guideAt_ = static_cast<int>(i);
        return;
      }
    }
    beam.push_back(alongGuide);
    guideAt_ = static_cast<int>(beam.size()) - 1;
  }

  SearchResult Trace() const {
    SearchResult result;
    result.evaluations = evaluations_;
    result.states.resize(p_.steps.size());
    if (history_.empty()) return result;
    const std::vector<Entry>& last = history_.back();
    int at = 0;
    for (std::size_t i = 1; i < last.size(); ++i) {
      if (last[i].cost < last[at].cost) at = static_cast<int>(i);
    }
    result.cost = last[at].cost;
    for (std::size_t t = history_.size(); t-- > 0;) {
      result.states[t] = history_[t][at].set;
      at = history_[t][at].parent;
    }
    return result;
  }

  const Problem& p_;
  const std::vector<StateSet>& guide_;
  WorkerPool& workers_;
  std::vector<std::vector<ColourId>> candidates_;  // by step, handed to the step's data
  const int width_;
  std::vector<std::vector<Entry>> history_;
  int guideAt_ = 0;      // the guide's position in the latest beam
  int guideSource_ = 0;  // the guide's position among the current step's sources
  std::uint64_t evaluations_ = 0;
};

}  // namespace

std::array<ColourId, 16> HueColours(const Problem& problem, int hue) {
  return problem.hueShades[static_cast<std::size_t>(hue)];
}

double StateCost(const Problem& problem, const Step& step, const StateSet& state) {
  if (problem.shades) {
    const auto ids = HueColours(problem, state.colours[0]);
    return problem.StepCost(step, ids.data(), 16);
  }
  return problem.StepCost(step, state.colours.data(), problem.freeRegisters);
}

namespace {

// The register index that pixels with distances `row` take among a hue's sixteen colours (the
// lowest on a tie).
int NearestInHue(const Problem& p, const double* row, int hue) {
  const auto ids = HueColours(p, hue);
  int best = 0;
  for (int k = 1; k < 16; ++k) {
    if (row[ids[k]] < row[ids[best]]) best = k;
  }
  return best;
}

}  // namespace

double MoveCost(const Problem& p, const Step& step, const StateSet& from, const StateSet& to) {
  double cost = StateCost(p, step, to);
  if (step.straddleKind < 0) return cost;
  const double* row = p.KindRow(static_cast<KindId>(step.straddleKind));
  const double* tail = p.KindRow(static_cast<KindId>(step.straddleTail));
  if (p.shades) {
    if (from.colours[0] == to.colours[0]) return cost;
    const int r = NearestInHue(p, row, from.colours[0]);
    const ColourId was = HueColours(p, from.colours[0])[r];
    const ColourId now = HueColours(p, to.colours[0])[r];
    return cost + step.straddlePixels * (tail[now] - tail[was]);
  }
  // The one colour replaced (multisets, both sorted).
  const int f = p.freeRegisters;
  int removed = -1, added = -1;
  for (int i = 0, j = 0; i < f || j < f;) {
    if (j == f || (i < f && from.colours[i] < to.colours[j])) {
      removed = from.colours[i++];
    } else if (i == f || to.colours[j] < from.colours[i]) {
      added = to.colours[j++];
    } else {
      ++i, ++j;
    }
  }
  if (removed < 0 || added < 0) return cost;
  double best = p.fixedColour >= 0 ? row[p.fixedColour] : kInfinity;
  int nearest = -1;
  for (int i = 0; i < f; ++i) {
    if (row[from.colours[i]] < best) {
      best = row[from.colours[i]];
      nearest = from.colours[i];
    }
  }
  if (nearest != removed) return cost;
  return cost + step.straddlePixels * (tail[added] - tail[removed]);
}

SearchResult SearchRegisterSets(const Problem& problem, const std::vector<StateSet>& guide,
                                std::uint64_t evaluations, WorkerPool& workers) {
  return BeamSearch(problem, guide, evaluations, workers).Run();
}

SearchResult SearchHues(const Problem& problem) {
  // Every step may take any hue; only the straddling group ties a step to the one before.
  std::array<std::array<ColourId, 16>, 16> hues;
  for (int h = 0; h < 16; ++h) hues[h] = HueColours(problem, h);
  const std::size_t n = problem.steps.size();
  std::vector<std::array<std::uint8_t, 16>> from(n);
  std::array<double, 16> best{};
  SearchResult result;
  for (std::size_t t = 0; t < n; ++t) {
    const Step& step = problem.steps[t];
    std::array<double, 16> own{}, next{};
    for (int h = 0; h < 16; ++h) own[h] = problem.StepCost(step, hues[h].data(), 16);
    std::array<int, 16> straddleAt{};  // the straddling group's register under each hue
    const double* row = nullptr;
    if (step.straddleKind >= 0) {
      const double* whole = problem.KindRow(static_cast<KindId>(step.straddleKind));
      row = problem.KindRow(static_cast<KindId>(step.straddleTail));
      for (int h = 0; h < 16; ++h) straddleAt[h] = NearestInHue(problem, whole, h);
    }
    for (int hue = 0; hue < 16; ++hue) {
      double bestPath = kInfinity;
      for (int before = 0; before < (t == 0 ? 1 : 16); ++before) {
        double path = t == 0 ? 0 : best[before];
        if (t > 0 && row != nullptr && before != hue) {
          const int r = straddleAt[before];
          path += step.straddlePixels * (row[hues[hue][r]] - row[hues[before][r]]);
        }
        if (path < bestPath) {
          bestPath = path;
          from[t][hue] = static_cast<std::uint8_t>(before);
        }
      }
      next[hue] = bestPath + own[hue];
    }
    best = next;
    result.evaluations += 16;
  }
  int hue = 0;
  for (int h = 1; h < 16; ++h) {
    if (best[h] < best[hue]) hue = h;
  }
  result.cost = n == 0 ? 0 : best[hue];
  result.states.resize(n);
  for (std::size_t t = n; t-- > 0;) {
    result.states[t].colours[0] = static_cast<ColourId>(hue);
    hue = from[t][hue];
  }
  return result;
}

}  // namespace chromaline::refine
