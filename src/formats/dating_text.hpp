// The text of a dating for people and for tables: epochs, intervals, the
// probability level, the fit warnings, the summary and the density table.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "fieldwork/dating.hpp"
#include "formats/provenance.hpp"

namespace arven {

// A p-value for a reader: "p = 0.054", "p = 2.3e-05", or "p < 1e-15" when
// it is smaller than 1e-15 (or underflows).
std::string p_value_text(double p);

// An epoch, years AD, with `decimals` decimals.
std::string epoch_text(double epoch, int decimals);

// "1150 - 1230 AD, 1580 - 1610 AD"; an end cut by the range is marked, as in
// "1200 (range start) - 1333 AD" or "1850 - 1900 AD (range end)".
std::string intervals_text(const std::vector<Interval>& intervals, int decimals);

// The most characters write_intervals writes for `count` intervals.
std::size_t intervals_room(std::size_t count);

// Writes intervals_text(intervals, decimals) at `out`, which has room for
// intervals_room(intervals.size()) characters, and returns the end of what it
// wrote.
char* write_intervals(char* out, const std::vector<Interval>& intervals, int decimals);

// The probability as a percentage without trailing zeros: 0.95 -> "95".
std::string level_text(double level);

// The warning lines (without "\n") for densities whose best epoch fits with
// p < 0.05: "the measured direction is far from the model at every epoch
// (...)", and the same for the declination or the inclination alone.
std::vector<std::string> fit_warnings(const DatingSummary& summary);
inline std::vector<std::string> fit_warnings(const DatingResult& result)
{
    return fit_warnings(summary_of(result));
}

// The short human-readable summary of one dating, lines ending in "\n": the
// site and measurement, the intervals of the three densities, the combined
// density's mode and median, the minimum chi-squares with their p-values and
// the fit warnings.
std::string dating_summary(const Site& site, const Measurement& m, const DatingResult& result);

// The density table as CSV with the provenance header and the summary as
// comments: epoch, the model's dec, inc, edec, einc, then p_dec, p_inc, p.
std::string density_csv(const Provenance& provenance, const Site& site, const Measurement& m,
                        const std::vector<Direction>& curve, const DatingResult& result);

}  // namespace arven
