// The summaries of one density: highest-density intervals from a search in
// its monotone stretches, the mode and the median, after one pass over the
// values.
#include "arven/density_summary.hpp"

#include <algorithm>
#include <cmath>

#include "arven/dating.hpp"
#include "arven/density_summary_wide.hpp"

namespace arven {
namespace {

// Below this many values between the search's bounds, they are ordered.
constexpr std::size_t FEW_CANDIDATES = 8;
// Trial levels at most; the values left after them are ordered whatever
// their number (a density with very many stretches).
constexpr int MAX_TRIALS = 64;

double joined(const double* lane)
{
    return (lane[0] + lane[1]) + (lane[2] + lane[3]);
}

// The first k >= from with (value[k] >= level) == above, else n.
std::size_t next_change(const double* value, std::size_t from, std::size_t n, double level, bool above, bool wide)
{
    std::size_t k = wide && wide::summary_loops_available() ? wide::scan_to_change(value, from, n, level, above) : from;
    while (k < n && (value[k] >= level) != above) ++k;
    return k;
}

// The pass over every value: the mass's partial sums and those before every
// eighth epoch into work.before, the stretches' first epochs into work.turn,
// four at a time where the processor can.  Returns the number of stretches
// and sets the mass.
std::size_t mass_and_turns(const SummaryEpochs& e, const double* value, SummaryWorkspace& work, double& total)
{
    const std::size_t n = e.n;
    work.before.resize(4 * (n / 8 + 1));
    work.turn.resize(n);
    wide::MassAndTurns pass{{0.0, 0.0, 0.0, 0.0}, work.before.data(), work.turn.data(), 1, value[1] > value[0]};
    work.turn[0] = 0;
    const std::size_t done =
        work.wide_loops && wide::summary_loops_available() ? wide::mass_and_turns(e, value, pass) : 0;
    for (std::size_t k = done; k < n; ++k) {
        if (k % 8 == 0) std::copy_n(pass.lanes, 4, pass.before + k / 2);
        pass.lanes[k % 4] += e.w[k] * value[k];
        if (k + 1 < n) {
            const bool up = value[k + 1] > value[k];
            if (up != pass.rising) pass.turn[pass.turns++] = k + 1;
            pass.rising = up;
        }
    }
    if (n % 8 == 0) std::copy_n(pass.lanes, 4, pass.before + n / 2);
    total = joined(pass.lanes);
    return pass.turns;
}

// The mass of the epochs before k (k <= n): the joined partial sums before
// the eighth epoch at or below k, then the few epochs from there in order.
double mass_before(const SummaryEpochs& e, const double* value, const SummaryWorkspace& work, std::size_t k)
{
    const std::size_t from = k / 8 * 8;
    double m = joined(work.before.data() + from / 2);
    for (std::size_t j = from; j < k; ++j) m += e.w[j] * value[j];
    return m;
}

// Where the values >= x end (falling) or begin (rising) within [from, to)
// of the stretch.
std::size_t cut_at(const double* value, const MonotoneStretch& s, std::size_t from, std::size_t to, double x)
{
    if (s.rising)
        return static_cast<std::size_t>(
            std::partition_point(value + from, value + to, [x](double v) { return v < x; }) - value);
    return static_cast<std::size_t>(std::partition_point(value + from, value + to, [x](double v) { return v >= x; }) -
                                    value);
}

// The epochs of the stretch with values >= the level whose cut is `at`.
std::pair<std::size_t, std::size_t> part_above(const MonotoneStretch& s, std::size_t at)
{
    return s.rising ? std::pair{at, s.end} : std::pair{s.begin, at};
}

// Calls f(begin, end) for the runs of consecutive epochs that the stretches'
// parts above a level (their cut in `at`) form.
template <class Cut, class Run>
void runs_of(const std::vector<MonotoneStretch>& live, Cut at, Run f)
{
    std::size_t begin = 0, end = 0;
    for (const MonotoneStretch& s : live) {
        const auto [from, to] = part_above(s, at(s));
        if (from == to) continue;
        if (from != end) {
            if (begin != end) f(begin, end);
            begin = from;
        }
        end = to;
    }
    if (begin != end) f(begin, end);
}

// The stretches from the pass's turns; the mode is the first epoch of the
// first stretch whose highest value is the peak (the last epoch when none).
std::size_t stretches_and_mode(const SummaryEpochs& e, const double* value, double peak, std::size_t stretches,
                               SummaryWorkspace& work)
{
    work.live.clear();
    bool rising = value[1] > value[0];
    std::size_t mode = e.n;
    for (std::size_t i = 0; i < stretches; ++i) {
        MonotoneStretch s;
        s.begin = work.turn[i];
        s.end = i + 1 < stretches ? work.turn[i + 1] : e.n;
        s.rising = rising;
        s.at_lo = rising ? s.begin : s.end;
        s.at_hi = rising ? s.end : s.begin;
        rising = !rising;
        const std::size_t top = s.rising ? s.end - 1 : s.begin;
        if (mode == e.n && value[top] == peak) mode = top;
        work.live.push_back(s);
    }
    return mode == e.n ? e.n - 1 : mode;
}

// The level of the stretches in work.live: the highest value h whose epochs
// with values >= h hold `need`.  Trial levels narrow the bounds lo (the mass
// at or above it is enough) and hi (it is not) until few values lie between
// them; those are ordered and taken from the highest until the mass is
// reached.  Every stretch without values at or above lo leaves work.live.
double level_of_stretches(const SummaryEpochs& e, const double* value, double need, double first_trial,
                          SummaryWorkspace& work)
{
    std::vector<MonotoneStretch>& live = work.live;
    double mass_at_hi = 0.0;  // the mass of the values >= hi
    const auto trial = [&](double x) {
        for (MonotoneStretch& s : live)
            s.at_trial = cut_at(value, s, std::min(s.at_lo, s.at_hi), std::max(s.at_lo, s.at_hi), x);
        double mass = 0.0;
        runs_of(
            live, [](const MonotoneStretch& s) { return s.at_trial; },
            [&](std::size_t begin, std::size_t end) {
                mass += mass_before(e, value, work, end) - mass_before(e, value, work, begin);
            });
        if (mass >= need) {
            for (MonotoneStretch& s : live) s.at_lo = s.at_trial;
            std::erase_if(live, [](const MonotoneStretch& s) { return s.at_lo == (s.rising ? s.end : s.begin); });
        } else {
            for (MonotoneStretch& s : live) s.at_hi = s.at_trial;
            mass_at_hi = mass;
        }
    };
    const auto between = [](const MonotoneStretch& s) { return s.rising ? s.at_hi - s.at_lo : s.at_lo - s.at_hi; };
    if (first_trial > 0.0) trial(first_trial);
    std::size_t left = e.n + 1;
    for (int round = 0; round < MAX_TRIALS; ++round) {
        std::size_t count = 0;
        const MonotoneStretch* widest = nullptr;
        for (const MonotoneStretch& s : live) {
            count += between(s);
            if (widest == nullptr || between(s) > between(*widest)) widest = &s;
        }
        if (count <= FEW_CANDIDATES || count == left) break;
        left = count;
        // The middle value of the widest stretch's: a falling stretch's
        // rounded towards its higher values, so that each trial takes at
        // least one value out whichever way it goes (but for ties).
        const std::size_t c = between(*widest);
        trial(widest->rising ? value[widest->at_lo + c / 2] : value[widest->at_hi + (c - 1) / 2]);
    }

    std::vector<std::size_t>& idx = work.candidates;
    idx.clear();
    for (const MonotoneStretch& s : live) {
        for (std::size_t k = std::min(s.at_lo, s.at_hi); k < std::max(s.at_lo, s.at_hi); ++k) idx.push_back(k);
    }
    if (idx.empty()) return 0.0;  // rounding left the mass just short: every epoch
    // The values between the bounds from the highest down, taken from a
    // heap so that only those above the level are ordered.
    const auto lower = [&](std::size_t a, std::size_t b) { return value[a] < value[b]; };
    std::make_heap(idx.begin(), idx.end(), lower);
    double rest = need - mass_at_hi;
    double level = value[idx.front()];
    for (auto end = idx.end(); end != idx.begin(); --end) {
        std::pop_heap(idx.begin(), end, lower);
        const std::size_t i = *(end - 1);
        level = value[i];
        rest -= e.w[i] * value[i];
        if (rest <= 0.0) break;
    }
    return level;
}

// The first trial level: the epochs with values above the level h hold less
// than `level` of the unit area, so those at or below it hold more than
// 1 - level, and at most h times the range's length: h > (1 - level) /
// length, and values below (1 - level) / (length + step) lie below the level.
// Their stretches leave the search at once.
double floor_of(const SummaryEpochs& e, double level)
{
    return (1.0 - level) / ((e.t[e.n - 1] - e.t[0]) + (e.t[1] - e.t[0]));
}

// The level from the pass and the stretches; 0 for a zero mass.
double level_of(const SummaryEpochs& e, const double* value, double peak, double total, double level,
                SummaryWorkspace& work)
{
    const double floor = floor_of(e, level);
    // A floor above the peak holds no value: the search starts below it.
    return level_of_stretches(e, value, level * total, floor <= peak ? floor : 0.0, work);
}

// The epoch at half the area: linear within the step where the cumulative
// trapezoidal area passes one half.  The cumulative area at epoch k is the
// mass before k and half the step before k's share of value[k]; the search
// starts at the last eighth epoch whose mass before it is below the half.
double median_of(const SummaryEpochs& e, const double* value, double total, const SummaryWorkspace& work)
{
    const double half = 0.5 * total;
    std::size_t low = 0, high = (e.n - 1) / 8 + 1;  // groups: before[low] < half, none from high
    while (high - low > 1) {
        const std::size_t mid = (low + high) / 2;
        if (joined(work.before.data() + 4 * mid) < half) {
            low = mid;
        } else {
            high = mid;
        }
    }
    std::size_t i = 8 * low;
    double below = 0.0;
    if (i > 0) {
        --i;
        below = joined(work.before.data() + 4 * low) - e.half_step[i] * value[i];
    }
    for (; i + 1 < e.n; ++i) {
        const double piece = e.half_step[i] * (value[i] + value[i + 1]);
        if (below + piece >= half && piece > 0.0) return e.t[i] + (e.t[i + 1] - e.t[i]) * (half - below) / piece;
        below += piece;
    }
    return e.t[e.n - 1];
}

}  // namespace

void runs_at_level(const SummaryEpochs& e, const double* value, double level, bool wide, std::vector<Interval>& out)
{
    out.clear();
    for (std::size_t start = next_change(value, 0, e.n, level, true, wide); start < e.n;
         start = next_change(value, start, e.n, level, true, wide)) {
        const std::size_t end = next_change(value, start, e.n, level, false, wide);
        out.push_back({e.t[start], e.t[end - 1], start == 0, end == e.n});
        start = end;
    }
}

double hpd_level(const SummaryEpochs& e, const double* value, double peak, double mass, SummaryWorkspace& work)
{
    double total;
    stretches_and_mode(e, value, peak, mass_and_turns(e, value, work, total), work);
    return level_of(e, value, peak, total, mass, work);
}

void summarise_density_values(const SummaryEpochs& e, const double* value, double peak, double level,
                              SummaryWorkspace& work, Density& out)
{
    double total;
    out.mode = e.t[stretches_and_mode(e, value, peak, mass_and_turns(e, value, work, total), work)];
    const double h = level_of(e, value, peak, total, level, work);
    out.hpd.clear();
    for (MonotoneStretch& s : work.live) s.at_trial = cut_at(value, s, s.begin, s.end, h);
    runs_of(
        work.live, [](const MonotoneStretch& s) { return s.at_trial; },
        [&](std::size_t begin, std::size_t end) {
            out.hpd.push_back({e.t[begin], e.t[end - 1], begin == 0, end == e.n});
        });
    out.median = median_of(e, value, total, work);
}

}  // namespace arven
