/*
 * Turns a fit's p-value and an alpha95 into words for a reader. Each warning returns an empty
 * string when nothing is wrong. The headline reuses incompatible_fit and p_value_text, so its test
 * and its wording match theirs.
 */
#include "request/plausibility.hpp"

#include <cstdio>

#include "decimal/fixed_text.hpp"

namespace arven {

std::string p_value_text(double p)
{
    if (p >= 0.001) return "p = " + fixed(p, 3);
    // Written negated so that NaN and zero also take the floor text; 1e-15 itself prints as "p =
    // 1.0e-15".
    if (!(p >= 1e-15)) return "p < 1e-15";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "p = %.1e", p);
    return buffer;
}

std::string a95_warning(double a95)
{
    // NaN fails the comparison and so gives no warning; exactly 20 degrees gives none either.
    if (!(a95 > PLAUSIBLE_A95_LIMIT)) return {};
    char text[240];
    std::snprintf(text, sizeof text,
                  "An alpha95 of %g degrees is above the %g degrees of a usable archaeomagnetic direction: check the "
                  "value; a direction this uncertain dates hardly at all",
                  a95, PLAUSIBLE_A95_LIMIT);
    return text;
}

bool incompatible_fit(double p_value)
{
    return p_value < INCOMPATIBLE_FIT_P_VALUE;
}

std::string incompatible_fit_headline(double min_chi2, double p_value)
{
    if (!incompatible_fit(p_value)) return {};
    char text[320];
    std::snprintf(text, sizeof text,
                  "No epoch fits the measurement: even at the best epoch it differs from the model by a chi-square "
                  "of %.2f (%s, below %g). Check the measurement, the site and the model; the intervals below "
                  "mark the epochs that misfit least, not a date.",
                  min_chi2, p_value_text(p_value).c_str(), INCOMPATIBLE_FIT_P_VALUE);
    return text;
}

}  // namespace arven
