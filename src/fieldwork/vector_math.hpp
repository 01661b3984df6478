// Elementary functions over arrays of doubles, several values per instruction.
//
// The arctangents carry at most 3.5 units in the last place of error.  The path (four values per instruction on
// processors with AVX, two otherwise) is chosen once per process and every
// value of an array goes through it, so a value never depends on where it
// stands in its array, on the array's length or on the thread: runs on one
// machine agree bit for bit.
#pragma once

#include <cstddef>

namespace arven {

// out[i] = atan2(y[i], x[i]) in radians, [-pi, pi], for i < n.
void atan2_all(const double* y, const double* x, double* out, std::size_t n);

// out[i] = atan(x[i]) in radians, for i < n.  `out` may be `x`.
void atan_all(const double* x, double* out, std::size_t n);

}  // namespace arven
