// Internal to the site curve: its loops four records or four epochs at a
// time, for processors with AVX2 and fused multiply-adds (see
// curve_loops_available()).  Each routine handles a leading part and
// returns how many it did; its results are bit for bit those of the
// one-at-a-time loops in site_curve.cpp (the same operations in the same
// order, the multiply-adds fused in both).
#pragma once

#include <cstddef>
#include <cstdint>

#include "fieldwork/site_curve.hpp"

namespace arven::wide {

// True when the processor can run these routines.
bool curve_loops_available();

// The components and the variance sums S0 and S2 of work (north, east,
// down, v0, v2) for every record and the padding record (and spare rows),
// eight records at a time where the processor can and
// work.eight_wide_loops asks (site_curve_eight_wide.hpp).
std::size_t record_sums(const RecordColumns& columns, const BasisWeights& weights, CurveWorkspace& work);

// The remaining per-record terms (the changes to the next record, v1, the
// horizontal intensity and the angles) of every record (and spare rows),
// from the sums of record_sums().
std::size_t record_angles(CurveWorkspace& work);

// The curve in the form `form` at the leading multiple of four of the
// epochs of `placement`, from the record terms of `work`; in the form for
// dating, the first of them eight at a time where the processor can and
// work.eight_wide_loops asks (site_curve_eight_wide.hpp).
std::size_t epochs(const EpochPlacement& placement, const CurveWorkspace& work, SiteCurve& curve, CurveForm form);

}  // namespace arven::wide
