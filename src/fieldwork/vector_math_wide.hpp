// Internal to the elementary functions over arrays: the 256-bit path, built
// for processors with AVX and called only on them.  A short last group of
// values is padded, so every value goes through the same instructions.
#pragma once

#include <cstddef>

namespace arven::wide {

void atan2_all(const double* y, const double* x, double* out, std::size_t n);
void atan_all(const double* x, double* out, std::size_t n);

}  // namespace arven::wide
