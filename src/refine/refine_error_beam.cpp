#include "refine/refine_error_beam.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <tuple>

namespace chromaline::refine {

namespace {

// Candidates of a step: the most frequent colours of the window's whole-palette dither in the
// step and the steps after it, over at least this many source pixels; this many a free
// register, at most kMostCandidates (a child replaces one register by one candidate).
constexpr int kLookAheadPixels = 96;
constexpr int kCandidatesPerRegister = 4;
constexpr int kMostCandidates = 32;
// The first step tries every set of this many of its most frequent colours (fewer when the
// sets would be too many), a restarted line every set of a few.
constexpr int kSeedColours = 24;
constexpr int kRestartSeedColours = 8;
constexpr std::size_t kMostSeedSets = 4096;
// Paths kept: one per this many evaluations of the effort and free register, 1 to kMostPaths.
// With few registers a path has few children, and more paths, each with fewer candidates, find
// closer schedules in the same time (4 colours: 12 paths of 12 candidates; 9 colours: 4 of 32).
constexpr std::uint64_t kEffortPerPathAndRegister = 550'000;
constexpr int kMostPaths = 16;
// In 16 shades every path tries all sixteen hues and more paths found the same schedules (to
// the hundredth on photos): at most two, one per this many evaluations.
constexpr std::uint64_t kEffortPerShadesPath = 10'000'000;
constexpr int kMostShadesPaths = 2;

int ShadesPaths(std::uint64_t evaluations) {
  return static_cast<int>(
      std::clamp<std::uint64_t>(evaluations / kEffortPerShadesPath, 1, kMostShadesPaths));
}

// With many changes a line (the 65816) a path has many steps a line and the step to the line
// above costs more: half the paths kept a photo's window inside its time for about the same
// error (4 colours: 0.55 s -> 0.32 s of processor time, mean blurred error 5.54 -> 5.57).
constexpr int kManyChangesPathDivisor = 2;

int RegisterPaths(const Problem& p, std::uint64_t evaluations) {
  const int paths = static_cast<int>(std::clamp<std::uint64_t>(
      evaluations / (kEffortPerPathAndRegister * std::uint64_t(p.freeRegisters)), 1, kMostPaths));
  if (p.stepsPerLine <= kFewChangesPerLine) return paths;
  return std::max(1, paths / kManyChangesPathDivisor);
}

Yuv FromRgb(double r, double g, double b) {
  const double y = 0.299 * r + 0.587 * g + 0.114 * b;
  return {y, 0.565 * (b - y), 0.713 * (r - y)};
}

// Whether `c` lies inside the RGB cube by more than any rounding, told without dividing: most
// wanted colours do, and Clamped returns those as they are.
bool SurelyInside(const Yuv& c) {
  constexpr double kMargin = 1e-6;
  constexpr double kHigh = 255 - kMargin;
  const double r = c.y + c.v * (1 / 0.713), b = c.y + c.u * (1 / 0.565);
  const double g = (c.y - 0.299 * r - 0.114 * b) * (1 / 0.587);
  return r >= kMargin && r <= kHigh && g >= kMargin && g <= kHigh && b >= kMargin && b <= kHigh;
}

// The colour `c` moved into the RGB cube.
Yuv Clamped(const Yuv& c) {
  if (SurelyInside(c)) return c;
  const double r = c.y + c.v / 0.713, b = c.y + c.u / 0.565;
  const double g = (c.y - 0.299 * r - 0.114 * b) / 0.587;
  const auto in = [](double v) { return std::clamp(v, 0.0, 255.0); };
  if (r == in(r) && g == in(g) && b == in(b)) return c;
  return FromRgb(in(r), in(g), in(b));
}

// Squared length of a difference whose chroma counts `chroma` times.
double Length2(double y, double u, double v, double chroma) {
  return chroma == 1.0 ? y * y + u * u + v * v : y * y + chroma * (u * u + v * v);
}

// The register nearest to `w`, the lowest on a tie.
int NearestOf(const Yuv& w, const Yuv* registers, int count, double chroma, double& d2) {
  int best = 0;
  d2 = Length2(w.y - registers[0].y, w.u - registers[0].u, w.v - registers[0].v, chroma);
  for (int k = 1; k < count; ++k) {
    const double d =
        Length2(w.y - registers[k].y, w.u - registers[k].u, w.v - registers[k].v, chroma);
    if (d < d2) d2 = d, best = k;
  }
  return best;
}

// The Atari pixels (groups) whose first source pixel lies in the step.
std::pair<int, int> GroupsOf(const Problem& p, const Step& step) {
  const int w = p.pixelWidth;
  return {(step.firstX + w - 1) / w, (step.firstX + step.width + w - 1) / w};
}

// The colour a pixel wants: its target plus the error it received, in the RGB cube.
inline Yuv Wanted(const Yuv& target, const Yuv& received) {
  return Clamped({target.y + received.y, target.u + received.u, target.v + received.v});
}

// The share of what remains at a pixel that it passes on.
Yuv Remainder(const Yuv& w, const Yuv& r) {
  return {(w.y - r.y) * kLiveErrorStrength, (w.u - r.u) * kLiveErrorStrength,
          (w.v - r.v) * kLiveErrorStrength};
}

// A luminance smoothed along the line: `before` up to the group before, `value` the group's own
// (a line starts from its first group's).
double Smoothed(int g, double before, double value) {
  return g == 0 ? value : kStepSmoothing * before + (1 - kStepSmoothing) * value;
}

Yuv Share(const Yuv& e, double share) { return {e.y * share, e.u * share, e.v * share}; }

}  // namespace

Yuv YuvOf(ColorValue rgb) { return FromRgb(RedOf(rgb), GreenOf(rgb), BlueOf(rgb)); }

LiveError::LiveError(int groups, double chromaWeight)
    : LiveError(groups, LiveWeights{chromaWeight, 0, 0}) {}

LiveError::LiveError(int groups, const LiveWeights& weights)
    : groups_(groups),
      chroma_(weights.chroma),
      step_(weights.step),
      steadiness_(weights.steadiness),
      row_(groups),
      next_(groups),
      smooth_(std::size_t(2 * groups)) {}

LiveError::Point LiveError::Start(int from) const {
  Point start{carry_, {}, 0, 0, 0};
  if (from > 0) start.shown = Current(from - 1).shown, start.target = Current(from - 1).wanted;
  return start;
}

double LiveError::StepMiss(int g, double smoothShown, double smoothTarget) const {
  return smoothShown - Above(g).shown - (smoothTarget - Above(g).wanted);
}

int LiveError::Choose(const Yuv* targets, int g, const Yuv& w, const Yuv* registers, int count,
                      double& d2, double& choice, double& smoothShown, double& smoothTarget) const {
  const double target = Smoothed(g, smoothTarget, targets[g].y);
  int best = 0;
  if (steadiness_ == 0 || !above_) {
    best = NearestOf(w, registers, count, chroma_, d2);
    choice = d2;
  } else {
    // The miss of register k is `base + share * k's luminance`.
    const double share = g == 0 ? 1 : 1 - kStepSmoothing;
    const double base = StepMiss(g, Smoothed(g, smoothShown, 0), target);
    for (int k = 0; k < count; ++k) {
      const Yuv& r = registers[k];
      const double d = Length2(w.y - r.y, w.u - r.u, w.v - r.v, chroma_);
      if (k > 0 && d >= choice) continue;
      const double miss = base + share * r.y;
      const double c = d + steadiness_ * miss * miss;
      if (k == 0 || c < choice) best = k, choice = c, d2 = d;
    }
  }
  smoothShown = Smoothed(g, smoothShown, registers[best].y);
  smoothTarget = target;
  return best;
}

double LiveError::ChoiceCost(const Yuv* targets, int g, const Point& point, const Yuv& r) const {
  const Yuv& w = point.wanted;
  const double d = Length2(w.y - r.y, w.u - r.u, w.v - r.v, chroma_);
  if (steadiness_ == 0 || !above_) return d;
  const double miss =
      StepMiss(g, Smoothed(g, point.shown, r.y), Smoothed(g, point.target, targets[g].y));
  return d + steadiness_ * miss * miss;
}

LiveError LiveError::ForShades(int groups) {
  LiveError error(groups, kShadesPickChroma);
  error.shades_ = ShadesTerms(groups);
  return error;
}

double LiveError::Score(const Yuv* targets, int from, int to, const Yuv* registers, int count,
                        double limit) const {
  return ScoreFrom(targets, from, to, Start(from), registers, count, limit);
}

double LiveError::ScoreFrom(const Yuv* targets, int from, int to, const Point& start,
                            const Yuv* registers, int count, double limit) const {
  Yuv carry = start.carry;
  double total = start.before, shown = start.shown, target = start.target;
  for (int g = from; g < to && total <= limit; ++g) {
    const Yuv in{row_[g].y + carry.y, row_[g].u + carry.u, row_[g].v + carry.v};
    const Yuv w = Wanted(targets[g], in);
    double d2, choice;
    const Yuv& r = registers[Choose(targets, g, w, registers, count, d2, choice, shown, target)];
    const Yuv error = Remainder(w, r);
    if (shades_.On()) {
      total += Cie76Between(w, r);
      total += shades_.Blurred(targets[g], r, g);
      carry = ShadesTerms::Right(error);
    } else {
      total += std::sqrt(d2);
      if (step_ != 0 && above_) total += step_ * std::abs(StepMiss(g, shown, target));
      carry = Share(error, 7.0 / 16);
    }
  }
  return total;
}

double LiveError::Trace(const Yuv* targets, int from, int to, const Yuv* registers, int count,
                        Point* points) const {
  const Point start = Start(from);
  Yuv carry = carry_;
  double total = 0, shown = start.shown, target = start.target;
  for (int g = from; g < to; ++g) {
    Point& point = points[g];
    point.carry = carry;
    point.before = total;
    point.shown = shown, point.target = target;
    const Yuv in{row_[g].y + carry.y, row_[g].u + carry.u, row_[g].v + carry.v};
    point.wanted = Wanted(targets[g], in);
    point.chosen =
        Choose(targets, g, point.wanted, registers, count, point.d2, point.choice, shown, target);
    total += std::sqrt(point.d2);
    if (step_ != 0 && above_) total += step_ * std::abs(StepMiss(g, shown, target));
    carry = Share(Remainder(point.wanted, registers[point.chosen]), 7.0 / 16);
  }
  return total;
}

double LiveError::Commit(const Yuv* targets, int from, int to, const Yuv* registers, int count,
                         std::uint8_t* chosen) {
  const Point start = Start(from);
  double total = 0, shown = start.shown, target = start.target;
  for (int g = from; g < to; ++g) {
    const Yuv in{row_[g].y + carry_.y, row_[g].u + carry_.u, row_[g].v + carry_.v};
    const Yuv w = Wanted(targets[g], in);
    double d2, choice;
    const int k = Choose(targets, g, w, registers, count, d2, choice, shown, target);
    chosen[g] = static_cast<std::uint8_t>(k);
    const Yuv& r = registers[k];
    const Yuv error = Remainder(w, r);
    if (shades_.On()) {
      total += Cie76Between(w, r);
      total += shades_.Blurred(targets[g], r, g);
      shades_.Record(targets[g], r, g);
      carry_ = ShadesTerms::Right(error);
    } else {
      total += std::sqrt(d2);
      if (step_ != 0 && above_) total += step_ * std::abs(StepMiss(g, shown, target));
      carry_ = Share(error, 7.0 / 16);
    }
    Current(g) = {shown, target};
    const auto spread = [&](int at, double share) {
      if (at < 0 || at >= groups_) return;
      const Yuv part = shades_.On() ? ShadesTerms::Down(error, share) : Share(error, share);
      next_[at].y += part.y, next_[at].u += part.u, next_[at].v += part.v;
    };
    spread(g - 1, 3.0 / 16);
    spread(g, 5.0 / 16);
    spread(g + 1, 1.0 / 16);
  }
  return total;
}

void LiveError::NextLine() {
  row_.swap(next_);
  std::fill(next_.begin(), next_.end(), Yuv{});
  carry_ = {};
  aboveHalf_ = 1 - aboveHalf_;
  above_ = true;
  if (shades_.On()) shades_.NextLine();
}

std::vector<Yuv> WindowTargets(const Problem& p, const SourcePicture& picture) {
  const int groups = kSourceWidth / p.pixelWidth;
  std::vector<Yuv> targets;
  targets.reserve(static_cast<std::size_t>(p.windowEnd - p.windowStart) * groups);
  for (int y = p.windowStart; y < p.windowEnd; ++y) {
    const std::uint8_t* own = picture.RowAsRead(y);
    const ColorValue* full = picture.fullColour.empty()
                                 ? nullptr
                                 : picture.fullColour.data() + std::size_t(y) * kSourceWidth;
    for (int g = 0; g < groups; ++g) {
      double r = 0, gr = 0, b = 0;
      for (int i = 0; i < p.pixelWidth; ++i) {
        const int x = g * p.pixelWidth + i;
        const ColorValue c = full ? full[x] : picture.OwnColour(own[x]);
        r += RedOf(c), gr += GreenOf(c), b += BlueOf(c);
      }
      targets.push_back(FromRgb(r / p.pixelWidth, gr / p.pixelWidth, b / p.pixelWidth));
    }
  }
  return targets;
}

namespace {

// One path of the beam: its register set at the current step, its cost, and how it came.
struct Path {
  StateSet set;
  double cost = 0;
  int parent = -1;  // position in the previous step's beam
  LiveError error;
};

struct Child {
  double cost;
  int parent;
  StateSet set;
};

// The `n` lowest of the costs of the sets offered at a step (one cost a set, which only ever
// falls): the n-th is what a child must not exceed to be kept.
class LowestCosts {
 public:
  explicit LowestCosts(int n) : n_(static_cast<std::size_t>(n)) { lowest_.reserve(n_ + 1); }

  double Limit() const {
    return lowest_.size() < n_ ? std::numeric_limits<double>::infinity() : lowest_.back();
  }
  void Add(double cost) {
    if (lowest_.size() == n_ && cost >= lowest_.back()) return;
    lowest_.insert(std::upper_bound(lowest_.begin(), lowest_.end(), cost), cost);
    if (lowest_.size() > n_) lowest_.pop_back();
  }
  // A set's cost falls from `from` to `to`. Were `from` among the lowest, it leaves them;
  // otherwise (a cost equal to the n-th counts either way) the n-th gives way to `to`.
  void Lower(double from, double to) {
    if (lowest_.size() < n_ || from < lowest_.back()) {
      lowest_.erase(std::lower_bound(lowest_.begin(), lowest_.end(), from));
    }
    Add(to);
  }

 private:
  std::size_t n_;
  std::vector<double> lowest_;
};

bool Before(const Child& a, const Child& b) {
  return std::tie(a.cost, a.parent) < std::tie(b.cost, b.parent) ||
         (a.cost == b.cost && a.parent == b.parent && a.set.colours < b.set.colours);
}

class ErrorBeam {
 public:
  ErrorBeam(const Problem& p, const SourcePicture& picture, std::uint64_t evaluations,
            const RefineControl* control)
      : p_(p),
        groups_(kSourceWidth / p.pixelWidth),
        paths_(p.shades ? ShadesPaths(evaluations) : RegisterPaths(p, evaluations)),
        candidates_(static_cast<std::size_t>(
            std::min(kCandidatesPerRegister * p.freeRegisters, kMostCandidates))),
        control_(control),
        targets_(WindowTargets(p, picture)),
        fresh_(Fresh()),
        trace_(static_cast<std::size_t>(groups_)) {
    for (int c = 0; c < p.pool.size(); ++c) colours_.push_back(YuvOf(p.pool.Rgb(ColourId(c))));
    if (!p.shades) DitherWholePalette();
  }

  ErrorBeamResult Run(const std::vector<StateSet>& guide) {
    ErrorBeamResult result;
    std::vector<Path> beam;
    LiveError guideError = Fresh();
    std::vector<std::uint8_t> scratch(groups_);
    history_.clear();
    for (std::size_t t = 0; t < p_.steps.size(); ++t) {
      if (control_ && control_->Cancelled()) return result;
      if (control_ && t % 64 == 0) control_->Report(static_cast<int>(t), int(p_.steps.size()));
      const Step& step = p_.steps[t];
      if (t > 0 && step.line != p_.steps[t - 1].line) {
        for (Path& path : beam) path.error.NextLine();
        guideError.NextLine();
      }
      const auto [from, to] = GroupsOf(p_, step);
      beam = Extend(beam, t, from, to, result.evaluations);
      result.guideCost += Commit(guideError, guide[t], step.line, from, to, scratch.data());
      std::vector<std::pair<StateSet, int>> level;
      for (const Path& path : beam) level.push_back({path.set, path.parent});
      history_.push_back(std::move(level));
    }
    // The best path, unless the one-pass schedule ends cheaper.
    std::vector<StateSet> states(p_.steps.size());
    int at = beam.empty() ? -1 : 0;
    result.cost = beam.empty() ? result.guideCost : beam[0].cost;
    if (at >= 0 && beam[0].cost <= result.guideCost) {
      for (std::size_t t = p_.steps.size(); t-- > 0;) {
        states[t] = history_[t][at].first;
        at = history_[t][at].second;
      }
    } else {
      states = guide;
      result.cost = result.guideCost;
    }
    result.shown = ShownColours(states);
    result.states = std::move(states);
    return result;
  }

 private:
  // A path's error before its first pixel: the 16 shades' own, or with registers one that also
  // counts the step to the line above.
  LiveError Fresh() const {
    if (p_.shades) return LiveError::ForShades(groups_);
    if (p_.stepsPerLine > kFewChangesPerLine) return LiveError(groups_, kManyChanges);
    return LiveError(groups_, p_.colorCount == 4 ? kFewChangesFourColours : kFewChangesNineColours);
  }

  // The registers of `set` (register 0's fixed colour first when there is one) as vectors.
  int Registers(const StateSet& set, Yuv* out, ColourId* ids) const {
    if (p_.shades) {
      const auto& shades = p_.hueShades[set.colours[0]];
      for (int k = 0; k < 16; ++k) ids[k] = shades[k], out[k] = colours_[shades[k]];
      return 16;
    }
    int n = 0;
    if (p_.fixedColour >= 0) ids[n] = ColourId(p_.fixedColour), out[n++] = colours_[p_.fixedColour];
    for (int i = 0; i < p_.freeRegisters; ++i) {
      ids[n] = set.colours[i], out[n++] = colours_[set.colours[i]];
    }
    return n;
  }

  double Score(const LiveError& error, const StateSet& set, int line, int from, int to,
               double limit) const {
    std::array<Yuv, 17> registers;
    std::array<ColourId, 17> ids;
    const int n = Registers(set, registers.data(), ids.data());
    return error.Score(targets_.data() + std::size_t(line) * groups_, from, to, registers.data(), n,
                       limit);
  }

  double Commit(LiveError& error, const StateSet& set, int line, int from, int to,
                std::uint8_t* chosen) const {
    std::array<Yuv, 17> registers;
    std::array<ColourId, 17> ids;
    const int n = Registers(set, registers.data(), ids.data());
    return error.Commit(targets_.data() + std::size_t(line) * groups_, from, to, registers.data(),
                        n, chosen);
  }

  // The children of every path (and, where any set may start, the seed sets), the best few
  // distinct sets kept with their errors moved on.
  std::vector<Path> Extend(const std::vector<Path>& beam, std::size_t t, int from, int to,
                           std::uint64_t& evaluations) {
    const Step& step = p_.steps[t];
    std::map<std::array<ColourId, 16>, Child> best;
    // The best cost of every set offered so far: a child already dearer than the paths'th of
    // them cannot be kept, so its scoring stops there (which changes no result).
    LowestCosts costs(paths_);
    const auto limitOver = [&](double base) { return costs.Limit() - base; };
    const auto keep = [&](int parent, const StateSet& set, double base, double cost) {
      const Child child{base + cost, parent, set};
      const auto [it, added] = best.try_emplace(set.colours, child);
      if (added) {
        costs.Add(child.cost);
      } else if (Before(child, it->second)) {
        costs.Lower(it->second.cost, child.cost);
        it->second = child;
      }
    };
    const auto offer = [&](int parent, const StateSet& set, const LiveError& error, double base) {
      ++evaluations;
      const double limit = limitOver(base);
      const double cost = Score(error, set, step.line, from, to, limit);
      if (cost <= limit) keep(parent, set, base, cost);
    };
    std::vector<LiveError::Point>& trace = trace_;
    const LiveError& fresh = fresh_;
    if (p_.shades) {
      // A change rewrites the whole set: every path may go on in any hue.
      for (int k = 0; k < std::max<int>(1, static_cast<int>(beam.size())); ++k) {
        for (int hue = 0; hue < 16; ++hue) {
          StateSet set;
          set.colours[0] = static_cast<ColourId>(hue);
          if (beam.empty()) {
            offer(-1, set, fresh, 0);
          } else {
            offer(k, set, beam[k].error, beam[k].cost);
          }
        }
      }
    } else if (beam.empty()) {
      for (const StateSet& seed : Seeds(t, kSeedColours)) offer(-1, seed, fresh, 0);
    } else {
      const std::vector<ColourId> candidates = Candidates(t);
      for (int k = 0; k < static_cast<int>(beam.size()); ++k) {
        const Path& path = beam[k];
        const StateSet& set = path.set;
        // The path's own dither, group by group: a set one colour away shows the same as long
        // as no group showed the colour it drops or lies as near to the colour it adds, so
        // its score takes over the groups before the first that does.
        std::array<Yuv, 17> registers, childRegisters;
        std::array<ColourId, 17> ids, childIds;
        const int n = Registers(set, registers.data(), ids.data());
        const Yuv* targets = targets_.data() + std::size_t(step.line) * groups_;
        ++evaluations;
        const double own = path.error.Trace(targets, from, to, registers.data(), n, trace.data());
        if (own <= limitOver(path.cost)) keep(k, set, path.cost, own);
        const ColourId* c = set.colours.data();
        for (int i = 0; i < p_.freeRegisters; ++i) {
          if (i > 0 && c[i] == c[i - 1]) continue;
          for (ColourId candidate : candidates) {
            if (std::find(c, c + p_.freeRegisters, candidate) != c + p_.freeRegisters) continue;
            StateSet next = set;
            next.colours[i] = candidate;
            SortColours(next, p_.freeRegisters);
            ++evaluations;
            const double limit = limitOver(path.cost);
            const Yuv& added = colours_[candidate];
            int g = from;
            for (; g < to; ++g) {
              const LiveError::Point& point = trace[g];
              if (ids[point.chosen] == c[i]) break;
              if (path.error.ChoiceCost(targets, g, point, added) <= point.choice) break;
            }
            double cost = own;
            if (g < to) {
              if (trace[g].before > limit) continue;
              const int m = Registers(next, childRegisters.data(), childIds.data());
              cost =
                  path.error.ScoreFrom(targets, g, to, trace[g], childRegisters.data(), m, limit);
            }
            if (cost <= limit) keep(k, next, path.cost, cost);
          }
        }
        if (step.freeStart) {
          for (const StateSet& seed : Seeds(t, kRestartSeedColours)) {
            offer(k, seed, path.error, path.cost);
          }
        }
      }
    }
    std::vector<Child> ranked;
    for (const auto& [key, child] : best) ranked.push_back(child);
    std::sort(ranked.begin(), ranked.end(), Before);
    if (ranked.size() > static_cast<std::size_t>(paths_)) ranked.resize(paths_);
    std::vector<Path> next;
    std::vector<std::uint8_t> scratch(groups_);
    for (const Child& child : ranked) {
      Path path{child.set, child.cost, child.parent,
                child.parent < 0 ? fresh : beam[child.parent].error};
      Commit(path.error, path.set, step.line, from, to, scratch.data());
      next.push_back(std::move(path));
    }
    return next;
  }

  // Every set of the free registers' size from the `most` most frequent colours of the step and
  // those after it (fewer colours while the sets would be too many).
  std::vector<StateSet> Seeds(std::size_t t, int most) const {
    std::vector<ColourId> colours = Candidates(t);
    const int f = p_.freeRegisters;
    int n = std::min<int>(most, static_cast<int>(colours.size()));
    const auto sets = [f](int n) {
      double c = 1;
      for (int i = 0; i < f; ++i) c = c * (n - i) / (i + 1);
      return c;
    };
    while (n > f && sets(n) > static_cast<double>(kMostSeedSets)) --n;
    std::vector<StateSet> seeds;
    if (n < f) {
      seeds.push_back(GreedySet(p_, t, t + 1));
      return seeds;
    }
    colours.resize(static_cast<std::size_t>(n));
    // Each combination of f colours out of n, in lexicographic order.
    std::vector<int> pick(static_cast<std::size_t>(f));
    for (int i = 0; i < f; ++i) pick[i] = i;
    while (true) {
      StateSet s;
      for (int i = 0; i < f; ++i) s.colours[i] = colours[pick[i]];
      SortColours(s, f);
      seeds.push_back(s);
      int i = f - 1;
      while (i >= 0 && pick[i] == n - f + i) --i;
      if (i < 0) break;
      ++pick[i];
      for (int j = i + 1; j < f; ++j) pick[j] = pick[j - 1] + 1;
    }
    if (static_cast<int>(seeds.size()) < 2) seeds.push_back(GreedySet(p_, t, t + 1));
    return seeds;
  }

  // The most frequent colours of the whole-palette dither over the step and the steps after it.
  std::vector<ColourId> Candidates(std::size_t t) const {
    std::vector<double> weight(p_.pool.size(), 0.0);
    int covered = 0;
    for (std::size_t u = t; u < p_.steps.size(); ++u) {
      const Step& step = p_.steps[u];
      if (u > t && (step.freeStart || covered >= kLookAheadPixels)) break;
      const double factor = u <= t + 1 ? 1.0 : 0.5;
      const auto [from, to] = GroupsOf(p_, step);
      const ColourId* row = wholePalette_.data() + std::size_t(step.line) * groups_;
      for (int g = from; g < to; ++g) weight[row[g]] += factor;
      covered += step.width;
    }
    std::vector<ColourId> ids;
    for (int c = 0; c < p_.pool.size(); ++c) {
      if (weight[c] > 0 && c != p_.fixedColour) ids.push_back(static_cast<ColourId>(c));
    }
    std::stable_sort(ids.begin(), ids.end(),
                     [&](ColourId a, ColourId b) { return weight[a] > weight[b]; });
    if (ids.size() > candidates_) ids.resize(candidates_);
    return ids;
  }

  // The window dithered into every colour a register can hold, no register limits.
  void DitherWholePalette() {
    const int lines = p_.windowEnd - p_.windowStart;
    wholePalette_.assign(std::size_t(lines) * groups_, 0);
    LiveError error(groups_);
    std::vector<std::uint8_t> chosen(groups_);
    for (int y = 0; y < lines; ++y) {
      if (y > 0) error.NextLine();
      error.Commit(targets_.data() + std::size_t(y) * groups_, 0, groups_, colours_.data(),
                   static_cast<int>(colours_.size()), chosen.data());
      std::copy(chosen.begin(), chosen.end(), wholePalette_.begin() + std::size_t(y) * groups_);
    }
  }

  // The colour every Atari pixel shows when `states` is dithered as it was scored.
  std::vector<ColourId> ShownColours(const std::vector<StateSet>& states) const {
    std::vector<ColourId> shown(targets_.size(), 0);
    LiveError error = Fresh();
    std::vector<std::uint8_t> chosen(groups_);
    std::array<Yuv, 17> registers;
    std::array<ColourId, 17> ids;
    for (std::size_t t = 0; t < p_.steps.size(); ++t) {
      const Step& step = p_.steps[t];
      if (t > 0 && step.line != p_.steps[t - 1].line) error.NextLine();
      const auto [from, to] = GroupsOf(p_, step);
      const int n = Registers(states[t], registers.data(), ids.data());
      const Yuv* line = targets_.data() + std::size_t(step.line) * groups_;
      error.Commit(line, from, to, registers.data(), n, chosen.data());
      for (int g = from; g < to; ++g) shown[std::size_t(step.line) * groups_ + g] = ids[chosen[g]];
    }
    return shown;
  }

  const Problem& p_;
  int groups_;
  int paths_;
  std::size_t candidates_;  // at most this many candidates a step
  const RefineControl* control_;
  std::vector<Yuv> targets_;
  std::vector<Yuv> colours_;            // every pool colour
  std::vector<ColourId> wholePalette_;  // the window's whole-palette dither
  std::vector<std::vector<std::pair<StateSet, int>>> history_;
  // Made once: a path's error before its first pixel, and the trace of a path's own set.
  LiveError fresh_;
  std::vector<LiveError::Point> trace_;
};

}  // namespace

ErrorBeamResult SearchWithLiveError(const Problem& problem, const SourcePicture& picture,
                                    const std::vector<StateSet>& guide, std::uint64_t evaluations,
                                    const RefineControl* control) {
  return ErrorBeam(problem, picture, evaluations, control).Run(guide);
}

}  // namespace chromaline::refine
