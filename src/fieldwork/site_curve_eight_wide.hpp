// Internal to the site curve: its epochs in the form for dating eight at a
// time, for processors with AVX-512 (see eight_wide_curve_available()).
// The routine handles a leading part of the epochs and returns how many it
// did, the four-wide and the one-at-a-time loops finishing the rest; each
// epoch's values are bit for bit theirs (the same operations in the same
// order, the multiply-adds fused in all).
#pragma once

#include <cstddef>

#include "fieldwork/site_curve.hpp"

namespace arven::wide {

// True when the processor can run eight_wide_dating_epochs().
bool eight_wide_curve_available();

// The curve in the form for dating (dec, inc, var_dec, var_inc, sized to the
// epochs) at the epochs of `placement` from the first, eight at a time while
// the records of a group of eight lie within eight records from its first,
// from the record terms of `work`; nothing where some record interval takes
// the library's angles (work.library_angles).  Returns the epochs done, a
// multiple of eight.
std::size_t eight_wide_dating_epochs(const EpochPlacement& placement, const CurveWorkspace& work, SiteCurve& curve);

}  // namespace arven::wide
