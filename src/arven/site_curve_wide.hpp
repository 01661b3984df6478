// Internal to the site curve: its loops four records or four epochs at a
// time, for processors with AVX2 and fused multiply-adds (see
// curve_loops_available()).  Each routine handles a leading multiple of four
// and returns how many it did; its results are bit for bit those of the
// one-at-a-time loops in site_curve.cpp (the same operations in the same
// order, the multiply-adds fused in both).
#pragma once

#include <cstddef>
#include <cstdint>

#include "arven/site_curve.hpp"

namespace arven::wide {

// True when the processor can run these routines.
bool curve_loops_available();

// The components and variance terms of work (north, east, down, v0, v1, v2)
// for the leading multiple of four of the PADDED_RECORDS records.
std::size_t record_sums(const RecordColumns& columns, const BasisWeights& weights, CurveWorkspace& work);

// The changes to the next record, the horizontal intensity and the angles of
// the leading multiple of four of the NRECORDS record intervals, from the
// components of work.
std::size_t record_angles(CurveWorkspace& work);

// The whole curve at the leading multiple of four of the n epochs placed at
// record[k] with weight[k], from the record terms of `work`.
std::size_t epochs(const std::uint32_t* record, const double* weight, std::size_t n, const CurveWorkspace& work,
                   SiteCurve& curve);

}  // namespace arven::wide
