// MagIC sites tables as the MagIC database's reader takes them: the first
// line "tab", TAB, "sites"; the second the tab-separated column names; then
// one tab-separated row per record; no comment lines anywhere.  What a row
// was computed from goes into its `description`.  Longitudes and
// declinations are written in [0, 360) degrees.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "fieldwork/dating.hpp"
#include "fieldwork/regional_model.hpp"
#include "formats/provenance.hpp"

namespace arven {

// A row as (column name, value) pairs; the first pair of a name counts.
using MagicValues = std::vector<std::pair<std::string, std::string>>;

// A sites table being built.
class MagicSites {
public:
    explicit MagicSites(std::vector<std::string> columns);

    // Adds a row: each column takes the value of its first pair in `values`,
    // or stays empty.  Tabs and line ends inside values become blanks.
    void add_row(const MagicValues& values);

    // The whole table, lines ending in "\n".
    std::string text() const;

    // The table's first two lines, and the rows added since the last call to
    // take_rows() (which then forgets them): a table written while it grows.
    std::string header() const;
    std::string take_rows();

private:
    std::vector<std::string> columns_;
    std::string rows_;
};

// `standard` followed by the names of `extra` not already among the columns
// (case-insensitively), in their order.
std::vector<std::string> magic_columns(std::vector<std::string> standard, const std::vector<std::string>& extra);

// True for the columns describing a site that the tool cannot know (location,
// citations, geologic_classes, geologic_types, lithologies): written as "Not
// Specified" unless the input gave them.
bool site_description_column(const std::string& name);

// x (degrees) with `decimals` decimals, wrapped into [0, 360) after rounding.
std::string degrees_0_360(double x, int decimals);

// The model's curve at a site as a sites table: one row per epoch with the
// age, the direction and dir_alpha95 = 2.448 times the inclination's
// one-sigma error; the 95 % errors and the provenance in `description`.
std::string curve_magic(const Provenance& provenance, const Site& site, const std::vector<Direction>& curve);

// The columns of a dating written as a sites table.
std::vector<std::string> dating_magic_columns();

// The interval of `hpd` (at least one) that holds `mode`.
const Interval& interval_holding(const std::vector<Interval>& hpd, double mode);

// The highest-density interval of `density` (at least one) that holds its
// mode.
const Interval& interval_of_mode(const DensitySummary& density);

// The value of `age_unit` in the tool's tables: signed astronomical years.
inline constexpr char MAGIC_AGE_UNIT[] = "Years Cal AD (+/-)";

// A dating as a row of a sites table: the site and measured direction; age =
// the mode of the combined density, age_low and age_high = the ends of the
// highest-density interval holding the mode (not the span of all the
// intervals, which may include epochs the dating excludes), all signed
// astronomical years with age_unit "Years Cal AD (+/-)"; method code
// GM-PMAG-ARCH; every interval with its probability, the median, the fit and
// the provenance in `description`.  `site` is the site's name; lat, lon in
// degrees.
MagicValues dating_magic_values(const Provenance& provenance, const std::string& site, double lat, double lon,
                                const Measurement& m, const DatingSummary& result);

}  // namespace arven
