// Internal to the dating: the summaries of one density over the epochs (its
// highest-density intervals, mode and median) in one pass over its values,
// without sorting them and without allocating once the storage has grown.
//
// The sums it forms (the density's mass, the mass in each band of values, the
// area of the steps) are kept in four partial sums, one for each epoch index
// modulo four, each summed in epoch order and joined as (s0 + s1) + (s2 + s3);
// the four-wide and the one-at-a-time loops form them alike, so the results
// do not depend on the processor.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace arven {

struct Density;
struct Interval;

// Bands of density value below the peak: quarter octaves counted down from
// the peak's, read from the bits of the (positive) doubles, whose order is the
// order of the values.  Zero and anything 64 octaves down share the last band.
inline constexpr std::size_t LEVEL_BINS = 256;

// Storage reused from one density to the next.
struct SummaryWorkspace {
    // Four epochs at a time where the processor can (false: one at a time,
    // the same bits; for the tests that compare the two).
    bool wide_loops = true;
    std::vector<std::uint8_t> bin;  // per epoch: its band
    std::vector<double> block;      // per four steps from 4q: their area
    std::vector<std::size_t> idx;   // the epochs of the band where the level falls
    // Per band, the four partial sums of its mass (the last band's unused).
    std::array<std::array<double, 4>, LEVEL_BINS> band_mass{};
};

// The epochs with what every density over them shares.
struct SummaryEpochs {
    const double* t;          // epochs, years AD, ascending
    const double* w;          // trapezoidal weights
    const double* half_step;  // 0.5 (t[k+1] - t[k]), and 0 at the last epoch
    std::size_t n;            // at least two
};

// Sets the highest-density intervals holding `level` of the area, the mode
// and the median of the density `value` (per year, not negative, n values,
// `peak` the largest of them) into `out`.
void summarise_density_values(const SummaryEpochs& epochs, const double* value, double peak, double level,
                              SummaryWorkspace& work, Density& out);

// summarise_density_values in three steps, so that the pass over the values
// can share its loop with the one that forms them: begin_summary readies
// `work` and `pass` for the density's peak and level, the pass (the
// four-wide band pass on the leading epochs, then summary_epochs from where
// it stopped) forms the bands, masses and step areas, and finish_summary
// (once every value is final) sets `out`.
struct SummaryPass {
    double peak = 0.0;
    double level = 0.0;
    std::uint64_t peak_key = 0;
    double floor = 0.0;       // values below it need no band
    std::size_t partial = 0;  // the bands from here down may lack values below the floor
    double mass[4] = {};      // partial sums of the masses, by epoch index modulo four
    double piece[4] = {};     // partial sums of the step areas, likewise
};
void begin_summary(const SummaryEpochs& epochs, double peak, double level, SummaryWorkspace& work, SummaryPass& pass);
void summary_epochs(const SummaryEpochs& epochs, const double* value, std::size_t from, SummaryWorkspace& work,
                    SummaryPass& pass);
void finish_summary(const SummaryEpochs& epochs, const double* value, SummaryWorkspace& work, SummaryPass& pass,
                    Density& out);

// The density's level h such that the epochs with density >= h hold `mass`
// of its area (0 when rounding leaves the mass short: every epoch).
double hpd_level(const SummaryEpochs& epochs, const double* value, double peak, double mass, SummaryWorkspace& work);

// The runs of consecutive epochs with density >= level, their ends marked
// where they meet the range's; `wide` as in SummaryWorkspace.
void runs_at_level(const SummaryEpochs& epochs, const double* value, double level, bool wide,
                   std::vector<Interval>& out);

// The first index holding `peak`, the largest of the n values (the last
// index when none does).
std::size_t first_peak(const double* value, std::size_t n, double peak, bool wide);

}  // namespace arven
