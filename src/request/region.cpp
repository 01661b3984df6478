/*
 * Words a site and where it lies relative to the regional model, and checks a map request before
 * building its node lattice. in_model_region drives both region warnings. map_lattice checks the
 * longitudes, the latitudes and the spacing in that order. It then requires the spacing to divide
 * both extents, caps the node count and fills the two axes.
 */
#include "request/region.hpp"

#include <cmath>
#include <cstdio>
#include <string>

#include "decimal/fixed_text.hpp"
#include "request/error.hpp"

namespace arven {
namespace {

// These are the spacing bounds and the node cap that map_lattice enforces; its messages repeat the
// same numbers in text.
constexpr double MIN_SPACING = 0.1;  // degrees; finer grids add nothing a picture can show
constexpr double MAX_SPACING = 5.0;
constexpr long MAX_NODES = 1000000;

// The number of steps of `spacing` over `extent`, or -1 when they do not fit
// a whole number of times.
long steps_over(double extent, double spacing)
{
    const double n = extent / spacing;
    const double whole = std::round(n);
    // The tolerance scales with the step count: an extent of 25 over 0.5 gives 50, while over 0.3
    // it gives 83.33… and so -1.
    return std::fabs(n - whole) <= 1e-9 * whole ? static_cast<long>(whole) : -1;
}

// An extent as a person writes it: 25, 45, 12.5.
std::string degrees(double x)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", x);
    return text;
}

}  // namespace

std::string site_text(double latitude, double longitude, int decimals)
{
    return "latitude " + fixed(latitude, decimals) + ", longitude " + fixed(longitude, decimals);
}

bool in_model_region(double latitude, double longitude)
{
    // The bounds are inclusive, so a site on the grid's edge counts as inside; NaN counts as
    // outside.
    return latitude >= MAP_SOUTH && latitude <= MAP_NORTH && longitude >= MAP_WEST && longitude <= MAP_EAST;
}

std::string region_warning(double latitude, double longitude)
{
    if (in_model_region(latitude, longitude)) return {};
    return "the site (" + site_text(latitude, longitude) +
           ") lies outside the region the model is meant for (latitude 35 to 60, longitude -15 to 30 degrees "
           "east)";
}

std::string region_warning_form(double latitude, double longitude)
{
    if (in_model_region(latitude, longitude)) return {};
    return "The site lies outside the region the model is meant for (latitude 35 to 60 N, longitude 15 W to 30 E): "
           "the dating there is less reliable";
}

std::string outside_cap_form()
{
    return "The site lies outside the area the regional model covers (within " + degrees(model::CAP_HALF_ANGLE) +
           " degrees of " + degrees(model::CAP_POLE_LATITUDE) + " N, " + degrees(model::CAP_POLE_LONGITUDE) +
           " E): choose a site nearer the middle of Europe, or a global model";
}

void check_map_epoch(double epoch, double first, double last)
{
    // Negated so that a NaN epoch is refused too.
    if (!(epoch >= first && epoch <= last)) {
        throw Error("the epoch must lie in [" + fixed(first, 0) + ", " + fixed(last, 0) + "] years AD, got " +
                    fixed(epoch, 2));
    }
}

MapLattice map_lattice(const Region& region, double spacing)
{
    // Every test is negated, so a NaN bound fails it.
    if (!(region.west < region.east && region.west >= -360.0 && region.east <= 360.0 &&
          region.east - region.west <= 360.0)) {
        throw Error("the map's longitudes must satisfy west < east, within [-360, 360] and at most 360 apart, got " +
                    fixed(region.west, 4) + " to " + fixed(region.east, 4));
    }
    if (!(region.south < region.north && region.south >= -90.0 && region.north <= 90.0)) {
        throw Error("the map's latitudes must satisfy -90 <= south < north <= 90, got " + fixed(region.south, 4) +
                    " to " + fixed(region.north, 4));
    }
    if (!(spacing >= MIN_SPACING && spacing <= MAX_SPACING)) {
        throw Error("the node spacing must lie in [0.1, 5] degrees, got " + fixed(spacing, 4));
    }
    const long rows = steps_over(region.north - region.south, spacing);
    const long columns = steps_over(region.east - region.west, spacing);
    if (rows < 0 || columns < 0) {
        throw Error("the node spacing must divide the map's " + degrees(region.north - region.south) +
                    " degrees of latitude and " + degrees(region.east - region.west) + " of longitude, got " +
                    fixed(spacing, 4));
    }
    // The nodes include both edges. The model region (25 by 45 degrees) at spacing 0.1 has 251 ×
    // 451 = 113,201 nodes; at spacing 5 it has 6 × 10 = 60.
    if ((rows + 1) * (columns + 1) > MAX_NODES) {
        throw Error("the map would have " + std::to_string((rows + 1) * (columns + 1)) +
                    " nodes; at most 1000000 (choose a wider spacing or a smaller region)");
    }
    MapLattice lattice;
    // Each node is computed from its index rather than by repeated addition, so rounding does not
    // build up along the axis.
    for (long i = 0; i <= rows; ++i) lattice.lats.push_back(region.south + static_cast<double>(i) * spacing);
    for (long j = 0; j <= columns; ++j) lattice.lons.push_back(region.west + static_cast<double>(j) * spacing);
    return lattice;
}

}  // namespace arven
