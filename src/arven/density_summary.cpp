// The summaries of one density: highest-density intervals from bands of
// value, the mode and the median, in one pass over the values.
#include "arven/density_summary.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "arven/dating.hpp"
#include "arven/density_summary_wide.hpp"

namespace arven {
namespace {

std::uint64_t key_of(double value)
{
    return std::bit_cast<std::uint64_t>(value) >> 50;
}

std::uint8_t band_of(double value, std::uint64_t peak_key)
{
    const std::uint64_t below = peak_key - key_of(value);
    return static_cast<std::uint8_t>(below < LEVEL_BINS ? below : LEVEL_BINS - 1);
}

double joined(const double* lane)
{
    return (lane[0] + lane[1]) + (lane[2] + lane[3]);
}

// The trapezoidal area of the step from epoch k to k + 1 (k + 1 < n).
double step_area(const SummaryEpochs& e, const double* value, std::size_t k)
{
    return e.half_step[k] * (value[k] + value[k + 1]);
}

// The first k >= from with (value[k] >= level) == above, else n.
std::size_t next_change(const double* value, std::size_t from, std::size_t n, double level, bool above, bool wide)
{
    std::size_t k = wide && wide::summary_loops_available() ? wide::scan_to_change(value, from, n, level, above) : from;
    while (k < n && (value[k] >= level) != above) ++k;
    return k;
}

// The number of whole blocks of four steps, those from 4q with 4q + 4 < n.
std::size_t whole_blocks(std::size_t n)
{
    return n >= 5 ? (n - 5) / 4 + 1 : 0;
}

// The bands, masses and step areas of the epochs from `from` on, the bands'
// masses (of the values at or above `floor`), the blocks' areas from the
// block holding `from`, and the four partial sums of the masses and of the
// step areas.
void bands_from(const SummaryEpochs& e, const double* value, std::size_t from, std::uint64_t peak_key, double floor,
                SummaryWorkspace& work, double* mass, double* piece)
{
    for (std::size_t k = from; k < e.n; ++k) {
        const double m = e.w[k] * value[k];
        mass[k & 3] += m;
        const std::uint8_t band = band_of(value[k], peak_key);
        work.bin[k] = band;
        if (band != LEVEL_BINS - 1 && !(value[k] < floor)) work.band_mass[band][k & 3] += m;
        if (k + 1 < e.n) piece[k & 3] += step_area(e, value, k);
    }
    for (std::size_t q = from / 4; q < work.block.size(); ++q) {
        const std::size_t k = 4 * q;
        work.block[q] = (step_area(e, value, k) + step_area(e, value, k + 1)) +
                        (step_area(e, value, k + 2) + step_area(e, value, k + 3));
    }
}

// Sizes the storage for the epochs and empties the partial sums and the
// bands' sums down to `partial`: values at or above a floor lie in the
// bands down to the floor's, and only those bands' sums are formed and read.
void reset_bands(const SummaryEpochs& e, std::size_t partial, SummaryWorkspace& work, double* mass, double* piece)
{
    work.bin.resize(e.n);
    work.block.resize(whole_blocks(e.n));
    std::fill_n(work.band_mass.begin(), std::min(partial + 1, LEVEL_BINS), std::array<double, 4>{});
    std::fill(mass, mass + 4, 0.0);
    std::fill(piece, piece + 4, 0.0);
}

// The bands, masses and step areas of every epoch, as bands_from, four at a
// time where the processor can.
void bands_and_pieces(const SummaryEpochs& e, const double* value, std::uint64_t peak_key, double floor,
                      std::size_t partial, SummaryWorkspace& work, double* mass, double* piece)
{
    reset_bands(e, partial, work, mass, piece);
    const std::size_t done = work.wide_loops && wide::summary_loops_available()
                                 ? wide::summary_pass(e, value, peak_key, floor, work, mass, piece)
                                 : 0;
    bands_from(e, value, done, peak_key, floor, work, mass, piece);
}

// The level from the bands: whole bands above the one where the mass is
// reached are taken at once, and only the epochs of that band are ordered,
// as far as the level.  Bands from `partial` down may lack values below a
// floor: reaching them gives NaN.
double level_from_bands(const SummaryEpochs& e, const double* value, double total, double mass, std::size_t partial,
                        SummaryWorkspace& work)
{
    double need = mass * total;
    std::size_t band = 0;
    for (; band + 1 < LEVEL_BINS; ++band) {
        if (band >= partial) return NAN;
        const double in_band = joined(work.band_mass[band].data());
        if (!(in_band < need)) break;
        need -= in_band;
    }
    work.idx.clear();
    const auto wanted = static_cast<std::uint8_t>(band);
    const bool wide = work.wide_loops && wide::summary_loops_available();
    for (std::size_t k = wide ? wide::collect_band(e.n, wanted, work) : 0; k < e.n; ++k) {
        if (work.bin[k] == wanted) work.idx.push_back(k);
    }
    if (work.idx.empty()) return 0.0;  // rounding left the mass just short: every epoch
    // The band's epochs from the highest density down, taken from a heap so
    // that only those above the level are ordered.
    const auto lower = [&](std::size_t a, std::size_t b) { return value[a] < value[b]; };
    std::make_heap(work.idx.begin(), work.idx.end(), lower);
    double level = value[work.idx.front()];
    for (auto end = work.idx.end(); end != work.idx.begin(); --end) {
        std::pop_heap(work.idx.begin(), end, lower);
        const std::size_t i = *(end - 1);
        level = value[i];
        need -= e.w[i] * value[i];
        if (need <= 0.0) break;
    }
    return level;
}

// The epoch at half the area: linear within the step where the cumulative
// area passes one half.  Whole blocks of four steps are passed at once.
double median_of(const SummaryEpochs& e, const double* value, double total, const SummaryWorkspace& work)
{
    const double half = 0.5 * total;
    double below = 0.0;
    std::size_t i = 0;
    for (const double block : work.block) {
        if (below + block >= half) break;
        below += block;
        i += 4;
    }
    for (; i + 1 < e.n; ++i) {
        const double piece = step_area(e, value, i);
        if (below + piece >= half && piece > 0.0) return e.t[i] + (e.t[i + 1] - e.t[i]) * (half - below) / piece;
        below += piece;
    }
    return e.t[e.n - 1];
}

}  // namespace

std::size_t first_peak(const double* value, std::size_t n, double peak, bool wide)
{
    return std::min(next_change(value, 0, n, peak, true, wide), n - 1);
}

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
    double mass_lanes[4], piece_lanes[4];
    bands_and_pieces(e, value, key_of(peak), 0.0, LEVEL_BINS, work, mass_lanes, piece_lanes);
    return level_from_bands(e, value, joined(mass_lanes), mass, LEVEL_BINS, work);
}

void begin_summary(const SummaryEpochs& e, double peak, double level, SummaryWorkspace& work, SummaryPass& pass)
{
    // The epochs with values above the level h hold less than `level` of
    // the unit area, so those at or below it hold more than 1 - level, and
    // at most h times the range's length: h > (1 - level) / length.  Values
    // below (1 - level) / (length + step) lie below the level, and their
    // bands are not needed.  Should rounding let the level reach their bands
    // after all, the bands are formed again in full.
    pass.peak = peak;
    pass.level = level;
    pass.floor = (1.0 - level) / ((e.t[e.n - 1] - e.t[0]) + (e.t[1] - e.t[0]));
    pass.peak_key = key_of(peak);
    pass.partial = key_of(pass.floor) < pass.peak_key ? band_of(pass.floor, pass.peak_key) : 0;
    reset_bands(e, pass.partial, work, pass.mass, pass.piece);
}

void summary_epochs(const SummaryEpochs& e, const double* value, std::size_t from, SummaryWorkspace& work,
                    SummaryPass& pass)
{
    bands_from(e, value, from, pass.peak_key, pass.floor, work, pass.mass, pass.piece);
}

void finish_summary(const SummaryEpochs& e, const double* value, SummaryWorkspace& work, SummaryPass& pass,
                    Density& out)
{
    double h = level_from_bands(e, value, joined(pass.mass), pass.level, pass.partial, work);
    if (std::isnan(h)) {
        bands_and_pieces(e, value, pass.peak_key, 0.0, LEVEL_BINS, work, pass.mass, pass.piece);
        h = level_from_bands(e, value, joined(pass.mass), pass.level, LEVEL_BINS, work);
    }
    runs_at_level(e, value, h, work.wide_loops, out.hpd);
    out.mode = e.t[first_peak(value, e.n, pass.peak, work.wide_loops)];
    out.median = median_of(e, value, joined(pass.piece), work);
}

void summarise_density_values(const SummaryEpochs& e, const double* value, double peak, double level,
                              SummaryWorkspace& work, Density& out)
{
    SummaryPass pass;
    begin_summary(e, peak, level, work, pass);
    const std::size_t done = work.wide_loops && wide::summary_loops_available()
                                 ? wide::summary_pass(e, value, pass.peak_key, pass.floor, work, pass.mass, pass.piece)
                                 : 0;
    summary_epochs(e, value, done, work, pass);
    finish_summary(e, value, work, pass, out);
}

}  // namespace arven
