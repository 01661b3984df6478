// Internal to the dating: the summaries of one density over the epochs (its
// highest-density intervals, mode and median) from one pass over its values,
// without sorting them and without allocating once the storage has grown.
//
// The pass forms the density's mass in four partial sums, one for each epoch
// index modulo four, each summed in epoch order and joined as
// (s0 + s1) + (s2 + s3), and keeps the partial sums before every eighth
// epoch, so that the mass of any stretch of epochs is a difference of two
// such sums.  It also cuts the epochs into monotone stretches (where the
// values turn from rising to falling or back).  The mass above a trial level
// is then a few searches in sorted stretches, so finding the level costs
// little more than the pass.  The four-wide and the one-at-a-time loops form
// every sum alike, so the results do not depend on the processor.
#pragma once

#include <cstddef>
#include <vector>

namespace arven {

struct Density;
struct Interval;

// Epochs [begin, end) over which the values only rise (each above the one
// before) or only fall (none above the one before), with the cuts of the
// level's search between its bounds lo and hi: the stretch's values in
// [lo, hi) are those between at_lo and at_hi.
struct MonotoneStretch {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool rising = false;
    std::size_t at_lo = 0;     // rising: the first value >= lo; falling: the first value < lo
    std::size_t at_hi = 0;     // the same for hi
    std::size_t at_trial = 0;  // the same for a trial level, or where a walk between the bounds stands
};

// Storage reused from one density to the next.
struct SummaryWorkspace {
    // Four epochs at a time where the processor can (false: one at a time,
    // the same bits; for the tests that compare the two).
    bool wide_loops = true;
    std::vector<double> before;           // per eight epochs from 8q: the four partial sums of the masses before 8q
    std::vector<std::size_t> turn;        // the epochs where a monotone stretch begins, from 0 (n kept)
    std::vector<MonotoneStretch> live;    // the stretches holding values at or above the search's lower bound
    std::vector<std::size_t> candidates;  // the epochs left between the search's bounds
    double ratio_level = -1.0;            // the level whose search's first trial, as a fraction of the peak,
    double ratio = 0.0;                   // is `ratio`
};

// The epochs with what every density over them shares.
struct SummaryEpochs {
    const double* t;            // epochs, years AD, ascending
    const double* w;            // trapezoidal weights
    const double* half_step;    // 0.5 (t[k+1] - t[k]), and 0 at the last epoch
    std::size_t n;              // at least two
    bool unit_weights = false;  // every weight but the first and the last is exactly 1 (one-year steps)
};

// Sets the highest-density intervals holding `level` of the area, the mode
// and the median of the density `value` (per year, not negative, finite,
// n values) into `out`.
void summarise_density_values(const SummaryEpochs& epochs, const double* value, double level, SummaryWorkspace& work,
                              Density& out);

// summarise_density_values of the values multiplied by `scale` (> 0), each
// value replaced by its scaled one on the way (one pass for both).
void summarise_scaled_density(const SummaryEpochs& epochs, double* value, double scale, double level,
                              SummaryWorkspace& work, Density& out);

// The density's level h such that the epochs with density >= h hold `mass`
// of its area: the highest value with that property (0 when rounding leaves
// the mass short: every epoch).
double hpd_level(const SummaryEpochs& epochs, const double* value, double mass, SummaryWorkspace& work);

// The runs of consecutive epochs with density >= level, their ends marked
// where they meet the range's, each with its mass over `total` (the
// density's area); `wide` as in SummaryWorkspace.
void runs_at_level(const SummaryEpochs& epochs, const double* value, double level, double total, bool wide,
                   std::vector<Interval>& out);

// The interval of the run of epochs [begin, end) holding `mass`: from its
// first to its last epoch, or, for a run of one epoch, the step around it
// (half the step to each neighbour within the range).
Interval run_interval(const SummaryEpochs& epochs, std::size_t begin, std::size_t end, double mass);

}  // namespace arven
