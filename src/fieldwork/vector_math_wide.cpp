// The 256-bit path of the elementary functions over arrays (compiled for
// AVX).
#include "fieldwork/vector_math_wide.hpp"

#if ARVEN_HAVE_SLEEF
#include <immintrin.h>
#include <sleef.h>

namespace arven::wide {
namespace {

// out[i] = f(x[i], y[i]) four at a time (y may be null for one argument); a
// short last group is padded with `pad_x` and `pad_y`.
template <typename F>
void by_fours(F f, const double* x, const double* y, double* out, std::size_t n, double pad_x, double pad_y)
{
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        _mm256_storeu_pd(out + i,
                         f(_mm256_loadu_pd(x + i), y != nullptr ? _mm256_loadu_pd(y + i) : _mm256_setzero_pd()));
    }
    if (i < n) {
        double xx[4] = {pad_x, pad_x, pad_x, pad_x};
        double yy[4] = {pad_y, pad_y, pad_y, pad_y};
        for (std::size_t k = i; k < n; ++k) {
            xx[k - i] = x[k];
            if (y != nullptr) yy[k - i] = y[k];
        }
        double res[4];
        _mm256_storeu_pd(res, f(_mm256_loadu_pd(xx), _mm256_loadu_pd(yy)));
        for (std::size_t k = i; k < n; ++k) out[k] = res[k - i];
    }
}

}  // namespace

void atan2_all(const double* y, const double* x, double* out, std::size_t n)
{
    by_fours([](__m256d a, __m256d b) { return Sleef_atan2d4_u35avx(a, b); }, y, x, out, n, 0.0, 1.0);
}

void atan_all(const double* x, double* out, std::size_t n)
{
    by_fours([](__m256d a, __m256d) { return Sleef_atand4_u35avx(a); }, x, nullptr, out, n, 0.0, 0.0);
}

}  // namespace arven::wide
#endif
