// Archaeomagnetic dating of a measured direction against the model's curve at
// the site: probability densities over the epochs, their highest-density
// intervals, mode and median, and how well the best epoch fits.
//
// For each epoch t the model gives D(t), I(t) and their 95 % errors, taken as
// 1.96 sigma.  The measurement's sigma_I = A95 / 2.448 and sigma_D = A95 /
// (2.448 cos I).  With the combined variance of a component
//   v(t) = sigma_measured^2 + sigma_model(t)^2
// and its difference delta(t) (the declination's wrapped into (-180, 180]),
// the component's likelihood is the normal density
//   p(t) ~ exp(-delta(t)^2 / (2 v(t))) / sqrt(v(t)),
// the combined density is p_D(t) p_I(t), and each density is normalised to
// unit area over the epoch range (trapezoidal rule; unit: per year), which is
// a uniform prior over the range.  No epoch is ever rejected: a measurement
// far from the model still gets its densities and intervals, and the minimum
// chi-square with its p-value says how far it is.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "fieldwork/density_summary.hpp"
#include "fieldwork/regional_model.hpp"
#include "request/measurement.hpp"

namespace arven {

inline constexpr double POOR_FIT_P_VALUE = 0.05;  // below it, the summary warns of a poor fit

// A closed interval of epochs, signed astronomical years (year 0 = 1 BC),
// and the probability it holds.  A run of epochs is the interval from its
// first to its last epoch; a run of a single epoch stands for the step
// around it (half the step to each neighbouring epoch), so that no interval
// has zero width.  An end that is the first or the last epoch of the range
// is cut by the range: the density may go on beyond it.
struct Interval {
    double from = 0.0;
    double to = 0.0;
    bool cut_at_start = false;  // `from` is the range's first epoch
    bool cut_at_end = false;    // `to` is the range's last epoch
    double mass = 0.0;          // fraction of the density's area over the interval's epochs, in [0, 1]
};

// What a density over the epochs says, without its values.
struct DensitySummary {
    std::vector<Interval> hpd;  // the highest-density intervals holding the level, in time order
    double mode = 0.0;          // epoch of the highest density, years AD
    double median = 0.0;        // epoch splitting the area in halves, years AD
    double min_chi2 = 0.0;      // smallest normalised squared difference over the epochs
    double p_value = 1.0;       // P(chi-square >= min_chi2), 1 degree of freedom per component, 2 combined
};

// One density over the epochs with its summaries.
struct Density : DensitySummary {
    std::vector<double> value;  // per year, unit area over the range
};

struct DatingResult {
    std::vector<double> epochs;  // years AD
    double level = DEFAULT_LEVEL;
    int epoch_decimals = 0;  // decimals the epochs need (the precision of the step)
    Density dec;
    Density inc;
    Density combined;
};

// A dating's summaries without its densities: what a table row or a
// summary reports.
struct DatingSummary {
    double level = DEFAULT_LEVEL;
    int epoch_decimals = 0;
    DensitySummary dec;
    DensitySummary inc;
    DensitySummary combined;
};

// The summaries of `result`.
DatingSummary summary_of(const DatingResult& result);

// Dates `m` against the model curve `curve` at the site (at least two
// distinct epochs, ascending, equally spaced), with intervals holding the
// probability `level` in (0, 1).  Throws arven::Error for fewer than two
// epochs or a level outside (0, 1).
DatingResult date_measurement(const std::vector<Direction>& curve, const Measurement& m, double level = DEFAULT_LEVEL);

// The epochs of a dating with what every measurement dated over them shares:
// their trapezoidal weights and the decimals they print with.
struct DatingEpochs {
    std::vector<double> epochs;      // years AD, ascending, equally spaced
    std::vector<double> weights;     // the integral of f is sum weights[i] f(epochs[i])
    std::vector<double> half_steps;  // 0.5 (epochs[i + 1] - epochs[i]), and 0 for the last epoch
    bool unit_weights = false;       // every weight but the first and the last is exactly 1
    int decimals = 0;
};

// Throws arven::Error for fewer than two distinct epochs.
DatingEpochs dating_epochs(const std::vector<double>& epochs);

// Storage reused from one dating to the next.
struct DatingWorkspace {
    SummaryWorkspace summary;  // the densities' summaries, one after another
    // The densities eight epochs at a time where the processor can (false:
    // four at a time, the same bits; for the tests that compare the two).
    // summary.wide_loops false takes them one at a time either way.
    bool eight_wide_loops = true;
};

// Dates `m` against the model curve `curve` at the site in the form for
// dating (dec, inc and their variances) over `epochs` (the curve's epochs)
// into `result`, reusing its storage and `work`: the same result as
// date_measurement, without allocating once the storage has grown.  Throws
// arven::Error for a level outside (0, 1).
void date_curve(const DatingEpochs& epochs, const SiteCurve& curve, const Measurement& m, double level,
                DatingWorkspace& work, DatingResult& result);

// Dates `m` at `site` over the epochs of `table` (at least two distinct)
// against the site's curve in the form for dating, as a batch dates each of
// its samples.  Throws arven::Error as date_measurement does.
DatingResult date_at_site(const Site& site, const PlacedEpochs& table, const Measurement& m,
                          double level = DEFAULT_LEVEL);

// The smallest set of epochs holding the fraction `mass` of the density's
// area (trapezoidal weights; the density need not be normalised), as runs of
// consecutive epochs, each with the fraction of the area it holds.
std::vector<Interval> hpd_intervals(const std::vector<double>& epochs, const std::vector<double>& density, double mass);

// P(chi-square with `dof` degrees of freedom, 1 to 3, >= x).
double chi_square_tail(double x, int dof);

// Sets the density's highest-density intervals holding `level`, its mode and
// its median from its values over `epochs` (ascending, at least two).
void summarise_density(const std::vector<double>& epochs, double level, Density& density);

// The number of decimals (0 to 6) that print every epoch from + i step exactly.
int epoch_decimals(double from, double step);

}  // namespace arven
