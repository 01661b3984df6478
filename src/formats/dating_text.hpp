// The text of a dating for people and for tables: epochs, intervals, the
// probability level, the fit warnings, the summary and the density table.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "fieldwork/dating.hpp"
#include "formats/provenance.hpp"
#include "request/plausibility.hpp"
#include "request/years.hpp"

namespace arven {

// Years: machine-readable columns hold signed astronomical years (year 0 is
// 1 BC, -1 is 2 BC); text for people writes a year y >= 1 as "y AD" and a
// year y < 1 as "(1 - y) BC", so that 0 reads "1 BC" and -636 "637 BC".
inline constexpr char YEARS_CONVENTION[] =
    "years: columns hold signed astronomical years (0 = 1 BC, -1 = 2 BC); text writes years before 1 AD as BC "
    "(BC year = 1 - astronomical year)";

// An epoch as a signed astronomical year with `decimals` decimals, for
// machine-readable columns.
std::string epoch_text(double epoch, int decimals);

// An interval's end as a signed astronomical year: with `decimals`
// decimals, or one more where the end is half a step off the epochs' grid.
std::string interval_end_text(double year, int decimals);

// A year for people: "1230 AD", "637 BC" (astronomical -636), with
// `decimals` decimals.
std::string year_text(double year, int decimals);

// A probability as a percentage with one decimal: 0.28 -> "28.0 %".
std::string mass_text(double mass);

// "1150 - 1230 AD (28.0 %), 1580 - 1610 AD (67.1 %)": each interval with the
// probability it holds; years before 1 AD as BC, the first end's era
// written only when it differs from the last's ("637 - 271 BC", "50 BC - 120
// AD"); an end cut by the range is marked, as in "1200 (range start) - 1333
// AD (40.2 %)" or "1850 - 1900 AD (range end) (12.0 %)".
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
