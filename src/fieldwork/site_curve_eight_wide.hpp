// Internal to the site curve: its record sums, and its epochs in the form
// for dating, eight at a time, for processors with AVX-512 (see
// eight_wide_curve_available()).  Each routine handles a leading part and
// returns how many it did, the four-wide and the one-at-a-time loops
// finishing the rest; each record's and each epoch's values are bit for bit
// theirs (the same operations in the same order, the multiply-adds fused in
// all).
#pragma once

#include <cstddef>

#include "fieldwork/site_curve.hpp"

namespace arven::wide {

// True when the processor can run eight_wide_dating_epochs().
bool eight_wide_curve_available();

// The components and the variance sums S0 and S2 of work (north, east,
// down, v0, v2) for every record and the padding record (and spare rows),
// as wide::record_sums() forms them.
std::size_t eight_wide_record_sums(const RecordColumns& columns, const BasisWeights& weights, CurveWorkspace& work);

// The curve in the form for dating (dec, inc, var_dec, var_inc, sized to the
// epochs) at the epochs of `placement` from the first, eight at a time while
// the records of a group of eight lie within eight records from its first,
// from the record terms of `work`; nothing where some record interval takes
// the library's angles (work.library_angles).  Returns the epochs done, a
// multiple of eight.
std::size_t eight_wide_dating_epochs(const EpochPlacement& placement, const CurveWorkspace& work, SiteCurve& curve);

}  // namespace arven::wide
