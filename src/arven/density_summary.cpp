// The summaries of one density: highest-density intervals from bands of
// value, the mode and the median, in one pass over the values.
#include "arven/density_summary.hpp"

#include <algorithm>
#include <bit>

#include "arven/dating.hpp"
#include "arven/dating_wide.hpp"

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

// The first k >= from with (value[k] >= level) == above, else n.
std::size_t next_change(const double* value, std::size_t from, std::size_t n, double level, bool above)
{
    std::size_t k = wide::dating_loops_available() ? wide::scan_to_change(value, from, n, level, above) : from;
    while (k < n && (value[k] >= level) != above) ++k;
    return k;
}

// The bands, masses and step areas of every epoch, and the four partial sums
// of the masses and of the step areas.
void bands_and_pieces(const SummaryEpochs& e, const double* value, std::uint64_t peak_key, SummaryWorkspace& work,
                      double* mass, double* piece)
{
    work.bin.resize(e.n);
    work.mass.resize(e.n);
    work.piece.resize(e.n);
    std::fill(mass, mass + 4, 0.0);
    std::fill(piece, piece + 4, 0.0);
    std::size_t k = wide::dating_loops_available() ? wide::summary_pass(e, value, peak_key, work, mass, piece) : 0;
    for (; k < e.n; ++k) {
        const double m = e.w[k] * value[k];
        work.mass[k] = m;
        mass[k & 3] += m;
        work.bin[k] = band_of(value[k], peak_key);
        if (k + 1 < e.n) {
            const double step = e.half_step[k] * (value[k] + value[k + 1]);
            work.piece[k] = step;
            piece[k & 3] += step;
        }
    }
    // The mass of each band, in four partial sums by epoch.
    for (auto& b : work.band_mass) b = {};
    for (std::size_t i = 0; i < e.n; ++i) work.band_mass[work.bin[i]][i & 3] += work.mass[i];
}

// The level from the bands: whole bands above the one where the mass is
// reached are taken at once, and only the epochs of that band are ordered,
// as far as the level.
double level_from_bands(const SummaryEpochs& e, const double* value, double total, double mass, SummaryWorkspace& work)
{
    double need = mass * total;
    std::size_t band = 0;
    for (; band + 1 < LEVEL_BINS; ++band) {
        const double in_band = joined(work.band_mass[band].data());
        if (!(in_band < need)) break;
        need -= in_band;
    }
    work.idx.clear();
    const auto wanted = static_cast<std::uint8_t>(band);
    for (std::size_t k = wide::dating_loops_available() ? wide::collect_band(e.n, wanted, work) : 0; k < e.n; ++k) {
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
        need -= work.mass[i];
        if (need <= 0.0) break;
    }
    return level;
}

// The epoch at half the area: linear within the step where the cumulative
// area passes one half.
double median_of(const SummaryEpochs& e, double total, const SummaryWorkspace& work)
{
    const double half = 0.5 * total;
    double below = 0.0;
    for (std::size_t i = 0; i + 1 < e.n; ++i) {
        const double piece = work.piece[i];
        if (below + piece >= half && piece > 0.0) return e.t[i] + (e.t[i + 1] - e.t[i]) * (half - below) / piece;
        below += piece;
    }
    return e.t[e.n - 1];
}

}  // namespace

std::size_t first_peak(const double* value, std::size_t n, double peak)
{
    return std::min(next_change(value, 0, n, peak, true), n - 1);
}

void runs_at_level(const SummaryEpochs& e, const double* value, double level, std::vector<Interval>& out)
{
    out.clear();
    for (std::size_t start = next_change(value, 0, e.n, level, true); start < e.n;
         start = next_change(value, start, e.n, level, true)) {
        const std::size_t end = next_change(value, start, e.n, level, false);
        out.push_back({e.t[start], e.t[end - 1], start == 0, end == e.n});
        start = end;
    }
}

double hpd_level(const SummaryEpochs& e, const double* value, double peak, double mass, SummaryWorkspace& work)
{
    double mass_lanes[4], piece_lanes[4];
    bands_and_pieces(e, value, key_of(peak), work, mass_lanes, piece_lanes);
    return level_from_bands(e, value, joined(mass_lanes), mass, work);
}

void summarise_density_values(const SummaryEpochs& e, const double* value, double peak, double level,
                              SummaryWorkspace& work, Density& out)
{
    double mass_lanes[4], piece_lanes[4];
    bands_and_pieces(e, value, key_of(peak), work, mass_lanes, piece_lanes);
    runs_at_level(e, value, level_from_bands(e, value, joined(mass_lanes), level, work), out.hpd);
    out.mode = e.t[first_peak(value, e.n, peak)];
    out.median = median_of(e, joined(piece_lanes), work);
}

}  // namespace arven
