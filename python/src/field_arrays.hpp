// The model evaluated over whole arrays at once, for the Python package: the
// field at many points, the curve at one site, the grid of the report.  Every
// routine fills caller-owned columns and touches no Python object, so the
// package runs them with the interpreter's lock released; the model library
// keeps no mutable state, so several threads may run them at once.
#pragma once

#include <cstddef>
#include <functional>
#include <span>

#include "fieldwork/dating.hpp"
#include "fieldwork/regional_model.hpp"
#include "request/measurement.hpp"

namespace arven_python {

// Output columns of a field evaluation, one value per point or epoch, each
// holding at least as many elements as there are inputs.
//   dec   true declination, degrees east of north, (-180, 180]
//   inc   inclination, degrees, positive downwards
//   edec, einc   their 95 % errors, degrees
//   north, east, down   the physical field, nT
struct FieldColumns {
    double* dec = nullptr;
    double* inc = nullptr;
    double* edec = nullptr;
    double* einc = nullptr;
    double* north = nullptr;
    double* east = nullptr;
    double* down = nullptr;
};

// Called by the long loops between points, once per POLL_SPACING points; an
// exception it throws ends the loop.  The package runs the interpreter's
// signal handlers there.  May be empty.
using Poll = std::function<void()>;
inline constexpr std::size_t POLL_SPACING = 4096;

// Throws model::Error unless `epoch` (years AD) is a number in [0, 1900].
void check_epoch(double epoch);

// The field at the points (lat[i], lon[i]) and epochs epoch[i]: geodetic
// latitude and longitude in degrees (WGS84, height 0), epochs in years AD.
// The three spans have equal lengths.  Consecutive points of one epoch share
// one interpolation of the coefficients.  Throws model::Error for the first
// point outside the model's cap or epoch range (nothing is promised about
// the columns then).  `poll` is called every POLL_SPACING points.
void field_at_points(const arven::Model& regional, std::span<const double> lat, std::span<const double> lon,
                     std::span<const double> epoch, const FieldColumns& out, const Poll& poll = {});

// The field at one site (geodetic degrees) for every epoch (years AD), with
// the site's basis evaluated once, as `arven curve` computes it.  Throws
// model::Error when the site lies outside the cap or an epoch outside the
// model's range.  `poll` is called every POLL_SPACING epochs.
void curve_at_site(const arven::Model& regional, double lat, double lon, std::span<const double> epochs,
                   const FieldColumns& out, const Poll& poll = {});

// Dates `m` at the site (geodetic degrees) over `epochs` (years AD, each in
// [0, 1900], at least two, strictly ascending) with intervals holding `level`
// as date_at_site does, the
// site's curve formed in parts of POLL_SPACING epochs with `poll` called
// between them.  Throws model::Error for a site outside the cap and as
// date_at_site does.
arven::DatingResult date_with_polls(const arven::Model& regional, const model::SiteBasis& site,
                                    std::span<const double> epochs, const arven::Measurement& m, double level,
                                    const Poll& poll = {});

// Columns of the grid report, model::GRID_NODES values each, in report order
// (model::walk_grid's).
//   lat, lon     the node as evaluated (45 N is evaluated at 45.001, 8 E at 8.001)
//   dec          one-argument arctangent of the model's Y / X, degrees, in (-90, 90)
//   inc          inclination, degrees, positive downwards
//   edec, einc   their 95 % errors, degrees
struct GridColumns {
    double* lat = nullptr;
    double* lon = nullptr;
    double* dec = nullptr;
    double* inc = nullptr;
    double* edec = nullptr;
    double* einc = nullptr;
};

// The grid report's values at `epoch` (years AD, 0..1900), computed exactly
// as the grid program computes them.  Throws model::Error for an epoch out
// of range.
void grid_at_epoch(const arven::Model& regional, double epoch, const GridColumns& out);

}  // namespace arven_python
