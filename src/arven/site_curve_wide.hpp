// Internal to the site curve: its per-epoch loops four epochs at a time, for
// processors with AVX2 (see wide_curve_loops()).  Each routine handles the
// leading multiple of four epochs and returns how many it did; its results
// are bit for bit those of the one-at-a-time loops (the same operations in
// the same order, no fused multiply-adds).
#pragma once

#include <cstddef>
#include <cstdint>

#include "arven/site_curve.hpp"

namespace arven::wide {

// True when the processor can run these routines.
bool curve_loops_available();

// The field components and variance sums of work.field, .s0, .s1, .s2 for
// the leading multiple of four records.
std::size_t record_sums(const RecordColumns& columns, const BasisWeights& weights, CurveWorkspace& work);

// out[k] = field[i] + w (field[i+1] - field[i]) and
// vout[k] = s0[i] + w (2 s1[i] + w s2[i]) with i = record[k], w = weight[k].
std::size_t interpolate(const std::uint32_t* record, const double* weight, std::size_t n, const double* field,
                        const double* s0, const double* s1, const double* s2, double* out, double* vout);

// The components, the tangent of the inclination and the two errors
// (degrees) from the interpolated components and variances.
std::size_t finish(std::size_t n, const double* X, const double* Y, const double* Z, const double* VX, const double* VY,
                   const double* VZ, double* north, double* east, double* down, double* tangent, double* edec,
                   double* einc);

// dec[k] (radians in) to degrees in (-180, 180]; inc[k] (arctangent of the
// tangent in) to the inclination in degrees.
std::size_t to_degrees(std::size_t n, double* dec, double* inc);

// The whole curve at the leading multiple of four epochs from the record
// sums in `work`: interpolate(), finish(), the arctangents and to_degrees()
// in one pass, without the intermediate columns (0 where the arctangents
// are not the vector library's).
std::size_t epochs(const std::uint32_t* record, const double* weight, std::size_t n, const CurveWorkspace& work,
                   SiteCurve& curve);

}  // namespace arven::wide
