// The 256-bit path of the elementary functions over arrays.  This file is
// compiled for AVX without fused multiply-adds, whose results equal those of
// the two-wide path bit for bit.
#include "arven/vector_math_wide.hpp"

#if ARVEN_HAVE_SLEEF
#include <immintrin.h>
#include <sleef.h>
#endif

namespace arven::wide {

#if ARVEN_HAVE_SLEEF
std::size_t atan2_all(const double* y, const double* x, double* out, std::size_t n) {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        _mm256_storeu_pd(out + i, Sleef_atan2d4_u10avx(_mm256_loadu_pd(y + i), _mm256_loadu_pd(x + i)));
    }
    return i;
}

std::size_t atan_all(const double* x, double* out, std::size_t n) {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) _mm256_storeu_pd(out + i, Sleef_atand4_u10avx(_mm256_loadu_pd(x + i)));
    return i;
}

std::size_t exp_all(const double* x, double* out, std::size_t n) {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) _mm256_storeu_pd(out + i, Sleef_expd4_u10avx(_mm256_loadu_pd(x + i)));
    return i;
}
#else
std::size_t atan2_all(const double*, const double*, double*, std::size_t) { return 0; }
std::size_t atan_all(const double*, double*, std::size_t) { return 0; }
std::size_t exp_all(const double*, double*, std::size_t) { return 0; }
#endif

}  // namespace arven::wide
