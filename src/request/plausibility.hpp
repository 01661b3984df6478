// What a form warns of although the tool dates it: a measurement too
// uncertain to be a usable archaeomagnetic direction, and a measurement that
// no epoch of the model fits.
#pragma once

#include <string>

namespace arven {

// Above this alpha95 (degrees) a direction is rarely a usable archaeomagnetic
// measurement: well-sampled structures give a few degrees.
inline constexpr double PLAUSIBLE_A95_LIMIT = 20.0;

// Below this p-value of the best epoch's minimum chi-square the measurement
// is incompatible with the model at every epoch: the intervals then mark the
// epochs that misfit least, not a date.
inline constexpr double INCOMPATIBLE_FIT_P_VALUE = 0.001;

// A p-value for a reader: "p = 0.054", "p = 2.3e-05", or "p < 1e-15" when
// it is smaller than 1e-15 (or underflows).
std::string p_value_text(double p);

// Empty for an alpha95 (degrees) up to PLAUSIBLE_A95_LIMIT (and for one that
// is no number); else the warning a form shows beside the field.
std::string a95_warning(double a95);

// True when the best epoch's p-value is below INCOMPATIBLE_FIT_P_VALUE.
bool incompatible_fit(double p_value);

// The headline of a dating whose best epoch fits with `p_value` below
// INCOMPATIBLE_FIT_P_VALUE (minimum chi-square `min_chi2`): that no epoch
// fits the measurement and why.  Empty for a compatible fit.
std::string incompatible_fit_headline(double min_chi2, double p_value);

}  // namespace arven
