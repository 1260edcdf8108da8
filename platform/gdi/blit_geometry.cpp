// Which source pixels feed which destination pixels, one axis at a time.
//
// A run of n source positions s0, s0 + dir, ... (dir = -1 for a negative extent, which
// mirrors) is spread over D destination positions. In units of 1/D of a source pixel,
// destination i covers [i n, (i + 1) n) and source position k covers [k D, (k + 1) D); that
// keeps every footprint exact in integers. The nearest-pixel stretch samples the middle of
// each footprint; the area-averaging stretch weights each source position by its overlap.
//
// Clipping: a destination position takes part when it lies within the destination's clip
// range and the source position under its middle lies on the source surface. Taps that fall off the
// source are dropped and the rest renormalised, so a partly covered edge pixel averages what
// is there. Both conditions are monotonic in i, so what takes part is one interval.
#include <algorithm>

#include "gdi_internal.h"

namespace gdi::internal {
namespace {

struct Run {
    int64_t start;  // first source position
    int dir;        // +1 or -1
    int64_t n;      // number of source positions
};

int64_t SourceAt(const Run& run, int64_t k) { return run.start + run.dir * k; }

int64_t NearestK(int64_t i, int64_t n, int64_t d) { return (2 * i + 1) * n / (2 * d); }

// The range of k whose source position lies on a surface of srcSize positions.
void ValidK(const Run& run, int srcSize, int64_t* lo, int64_t* hi) {
    if (run.dir > 0) {
        *lo = std::max<int64_t>(0, -run.start);
        *hi = std::min<int64_t>(run.n, srcSize - run.start);
    } else {
        *lo = std::max<int64_t>(0, run.start - (srcSize - 1));
        *hi = std::min<int64_t>(run.n, run.start + 1);
    }
}

void AddAreaTaps(const Run& run, int64_t d, int64_t i, int64_t kLo, int64_t kHi, AxisPlan& plan) {
    const int64_t from = i * run.n, to = (i + 1) * run.n;
    const int64_t first = std::max(kLo, from / d), last = std::min(kHi - 1, (to - 1) / d);
    const std::size_t begin = plan.taps.size();
    int64_t total = 0;
    for (int64_t k = first; k <= last; ++k) {
        const int64_t overlap = std::min(to, (k + 1) * d) - std::max(from, k * d);
        plan.taps.push_back(Tap{int(SourceAt(run, k)), uint32_t(overlap)});
        total += overlap;
    }
    // Scale overlaps to weights that sum to exactly one; the rounding remainder goes to the
    // heaviest tap.
    const uint32_t one = 1u << plan.weightBits;
    std::size_t heaviest = begin;
    for (std::size_t t = begin; t < plan.taps.size(); ++t)
        if (plan.taps[t].weight > plan.taps[heaviest].weight) heaviest = t;
    uint32_t sum = 0;
    for (std::size_t t = begin; t < plan.taps.size(); ++t) {
        plan.taps[t].weight = uint32_t(int64_t(plan.taps[t].weight) * one / total);
        sum += plan.taps[t].weight;
    }
    plan.taps[heaviest].weight += one - sum;
    plan.maxTaps = std::max(plan.maxTaps, int(plan.taps.size() - begin));
}

// The pair form of an enlarging plan; false when some position's taps are not one pixel or
// two adjacent ones.
bool PlanPairs(AxisPlan& plan) {
    const int lo = plan.lowestSource;
    plan.pairLeft.resize(std::size_t(plan.count));
    plan.pairWeights.resize(std::size_t(plan.count));
    for (int i = 0; i < plan.count; ++i) {
        const Tap* t = plan.taps.data() + plan.tapStart[i];
        const int taps = plan.tapStart[i + 1] - plan.tapStart[i];
        if (taps == 2 && t[1].src == t[0].src - 1) {
            plan.pairLeft[i] = t[1].src - lo, plan.pairWeights[i] = t[1].weight | t[0].weight << 16;
        } else if (taps == 1 || (taps == 2 && t[1].src == t[0].src + 1)) {
            plan.pairLeft[i] = t[0].src - lo, plan.pairWeights[i] = t[0].weight | (taps == 2 ? t[1].weight << 16 : 0);
        } else {
            return false;
        }
    }
    return true;
}

void FinishAreaPlan(AxisPlan& plan) {
    plan.tapStart.push_back(int(plan.taps.size()));
    if (plan.taps.empty()) return;
    plan.lowestSource = plan.highestSource = plan.taps[0].src;
    for (const Tap& t : plan.taps)
        plan.lowestSource = std::min(plan.lowestSource, t.src),
        plan.highestSource = std::max(plan.highestSource, t.src);
    plan.pairs = plan.weightBits == kCoarseWeightBits && PlanPairs(plan);
}

}  // namespace

void PlanAxis(int dst, int dstExtent, int dstLo, int dstHi, int src, int srcExtent, int srcSize, bool area,
              int weightBits, AxisPlan& plan) {
    plan.count = 0;
    plan.weightBits = weightBits;
    plan.maxTaps = 0;
    plan.pairs = false;
    plan.nearest.clear();
    plan.tapStart.clear();
    plan.taps.clear();
    if (dstExtent == 0 || srcExtent == 0) return;
    Run run{src, srcExtent < 0 ? -1 : 1, srcExtent < 0 ? -int64_t(srcExtent) : int64_t(srcExtent)};
    int64_t first = dst, d = dstExtent;
    if (d < 0) {  // a backwards destination: walk it forwards and the source backwards
        d = -d;
        first = int64_t(dst) - d + 1;
        run.start = SourceAt(run, run.n - 1);
        run.dir = -run.dir;
    }
    int64_t kLo, kHi;
    ValidK(run, srcSize, &kLo, &kHi);
    const int64_t iFrom = std::max<int64_t>(0, dstLo - first), iTo = std::min<int64_t>(d, dstHi - first);
    for (int64_t i = iFrom; i < iTo; ++i) {
        const int64_t k = NearestK(i, run.n, d);
        if (k < kLo || k >= kHi) {
            if (plan.count > 0) break;
            continue;
        }
        if (plan.count == 0) plan.first = int(first + i);
        ++plan.count;
        plan.nearest.push_back(int(SourceAt(run, k)));
        if (area) {
            plan.tapStart.push_back(int(plan.taps.size()));
            AddAreaTaps(run, d, i, kLo, kHi, plan);
        }
    }
    if (area) FinishAreaPlan(plan);
}

}  // namespace gdi::internal
