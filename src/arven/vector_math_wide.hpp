// Internal to the elementary functions over arrays: the 256-bit path, built
// for processors with AVX and called only on them.  Each routine handles the
// leading multiple of four values and returns how many it did.
#pragma once

#include <cstddef>

namespace arven::wide {

std::size_t atan2_all(const double* y, const double* x, double* out, std::size_t n);
std::size_t atan_all(const double* x, double* out, std::size_t n);
std::size_t exp_all(const double* x, double* out, std::size_t n);

}  // namespace arven::wide
