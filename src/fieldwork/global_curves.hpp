// The field of a global model along a curve of epochs at a site and over a
// region at one epoch.
#pragma once

#include <vector>

#include "fieldwork/intensity_dating.hpp"
#include "global/field_uncertainty.hpp"
#include "global/global_model.hpp"
#include "request/region.hpp"

namespace arven {

// The field `f` of a global model at `epoch` (years AD) as a point of a
// curve, without the model's own errors.
FieldPoint field_point(double epoch, const global::Field& f);

// The field at a site along a curve of epochs, with the model's own errors
// when it gives its coefficients' uncertainties.
std::vector<FieldPoint> global_curve(const global::GlobalModel& model, const global::Site& site,
                                     const std::vector<double>& epochs);

// The field over a region at one epoch, longitude west to east inside
// latitude south to north.
struct GlobalMap {
    double epoch = 0.0;                // years AD
    std::vector<double> lats;          // ascending, degrees north
    std::vector<double> lons;          // ascending, degrees east
    std::vector<global::Field> nodes;  // (i, j) at i * lons.size() + j
    // The one-sigma errors at the nodes, same order; empty for a model that
    // gives no uncertainty.
    std::vector<global::FieldErrors> errors;
};

// The field over `region` at `epoch` with nodes `spacing` degrees apart
// (0.1 to 5, dividing both extents; at most 1,000,000 nodes).  Throws
// arven::Error otherwise, or when the epoch is outside the model's span.
GlobalMap global_map(const global::GlobalModel& model, const Region& region, double epoch, double spacing);

}  // namespace arven
