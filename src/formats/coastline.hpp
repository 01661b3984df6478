// Coastlines for maps, embedded at build time.
#pragma once

#include <vector>

#include "fieldwork/field_map.hpp"

namespace arven {

// Coastlines clipped to the map (crude GSHHG shorelines, see coastline.cpp).
const std::vector<Polyline>& coastlines();

}  // namespace arven
