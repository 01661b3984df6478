// The field over the model's grid at one epoch and its contour lines.
#pragma once

#include <utility>
#include <vector>

#include "fieldwork/regional_model.hpp"

namespace arven {

// Declination, inclination and their errors on a regular grid of nodes,
// longitude west to east, latitude south to north, `spacing` degrees apart.
struct FieldMap {
    double epoch = 0.0;        // years AD
    double spacing = 1.0;      // degrees
    std::vector<double> lats;  // ascending
    std::vector<double> lons;  // ascending
    // node (i, j) = latitude lats[i], longitude lons[j] at index i * lons.size() + j
    std::vector<Direction> nodes;
};

// The field over the grid at `epoch` (years AD in [0, 1900]), node spacing in
// [0.1, 5] degrees dividing the grid's extent, computed on `threads` threads
// (0: one per processor; the nodes are the same for any number).  Throws
// arven::Error otherwise.
FieldMap field_map(const Model& model, double epoch, double spacing, unsigned threads = 0);

// A polyline in (longitude, latitude), degrees.
struct Polyline {
    std::vector<std::pair<double, double>> points;
};

// The contour lines at `level` of the values v (row-major over lats x lons)
// by marching squares, joined into polylines.
std::vector<Polyline> contour_lines(const std::vector<double>& lats, const std::vector<double>& lons,
                                    const std::vector<double>& v, double level);

}  // namespace arven
