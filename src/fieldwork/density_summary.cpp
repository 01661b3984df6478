// The summaries of one density: highest-density intervals from a search in
// its monotone stretches, the mode and the median, after one pass over the
// values.
#include "fieldwork/density_summary.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "fieldwork/dating.hpp"
#include "fieldwork/density_summary_wide.hpp"

namespace arven {
namespace {

// The search stops its trials once a bound's mass is within this many
// epochs' mass of the level's.
constexpr double FEW_VALUES = 8.0;
// Trial levels at most (a density with very many stretches).
constexpr int MAX_TRIALS = 64;
// Up to this many stretches left, the values between the search's bounds
// are taken in order by looking at each stretch's next; beyond, by a heap.
constexpr std::size_t FEW_STRETCHES = 64;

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
// four at a time where the processor can.  With `scaled` (null, or `value`
// itself), each value is first multiplied by `scale` and stored, and the
// pass is over the scaled values.  Returns the number of stretches and sets
// the mass.
std::size_t mass_and_turns(const SummaryEpochs& e, const double* value, double* scaled, double scale,
                           SummaryWorkspace& work, double& total)
{
    const std::size_t n = e.n;
    work.before.resize(4 * (n / 8 + 1));
    work.turn.resize(n);
    const bool rising = scaled != nullptr ? value[1] * scale > value[0] * scale : value[1] > value[0];
    wide::MassAndTurns pass{{0.0, 0.0, 0.0, 0.0}, work.before.data(), work.turn.data(), 1, rising};
    work.turn[0] = 0;
    const bool wide = work.wide_loops && wide::summary_loops_available();
    std::size_t done = 0;
    if (scaled != nullptr) {
        done = wide ? wide::scaled_mass_and_turns(e, scaled, scale, pass) : 0;
        // The values the loop below compares, scaled before it starts.
        for (std::size_t k = done; k < n; ++k) scaled[k] *= scale;
    } else if (wide) {
        done = wide::mass_and_turns(e, value, pass);
    }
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

// cut_at for a stretch that rises (RISING) or falls.
template <bool RISING>
std::size_t cut_in(const double* value, std::size_t from, std::size_t to, double x, std::size_t near)
{
    // before(k): value[k] lies before the cut.
    const auto before = [&](std::size_t k) { return RISING ? value[k] < x : value[k] >= x; };
    const bool first = before(from), last = before(to - 1);
    if (first == last) return first ? to : from;
    // From here before(from) and !before(to - 1): the cut is in (from, to).
    std::size_t low = from, high = to - 1;  // before(low), !before(high)
    if (near > low && near < high) {
        std::size_t step = 1;
        if (before(near)) {
            low = near;
            while (step < high - low && before(low + step)) {
                low += step;
                step *= 2;
            }
            if (step < high - low) high = low + step;
        } else {
            high = near;
            while (step < high - low && !before(high - step)) {
                high -= step;
                step *= 2;
            }
            if (step < high - low) low = high - step;
        }
    }
    // Halving: before(low) and !before(low + left) (the values past a cut
    // lie past it too, so the upper end may stay where the middle was not
    // before the cut).
    for (std::size_t left = high - low; left > 1;) {
        const std::size_t half = left / 2;
        low = before(low + half) ? low + half : low;
        left -= half;
    }
    return low + 1;
}

// Where the values >= x begin (rising) or end (falling) within [from, to)
// of the stretch (from < to); the ends are tried first, as most stretches
// lie wholly above or below a trial level.  With a `near` guess in
// [from, to], the search widens from it in steps doubling from one (a trial
// level close to the last one cuts close to its cut).
std::size_t cut_at(const double* value, const MonotoneStretch& s, std::size_t from, std::size_t to, double x,
                   std::size_t near = SIZE_MAX)
{
    return s.rising ? cut_in<true>(value, from, to, x, near) : cut_in<false>(value, from, to, x, near);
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

// The stretches from the pass's turns into work.live, but for those whose
// values lie wholly below `floor`; sets `peak` to the largest value (the
// highest of the stretches' tops: a rising stretch's last value, a falling
// one's first) and returns the mode, the first epoch whose value is the peak.
std::size_t stretches_and_mode(const SummaryEpochs& e, const double* value, std::size_t stretches, double floor,
                               SummaryWorkspace& work, double& peak)
{
    work.live.clear();
    bool rising = value[1] > value[0];
    std::size_t mode = 0;
    peak = -INFINITY;
    for (std::size_t i = 0; i < stretches; ++i, rising = !rising) {
        const std::size_t begin = work.turn[i];
        const std::size_t end = i + 1 < stretches ? work.turn[i + 1] : e.n;
        const std::size_t top = rising ? end - 1 : begin;
        if (value[top] > peak) {
            peak = value[top];
            mode = top;
        }
        if (value[top] < floor) continue;
        MonotoneStretch& s = work.live.emplace_back();
        s.begin = begin;
        s.end = end;
        s.rising = rising;
        s.at_lo = rising ? begin : end;
        s.at_hi = rising ? end : begin;
    }
    return mode;
}

// The level at which a normal density's values >= it hold `level` of its
// area, as a fraction of its peak: exp(-erfinv(level)^2), erfinv from a
// closed form good to a few parts in a thousand.  Only the search's first
// trial depends on it.
double normal_level_ratio(double level)
{
    constexpr double a = 0.147;
    const double log_rest = std::log((1.0 - level) * (1.0 + level));
    const double b = 2.0 / (M_PI * a) + 0.5 * log_rest;
    return std::exp(-(std::sqrt(b * b - log_rest / a) - b));
}

// The next value of the stretch for the walk from a bound (its position in
// at_trial) towards the other: going down, the highest below hi; going up,
// the lowest at or above lo.
bool next_value(const MonotoneStretch& s, bool down, std::size_t& k)
{
    const std::size_t other = down ? s.at_lo : s.at_hi;
    if (s.rising == down ? s.at_trial <= other : s.at_trial >= other) return false;
    k = s.rising == down ? s.at_trial - 1 : s.at_trial;
    return true;
}

// The level from the search's bounds lo and hi (the masses at or above them
// mass_lo and mass_hi; mass_lo infinite when unknown), one value at a time
// from the nearer bound: the highest left below hi until the mass reaches
// `need`, or the lowest left from lo as long as the mass stays reached
// without it.  Should rounding let the values run out, the last one taken
// going down (every epoch when none), or hi going up.
double walk_to_level(const SummaryEpochs& e, const double* value, double need, double lo, double hi, double mass_lo,
                     double mass_hi, std::vector<MonotoneStretch>& live)
{
    const bool down = !(mass_lo - need < need - mass_hi);
    for (MonotoneStretch& s : live) s.at_trial = down ? s.at_hi : s.at_lo;
    double mass = down ? mass_hi : mass_lo;
    double level = down ? 0.0 : hi;
    for (;;) {
        MonotoneStretch* next = nullptr;
        std::size_t at = 0;
        for (MonotoneStretch& s : live) {
            std::size_t k;
            if (next_value(s, down, k) && (next == nullptr || (down ? value[k] > value[at] : value[k] < value[at]))) {
                next = &s;
                at = k;
            }
        }
        if (next == nullptr) return std::isfinite(level) ? level : lo;
        const double m = e.w[at] * value[at];
        if (down) {
            mass += m;
            if (mass >= need) return value[at];
            level = value[at];
        } else {
            if (mass - m < need) return value[at];
            mass -= m;
        }
        next->at_trial = next->rising == down ? at : at + 1;
    }
}

// The level from the values between the search's bounds, for many
// stretches: ordered from the highest by a heap, taken until they hold
// `rest` (the mass short at the upper bound).  Should rounding let them run
// out, the last one (every epoch when there is none).
double order_to_level(const SummaryEpochs& e, const double* value, double rest, SummaryWorkspace& work)
{
    std::vector<std::size_t>& idx = work.candidates;
    idx.clear();
    for (const MonotoneStretch& s : work.live) {
        for (std::size_t k = std::min(s.at_lo, s.at_hi); k < std::max(s.at_lo, s.at_hi); ++k) idx.push_back(k);
    }
    const auto lower = [&](std::size_t a, std::size_t b) { return value[a] < value[b]; };
    std::make_heap(idx.begin(), idx.end(), lower);
    double level = 0.0;
    for (auto end = idx.end(); end != idx.begin(); --end) {
        std::pop_heap(idx.begin(), end, lower);
        const std::size_t i = *(end - 1);
        level = value[i];
        rest -= e.w[i] * value[i];
        if (rest <= 0.0) break;
    }
    return level;
}

// The level of the stretches in work.live: the highest value h whose epochs
// with values >= h hold `need` (> 0).  Each trial level x cuts every
// stretch where its values pass x (a search between the cuts of the bounds
// so far), and the runs the parts above x form give the mass at or above x:
// enough makes x the lower bound lo, too little the upper bound hi.  The
// next trial is a Newton step (the mass changes by w x / |dv| per unit of x
// where a stretch is cut), kept from falling below a quarter of x and, once
// both bounds are known, the bounds' geometric mean where the Newton step
// leaves them or does not shrink; else the middle value of the stretch with
// the most values between the bounds.  Once a bound's mass is within a few
// epochs' of `need` (or the trials stop narrowing the bounds), the values
// between the bounds are taken one by one until the mass is reached.
// Stretches without values >= lo leave work.live.
double level_of_stretches(const SummaryEpochs& e, const double* value, double need, double first_trial,
                          SummaryWorkspace& work)
{
    std::vector<MonotoneStretch>& live = work.live;
    double lo = 0.0, hi = INFINITY;
    double mass_lo = INFINITY, mass_hi = 0.0;  // at or above the bounds (lo's unknown until a trial sets it)
    const double typical_weight = (e.t[e.n - 1] - e.t[0]) / static_cast<double>(e.n - 1);
    double x = first_trial;
    double step = INFINITY;  // the last trial's move
    for (int round = 0; round < MAX_TRIALS; ++round) {
        double slope = 0.0;  // -dM/dx
        for (MonotoneStretch& s : live) {
            const std::size_t from = std::min(s.at_lo, s.at_hi), to = std::max(s.at_lo, s.at_hi);
            s.at_trial = from == to ? from : cut_at(value, s, from, to, x, round == 0 ? SIZE_MAX : s.at_trial);
            const std::size_t c = s.at_trial;
            if (c > s.begin && c < s.end) {
                const double dv = std::fabs(value[c] - value[c - 1]);
                if (dv > 0.0) slope += e.w[c] * x / dv;
            }
        }
        double mass = 0.0;
        runs_of(
            live, [](const MonotoneStretch& s) { return s.at_trial; },
            [&](std::size_t begin, std::size_t end) {
                mass += mass_before(e, value, work, end) - mass_before(e, value, work, begin);
            });
        bool moved = false;  // some cut moved: the trial took values out from between the bounds
        if (mass >= need) {
            lo = x;
            mass_lo = mass;
            for (MonotoneStretch& s : live) {
                moved = moved || s.at_lo != s.at_trial;
                s.at_lo = s.at_trial;
            }
            std::erase_if(live, [](const MonotoneStretch& s) { return s.at_lo == (s.rising ? s.end : s.begin); });
        } else {
            hi = x;
            mass_hi = mass;
            for (MonotoneStretch& s : live) {
                moved = moved || s.at_hi != s.at_trial;
                s.at_hi = s.at_trial;
            }
        }
        // A Newton step's values: |mass - need| / (w x), about.
        const double newton = slope > 0.0 ? x + (mass - need) / slope : NAN;
        if (!moved || std::fabs(mass - need) <= FEW_VALUES * typical_weight * std::min(x, newton > 0.0 ? newton : x)) {
            break;
        }
        // A step down by more than three quarters of x (the mass of a mode
        // that the cuts' slope does not see) is cut to that; between two
        // bounds, a step not shorter than half the one before gives way to
        // the bounds' geometric mean.
        double next = newton < 0.25 * x ? 0.25 * x : newton;
        if (std::isfinite(mass_lo) && std::isfinite(hi) &&
            !(next > lo && next < hi && 2.0 * std::fabs(next - x) < step)) {
            next = std::sqrt(lo * hi);
        }
        step = std::fabs(next - x);
        x = next;
        if (!(x > lo && x < hi)) {
            // The middle value of the widest stretch's: a falling stretch's
            // rounded towards its higher values, so that the trial takes at
            // least one value out whichever way it goes (but for ties).
            const auto between = [](const MonotoneStretch& s) {
                return s.rising ? s.at_hi - s.at_lo : s.at_lo - s.at_hi;
            };
            const MonotoneStretch& widest = *std::max_element(
                live.begin(), live.end(),
                [&](const MonotoneStretch& a, const MonotoneStretch& b) { return between(a) < between(b); });
            const std::size_t c = between(widest);
            if (c == 0) break;
            x = widest.rising ? value[widest.at_lo + c / 2] : value[widest.at_hi + (c - 1) / 2];
        }
    }

    return live.size() <= FEW_STRETCHES ? walk_to_level(e, value, need, lo, hi, mass_lo, mass_hi, live)
                                        : order_to_level(e, value, need - mass_hi, work);
}

// The floor of the density's level: the values above the level h hold less
// than `level` of the area, so those at or below it more than the rest, at
// most h times the range's length: h > (1 - level) total / length, and
// values below (1 - level) total / (length + step) lie below the level.
double floor_of(const SummaryEpochs& e, double total, double level)
{
    return (1.0 - level) * total / ((e.t[e.n - 1] - e.t[0]) + (e.t[1] - e.t[0]));
}

// The level from the pass and its `stretches` (in work.live those not wholly
// below `floor`), the search's first trial the level of a normal density
// with the same peak.  Should rounding put the level below the floor after
// all, the search is made again over every stretch.  A zero mass: every
// epoch.
double search_level(const SummaryEpochs& e, const double* value, double peak, double total, double level,
                    std::size_t stretches, double floor, SummaryWorkspace& work)
{
    const double need = level * total;
    if (!(need > 0.0)) return peak;
    if (work.ratio_level != level) {
        work.ratio_level = level;
        work.ratio = normal_level_ratio(level);
    }
    const double first_trial = peak * work.ratio;
    if (!work.live.empty()) {
        const double h = level_of_stretches(e, value, need, first_trial, work);
        if (h >= floor) return h;
    }
    double peak_again;
    stretches_and_mode(e, value, stretches, 0.0, work, peak_again);
    return level_of_stretches(e, value, need, first_trial, work);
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

// The summaries from the pass (its `stretches` and mass `total`) into `out`.
void summarise_after_pass(const SummaryEpochs& e, const double* value, double level, std::size_t stretches,
                          double total, SummaryWorkspace& work, Density& out)
{
    const double floor = floor_of(e, total, level);
    double peak;
    out.mode = e.t[stretches_and_mode(e, value, stretches, floor, work, peak)];
    const double h = search_level(e, value, peak, total, level, stretches, floor, work);
    out.hpd.clear();
    // The cuts at h lie between those of the search's bounds.
    for (MonotoneStretch& s : work.live) {
        const std::size_t from = std::min(s.at_lo, s.at_hi), to = std::max(s.at_lo, s.at_hi);
        s.at_trial = from == to ? from : cut_at(value, s, from, to, h, s.at_trial);
    }
    runs_of(
        work.live, [](const MonotoneStretch& s) { return s.at_trial; },
        [&](std::size_t begin, std::size_t end) {
            const double mass = mass_before(e, value, work, end) - mass_before(e, value, work, begin);
            out.hpd.push_back(run_interval(e, begin, end, total > 0.0 ? mass / total : 0.0));
        });
    out.median = median_of(e, value, total, work);
}

}  // namespace

Interval run_interval(const SummaryEpochs& e, std::size_t begin, std::size_t end, double mass)
{
    Interval iv{e.t[begin], e.t[end - 1], begin == 0, end == e.n, mass};
    if (end - begin == 1) {
        if (begin > 0) iv.from -= e.half_step[begin - 1];
        iv.to += e.half_step[begin];
    }
    return iv;
}

void runs_at_level(const SummaryEpochs& e, const double* value, double level, double total, bool wide,
                   std::vector<Interval>& out)
{
    out.clear();
    for (std::size_t start = next_change(value, 0, e.n, level, true, wide); start < e.n;
         start = next_change(value, start, e.n, level, true, wide)) {
        const std::size_t end = next_change(value, start, e.n, level, false, wide);
        double mass = 0.0;
        for (std::size_t k = start; k < end; ++k) mass += e.w[k] * value[k];
        out.push_back(run_interval(e, start, end, total > 0.0 ? mass / total : 0.0));
        start = end;
    }
}

double hpd_level(const SummaryEpochs& e, const double* value, double mass, SummaryWorkspace& work)
{
    double total;
    const std::size_t stretches = mass_and_turns(e, value, nullptr, 1.0, work, total);
    const double floor = floor_of(e, total, mass);
    double peak;
    stretches_and_mode(e, value, stretches, floor, work, peak);
    return search_level(e, value, peak, total, mass, stretches, floor, work);
}

void summarise_density_values(const SummaryEpochs& e, const double* value, double level, SummaryWorkspace& work,
                              Density& out)
{
    double total;
    const std::size_t stretches = mass_and_turns(e, value, nullptr, 1.0, work, total);
    summarise_after_pass(e, value, level, stretches, total, work, out);
}

void summarise_scaled_density(const SummaryEpochs& e, double* value, double scale, double level, SummaryWorkspace& work,
                              Density& out)
{
    double total;
    const std::size_t stretches = mass_and_turns(e, value, value, scale, work, total);
    summarise_after_pass(e, value, level, stretches, total, work, out);
}

}  // namespace arven
