// Elementary functions over arrays of doubles, several values per instruction.
//
// The results carry at most one unit in the last place of error and are the
// same bits on every x86-64 processor, whichever vector width it offers (the
// four-wide and two-wide paths evaluate the same operations without fused
// multiply-adds), so a computation gives the same digits on every machine and
// in every thread.
#pragma once

#include <cstddef>

namespace arven {

// out[i] = atan2(y[i], x[i]) in radians, (-pi, pi], for i < n.
void atan2_all(const double* y, const double* x, double* out, std::size_t n);

// out[i] = atan(x[i]) in radians, for i < n.  `out` may be `x`.
void atan_all(const double* x, double* out, std::size_t n);

// out[i] = exp(x[i]), for i < n.  `out` may be `x`.
void exp_all(const double* x, double* out, std::size_t n);

}  // namespace arven
