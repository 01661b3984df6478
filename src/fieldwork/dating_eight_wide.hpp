// Internal to the dating: its densities eight epochs at a time, for
// processors with AVX-512 (see eight_wide_dating_available()).  The routine
// forms what wide::densities() forms (dating_wide.hpp) over a leading part
// of the epochs and returns how many it did, the four-wide and the
// one-at-a-time loops finishing the rest; the results are bit for bit
// theirs: each epoch's values by the same operations, the areas still four
// partial sums by epoch index modulo four, each added to in epoch order.
#pragma once

#include <cstddef>

#include "fieldwork/dating_wide.hpp"

namespace arven::wide {

// True when the processor can run eight_wide_densities().
bool eight_wide_dating_available();

// wide::densities() over the epochs [0, n - n mod 8), under the same
// conditions (|dec_measured| <= 360, checked here: nothing done and 0
// returned where it fails; every |dec[k]| <= 180, seen to by the caller).
std::size_t eight_wide_densities(std::size_t n, const DensityInput& in, DensityOutput& out);

}  // namespace arven::wide
