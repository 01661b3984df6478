// Coastlines for maps, embedded at build time.
#pragma once

#include <vector>

#include "fieldwork/field_map.hpp"

namespace arven {

// Coastlines clipped to the regional model's map (low-resolution GSHHG
// shorelines, see coastline.cpp).
const std::vector<Polyline>& coastlines();

// The coastlines of the whole Earth, crude (GSHHG crude resolution, features
// of at least 20,000 km2), for maps of a global model.
const std::vector<Polyline>& world_coastlines();

}  // namespace arven
