// Where a person asks for the field: a site in words, the region the regional
// model is meant for with its warning, and the lattice of a map's nodes.
#pragma once

#include <string>
#include <vector>

#include "model/model.hpp"

namespace arven {

// A rectangle of the Earth: longitudes west < east (degrees east), latitudes
// south < north (degrees north).
struct Region {
    double west = model::GRID_FIRST_LONGITUDE;
    double east = model::GRID_LAST_LONGITUDE;
    double south = model::GRID_FIRST_LATITUDE;
    double north = model::GRID_LAST_LATITUDE;
};

// The region the regional model is meant for: its grid, 35 to 60 N, 15 W to
// 30 E.
inline constexpr Region MODEL_REGION{};
inline constexpr double MAP_WEST = MODEL_REGION.west;
inline constexpr double MAP_EAST = MODEL_REGION.east;
inline constexpr double MAP_SOUTH = MODEL_REGION.south;
inline constexpr double MAP_NORTH = MODEL_REGION.north;

// A site as "latitude 48.8500, longitude -3.7000": signed degrees north and
// east, `decimals` decimals.
std::string site_text(double latitude, double longitude, int decimals = 4);

// True when the site (degrees north, east) lies inside MODEL_REGION.
bool in_model_region(double latitude, double longitude);

// Empty for a site (degrees north, east) inside MODEL_REGION; else the
// warning that it lies outside the region the model is meant for.
std::string region_warning(double latitude, double longitude);

// The same warning for a form: "The site lies outside the region ...".
std::string region_warning_form(double latitude, double longitude);

// For a form, what to do with a site outside the regional model's cap (the
// sites within its half-angle of its pole).
std::string outside_cap_form();

// Throws arven::Error unless first <= epoch <= last (years AD).
void check_map_epoch(double epoch, double first, double last);

// The nodes of a map: latitudes south to north and longitudes west to east,
// `spacing` degrees apart.
struct MapLattice {
    std::vector<double> lats;  // ascending, degrees north
    std::vector<double> lons;  // ascending, degrees east
};

// The lattice over `region` (west < east within [-360, 360] and at most 360
// apart, -90 <= south < north <= 90) with nodes `spacing` degrees apart
// (0.1 to 5, dividing both extents, at most 1,000,000 nodes).  Throws
// arven::Error otherwise.
MapLattice map_lattice(const Region& region, double spacing);

}  // namespace arven
