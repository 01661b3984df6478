// MagIC sites tables: the table text, the curve and the dating rows.
#include "formats/magic.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>

#include "request/names.hpp"
#include "decimal/fixed_text.hpp"
#include "formats/dating_text.hpp"

namespace arven {
namespace {

// Dividing a 95 % error by this gives one sigma; it is used only for dir_alpha95 in curve_magic.
constexpr double SIGMA_95 = model::SIGMA_PER_95;                    // a 95 % error is 1.96 standard deviations
constexpr double ALPHA95_PER_SIGMA_INC = model::ALPHA95_PER_SIGMA;  // a95 = 2.448 sigma of the inclination
constexpr char NOT_SPECIFIED[] = "Not Specified";  // the data model's word for what the tool cannot know
// Written in the age_unit column of both the curve rows and the dating rows; it holds the same
// text as MAGIC_AGE_UNIT in the header.
constexpr char AGE_UNIT[] = "Years Cal AD (+/-)";
constexpr char ARCHAEOMAGNETIC_DATING[] = "GM-PMAG-ARCH";  // age determination by archaeomagnetism

// Keeps the length and every other character, so a value can neither split into extra columns nor
// start a new table line.
std::string clean(const std::string& text)
{
    std::string out = text;
    for (char& c : out) {
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    return out;
}

// add_unknowns fills these five columns with NOT_SPECIFIED, and site_description_column compares
// lower-cased names against them, so the entries must stay lower case.
const char* const SITE_DESCRIPTION_COLUMNS[] = {"location", "citations", "geologic_classes", "geologic_types",
                                                "lithologies"};

// The values every row shares: what the tool cannot know about a site.
void add_unknowns(MagicValues& v)
{
    // These pairs are appended after the caller's own pairs, and add_row takes the first pair of a
    // name, so a value the caller already gave under one of these columns wins.
    for (const char* name : SITE_DESCRIPTION_COLUMNS) v.emplace_back(name, NOT_SPECIFIED);
    v.emplace_back("software_packages", "arven " + version());
}

// The provenance as one sentence for `description`.
std::string provenance_text(const Provenance& provenance)
{
    // Reads like "coefficient file F (sha256 H); command: C", with the demonstration label between
    // the two parts only for the bundled fit.
    std::string s =
        "coefficient file " + provenance.coefficient_file + " (sha256 " + provenance.coefficient_sha256 + ")";
    if (provenance.demonstration) s += std::string("; ") + DEMONSTRATION_LABEL;
    return s + "; command: " + provenance.command;
}

}  // namespace

MagicSites::MagicSites(std::vector<std::string> columns) : columns_(std::move(columns)) {}

// Walks the table's columns, not the pairs: a pair whose name is no column is dropped, and names
// must match exactly, case included. Each lookup is a linear search, so a row costs about columns
// times pairs comparisons.
void MagicSites::add_row(const MagicValues& values)
{
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        // Tabs go only between fields, so n columns always give n - 1 tabs, even when every value
        // is missing.
        if (c > 0) rows_ += '\t';
        const auto found =
            std::find_if(values.begin(), values.end(), [&](const auto& pair) { return pair.first == columns_[c]; });
        if (found != values.end()) rows_ += clean(found->second);
    }
    rows_ += '\n';
}

// rows_ holds only the rows not yet taken, so after a call to take_rows this text lacks the rows
// that were taken.
std::string MagicSites::text() const
{
    return header() + rows_;
}

std::string MagicSites::header() const
{
    // The table-type line; the line of column names follows.
    std::string s = "tab\tsites\n";
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        if (c > 0) s += '\t';
        s += clean(columns_[c]);
    }
    return s + "\n";
}

std::string MagicSites::take_rows()
{
    std::string rows;
    // Swapping leaves rows_ empty, so each row is returned by exactly one take_rows call.
    rows.swap(rows_);
    return rows;
}

std::vector<std::string> magic_columns(std::vector<std::string> standard, const std::vector<std::string>& extra)
{
    // Each accepted name joins `standard` before the next one is checked, so duplicates within
    // `extra` are dropped too. For example, with "Site" already a standard column, "site" in
    // `extra` is skipped. The cost grows with the product of the two counts.
    for (const std::string& name : extra) {
        const bool taken = std::any_of(standard.begin(), standard.end(),
                                       [&](const std::string& c) { return lower_case(c) == lower_case(name); });
        if (!taken && !name.empty()) standard.push_back(name);
    }
    return standard;
}

bool site_description_column(const std::string& name)
{
    // The name is lower-cased before the lookup, so "Location" also gives true.
    return std::find(std::begin(SITE_DESCRIPTION_COLUMNS), std::end(SITE_DESCRIPTION_COLUMNS), lower_case(name)) !=
           std::end(SITE_DESCRIPTION_COLUMNS);
}

std::string degrees_0_360(double x, int decimals)
{
    const double unit = std::pow(10.0, decimals);
    // Rounding comes before wrapping. For example, 359.996 with 2 decimals becomes 360.00 and then
    // wraps to 0; wrapping first would print 360.00.
    double r = std::round(x * unit) / unit;
    r = std::fmod(r, 360.0);
    // For example, -10.123 with 2 decimals rounds to -10.12, and adding 360 gives 349.88.
    if (r < 0.0) r += 360.0;
    // Any r that would print as 360 at this many decimals, such as 360 minus a tiny floating-point
    // remainder from the wrap, is written as 0.
    if (r >= 360.0 - 0.5 / unit) r = 0.0;
    return fixed(r, decimals);
}

std::string curve_magic(const Provenance& provenance, const Site& site, const std::vector<Direction>& curve)
{
    MagicSites table({"site", "location", "lat", "lon", "age", "age_unit", "dir_dec", "dir_inc", "dir_alpha95",
                      "method_codes", "citations", "geologic_classes", "geologic_types", "lithologies",
                      "software_packages", "description"});
    // One site name is shared by every row. It is built from the longitude as given, not wrapped
    // into [0, 360) as in the lon column.
    const std::string name = "model_" + fixed(site.latitude, 4) + "_" + fixed(site.longitude, 4);
    // Reads curve[0], so the curve needs at least one direction. With two or more, the step
    // between the first two epochs sets the age decimals; with one, a step of 1 is used.
    const int decimals = curve.size() > 1 ? epoch_decimals(curve[0].epoch, curve[1].epoch - curve[0].epoch)
                                          : epoch_decimals(curve[0].epoch, 1.0);
    for (const Direction& d : curve) {
        // dir_alpha95 turns the inclination's 95 % error into one sigma and scales it. For
        // example, with the commented constants 1.96 and 2.448, einc = 1.96 gives 2.448 * 1.96 /
        // 1.96 = 2.45. location and the four other description columns get no pair here;
        // add_unknowns supplies them.
        MagicValues v = {{"site", name},
                         {"lat", fixed(site.latitude, 4)},
                         {"lon", degrees_0_360(site.longitude, 4)},
                         {"age", fixed(d.epoch, decimals)},
                         {"age_unit", AGE_UNIT},
                         {"dir_dec", degrees_0_360(d.dec, 2)},
                         {"dir_inc", fixed(d.inc, 2)},
                         {"dir_alpha95", fixed(ALPHA95_PER_SIGMA_INC * d.einc / SIGMA_95, 2)},
                         {"method_codes", NOT_SPECIFIED},
                         {"description", "model curve of arven " + version() + ", regional model ARVEN.MA.3; " +
                                             "95 % errors: declination " + fixed(d.edec, 2) + ", inclination " +
                                             fixed(d.einc, 2) + " degrees; dir_alpha95 = 2.448 sigma of the " +
                                             "inclination; " + provenance_text(provenance)}};
        add_unknowns(v);
        table.add_row(v);
    }
    // Header and all rows at once; take_rows is not used here.
    return table.text();
}

std::vector<std::string> dating_magic_columns()
{
    // Holds every name that dating_magic_values and add_unknowns fill, so add_row drops none of
    // their pairs.
    return {"site",
            "location",
            "lat",
            "lon",
            "dir_dec",
            "dir_inc",
            "dir_alpha95",
            "age",
            "age_low",
            "age_high",
            "age_unit",
            "method_codes",
            "citations",
            "geologic_classes",
            "geologic_types",
            "lithologies",
            "software_packages",
            "description"};
}

const Interval& interval_holding(const std::vector<Interval>& hpd, double mode)
{
    // Both ends count as inside, and the first match wins. For example, with [100, 200] and [200,
    // 300], a mode of 200 gives the first interval.
    const auto holds =
        std::find_if(hpd.begin(), hpd.end(), [&](const Interval& iv) { return iv.from <= mode && mode <= iv.to; });
    if (holds != hpd.end()) return *holds;
    // The mode lies in an interval by construction; should rounding leave it
    // out, the interval nearest to it.
    return *std::min_element(hpd.begin(), hpd.end(), [&](const Interval& a, const Interval& b) {
        // Positive for an interval wholly on one side of the mode. For example, [10, 20] with mode
        // 25 gives max(-15, 5) = 5. On a tie, min_element keeps the earlier interval.
        const auto distance = [&](const Interval& iv) { return std::max(iv.from - mode, mode - iv.to); };
        return distance(a) < distance(b);
    });
}

const Interval& interval_of_mode(const DensitySummary& density)
{
    return interval_holding(density.hpd, density.mode);
}

MagicValues dating_magic_values(const Provenance& provenance, const std::string& site, double lat, double lon,
                                const Measurement& m, const DatingSummary& result)
{
    // Every year in this row and its description uses the summary's decimals, not the curve step
    // used in curve_magic.
    const int d = result.epoch_decimals;
    const DensitySummary& c = result.combined;
    // age_low and age_high come from this single interval, not from the span of all of c.hpd.
    const Interval& holding = interval_of_mode(c);
    std::string description =
        "archaeomagnetic dating by arven " + version() + ", regional model ARVEN.MA.3; age = mode of the combined " +
        "density, age_low and age_high = the highest-density interval holding it; " + level_text(result.level) +
        " % highest-density intervals of the combined density (probability of each): " + intervals_text(c.hpd, d) +
        "; mode " + year_text(c.mode, d) + ", median " + year_text(c.median, d) + "; minimum chi-square " +
        fixed(c.min_chi2, 2) + " (" + p_value_text(c.p_value) + ", 2 degrees of freedom); " + YEARS_CONVENTION;
    // Warnings are appended in the order fit_warnings returns them, before the provenance.
    for (const std::string& w : fit_warnings(result)) description += "; warning: " + w;
    MagicValues v = {{"site", site},
                     {"lat", fixed(lat, 4)},
                     {"lon", degrees_0_360(lon, 4)},
                     {"dir_dec", degrees_0_360(m.dec, 2)},
                     {"dir_inc", fixed(m.inc, 2)},
                     {"dir_alpha95", fixed(m.a95, 2)},
                     {"age", epoch_text(c.mode, d)},
                     {"age_low", interval_end_text(holding.from, d)},
                     {"age_high", interval_end_text(holding.to, d)},
                     {"age_unit", AGE_UNIT},
                     {"method_codes", ARCHAEOMAGNETIC_DATING},
                     {"description", description + "; " + provenance_text(provenance)}};
    // Supplies location, citations, the geologic and lithology columns and software_packages, none
    // of which v holds yet.
    add_unknowns(v);
    return v;
}

}  // namespace arven
