// The text of a dating.
#include "formats/dating_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <tuple>

#include "decimal/fixed_text.hpp"
#include "request/region.hpp"

namespace arven {

std::string epoch_text(double epoch, int decimals)
{
    // A bare number with no era, as used in the density table's epoch column.
    return fixed(epoch, decimals);
}

namespace {

// The words around an interval's two epochs, and between intervals.
constexpr std::string_view INTERVAL_SEPARATOR = ", ";
// Each of these words is counted in intervals_room; adding or lengthening one there without
// updating that sum would overrun the buffer.
constexpr std::string_view CUT_AT_START = " (range start)";
constexpr std::string_view INTERVAL_DASH = " - ";
constexpr std::string_view ERA_AD = " AD";
constexpr std::string_view ERA_BC = " BC";
constexpr std::string_view MASS_OPEN = " (";
constexpr std::string_view MASS_CLOSE = " %)";
constexpr std::string_view CUT_AT_END = " (range end)";

// Copies the bytes with no terminator and returns the position just past them, so writes can be
// chained.
char* write_words(char* out, std::string_view words)
{
    std::memcpy(out, words.data(), words.size());
    return out + words.size();
}

// The decimals an interval's end needs: those of the epochs, or one more for
// the end of a single epoch's interval, half a step from the epoch.
int end_decimals(double year, int decimals)
{
    static constexpr double POWERS[] = {1.0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
    // The powers table covers up to 1e7, so decimals outside 0 to 6 are returned unchanged.
    if (decimals < 0 || decimals >= 7) return decimals;
    const double scaled = year * POWERS[decimals];
    // A value that is whole at `decimals` keeps them; otherwise one more is added. For example,
    // with 0 decimals 1250 stays "1250", while 1250.5 (scaled 1250.5, off by 0.5) gets one
    // decimal.
    return std::fabs(scaled - std::round(scaled)) <= 1e-6 * std::max(1.0, std::fabs(scaled)) ? decimals : decimals + 1;
}

// A year without its era, `decimals` decimals: the astronomical year for AD,
// 1 - year for BC.
char* write_year_number(char* out, double year, int decimals)
{
    // When before_christ holds, -99 is written as 1 - (-99) = 100, to be followed by " BC".
    return write_fixed(out, before_christ(year) ? 1.0 - year : year, decimals);
}

}  // namespace

std::string interval_end_text(double year, int decimals)
{
    return fixed(year, end_decimals(year, decimals));
}

std::string year_text(double year, int decimals)
{
    // Room for the number plus the three-character era word.
    char buffer[FIXED_ROOM + 4];
    char* end = write_year_number(buffer, year, decimals);
    end = write_words(end, before_christ(year) ? ERA_BC : ERA_AD);
    return std::string(buffer, end);
}

std::string mass_text(double mass)
{
    return fixed(100.0 * mass, 1) + " %";
}

std::size_t intervals_room(std::size_t count)
{
    // An upper bound per interval: three numbers (two ends and the mass), every word that may
    // appear, and two era words. ERA_BC is as long as ERA_AD.
    return count * (3 * FIXED_ROOM + INTERVAL_SEPARATOR.size() + CUT_AT_START.size() + INTERVAL_DASH.size() +
                    2 * ERA_AD.size() + MASS_OPEN.size() + MASS_CLOSE.size() + CUT_AT_END.size());
}

char* write_intervals(char* out, const std::vector<Interval>& intervals, int decimals)
{
    for (std::size_t k = 0; k < intervals.size(); ++k) {
        const Interval& iv = intervals[k];
        if (k > 0) out = write_words(out, INTERVAL_SEPARATOR);
        const bool bc_from = before_christ(iv.from), bc_to = before_christ(iv.to);
        // For example, -150 to 50 is written "151 BC - 50 AD", while -200 to -100 is written "201
        // - 101 BC".
        out = write_year_number(out, iv.from, end_decimals(iv.from, decimals));
        // The era of the first end is written only when it differs from the last's.
        if (bc_from != bc_to) out = write_words(out, bc_from ? ERA_BC : ERA_AD);
        if (iv.cut_at_start) out = write_words(out, CUT_AT_START);
        out = write_words(out, INTERVAL_DASH);
        out = write_year_number(out, iv.to, end_decimals(iv.to, decimals));
        out = write_words(out, bc_to ? ERA_BC : ERA_AD);
        if (iv.cut_at_end) out = write_words(out, CUT_AT_END);
        out = write_words(out, MASS_OPEN);
        // The probability mass as a percentage with one decimal: 0.953 is written "95.3".
        out = write_fixed(out, 100.0 * iv.mass, 1);
        out = write_words(out, MASS_CLOSE);
    }
    return out;
}

std::string intervals_text(const std::vector<Interval>& intervals, int decimals)
{
    // Sized to the upper bound and filled with zeros, then shrunk to the length actually written.
    std::string text(intervals_room(intervals.size()), '\0');
    text.resize(static_cast<std::size_t>(write_intervals(text.data(), intervals, decimals) - text.data()));
    return text;
}

std::string level_text(double level)
{
    char buffer[32];
    // Ten significant digits drop float noise: a level of 0.95 is written "95".
    std::snprintf(buffer, sizeof buffer, "%.10g", 100.0 * level);
    return buffer;
}

std::vector<std::string> fit_warnings(const DatingSummary& result)
{
    std::vector<std::string> lines;
    // Combined has 2 degrees of freedom, declination and inclination 1 each. A line is added only
    // for those with a p-value below POOR_FIT_P_VALUE.
    for (const auto& [density, what, dof] :
         {std::tuple{&result.combined, "direction", 2}, std::tuple{&result.dec, "declination", 1},
          std::tuple{&result.inc, "inclination", 1}}) {
        if (density->p_value >= POOR_FIT_P_VALUE) continue;
        lines.push_back(std::string("the measured ") + what + " is far from the model at every epoch (minimum " +
                        "chi-square " + fixed(density->min_chi2, 2) + ", " + std::to_string(dof) + " degree" +
                        (dof == 1 ? "" : "s") + " of freedom, " + p_value_text(density->p_value) + ")");
    }
    return lines;
}

std::string dating_summary(const Site& site, const Measurement& m, const DatingResult& result)
{
    const int d = result.epoch_decimals;
    std::string s;
    // The year-0 note is added only when the first epoch is BC.
    s += "site " + site_text(site.latitude, site.longitude) + "; measured dec " + fixed(m.dec, 2) + ", inc " +
         fixed(m.inc, 2) + ", a95 " + fixed(m.a95, 2) + " degrees; epochs " + year_text(result.epochs.front(), d) +
         " to " + year_text(result.epochs.back(), d) +
         (before_christ(result.epochs.front()) ? " (year 0 = 1 BC)" : "") + "\n";
    s += level_text(result.level) + " % highest-density intervals:\n";
    s += "  combined:    " + intervals_text(result.combined.hpd, d) + "\n";
    s += "  declination: " + intervals_text(result.dec.hpd, d) + "\n";
    s += "  inclination: " + intervals_text(result.inc.hpd, d) + "\n";
    s += "combined density: mode " + year_text(result.combined.mode, d) + ", median " +
         year_text(result.combined.median, d) + "\n";
    s += "minimum chi-square: combined " + fixed(result.combined.min_chi2, 2) + " (" +
         p_value_text(result.combined.p_value) + ", 2 degrees of freedom), declination " +
         fixed(result.dec.min_chi2, 2) + " (" + p_value_text(result.dec.p_value) + "), inclination " +
         fixed(result.inc.min_chi2, 2) + " (" + p_value_text(result.inc.p_value) + "), 1 degree of freedom each\n";
    for (const std::string& line : fit_warnings(summary_of(result))) s += "warning: " + line + "\n";
    return s;
}

std::string density_csv(const Provenance& provenance, const Site& site, const Measurement& m,
                        const std::vector<Direction>& curve, const DatingResult& result)
{
    std::string text;
    for (const std::string& line : provenance_header(provenance, "dating densities", &site, "#")) {
        text += line + "\n";
    }
    std::string summary = dating_summary(site, m, result);
    std::size_t start = 0;
    // Prefixes each summary line with "# " so that it reads as a comment line above the table.
    while (start < summary.size()) {
        const std::size_t end = summary.find('\n', start);
        text += "# " + summary.substr(start, end - start) + "\n";
        start = end + 1;
    }
    text += "# densities per year, each normalised to unit area over the epochs\n";
    text += "epoch,dec,inc,edec,einc,p_dec,p_inc,p\n";
    for (std::size_t k = 0; k < curve.size(); ++k) {
        const Direction& c = curve[k];
        char numbers[3 * SCIENTIFIC_ROOM];
        char* end = numbers;
        // Written in the order p_dec, p_inc, p to match the header. Each number is followed by a
        // comma.
        for (const double p : {result.dec.value[k], result.inc.value[k], result.combined.value[k]}) {
            end = write_scientific(end, p, 6);
            *end++ = ',';
        }
        // Overwrites the last comma with a terminator, so the buffer ends as a C string for the
        // concatenation.
        end[-1] = '\0';
        text += epoch_text(c.epoch, result.epoch_decimals) + "," + fixed(c.dec, 2) + "," + fixed(c.inc, 2) + "," +
                fixed(c.edec, 2) + "," + fixed(c.einc, 2) + "," + numbers + "\n";
    }
    return text;
}

}  // namespace arven
