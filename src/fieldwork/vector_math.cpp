// Elementary functions over arrays: the four-wide path when the processor has
// it, else the two-wide one, a short last group padded.
#include "fieldwork/vector_math.hpp"

#include "fieldwork/vector_math_wide.hpp"

#if ARVEN_HAVE_SLEEF
#include <emmintrin.h>
#include <sleef.h>
#else
#include <cmath>
#endif

namespace arven {
namespace {

#if ARVEN_HAVE_SLEEF
// True when the processor and the operating system support 256-bit vectors.
bool have_wide()
{
    static const bool wide = __builtin_cpu_supports("avx");
    return wide;
}

// out[i] = f(x[i], y[i]) two at a time (y may be null for one argument); an
// odd last value is padded with `pad_x` and `pad_y`.
template <typename F>
void by_pairs(F f, const double* x, const double* y, double* out, std::size_t n, double pad_x, double pad_y)
{
    std::size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        _mm_storeu_pd(out + i, f(_mm_loadu_pd(x + i), y != nullptr ? _mm_loadu_pd(y + i) : _mm_setzero_pd()));
    }
    if (i < n) {
        const double xx[2] = {x[i], pad_x};
        const double yy[2] = {y != nullptr ? y[i] : 0.0, pad_y};
        double res[2];
        _mm_storeu_pd(res, f(_mm_loadu_pd(xx), _mm_loadu_pd(yy)));
        out[i] = res[0];
    }
}
#endif

}  // namespace

void atan2_all(const double* y, const double* x, double* out, std::size_t n)
{
#if ARVEN_HAVE_SLEEF
    if (have_wide()) return wide::atan2_all(y, x, out, n);
    by_pairs([](__m128d a, __m128d b) { return Sleef_atan2d2_u35sse2(a, b); }, y, x, out, n, 0.0, 1.0);
#else
    for (std::size_t i = 0; i < n; ++i) out[i] = std::atan2(y[i], x[i]);
#endif
}

void atan_all(const double* x, double* out, std::size_t n)
{
#if ARVEN_HAVE_SLEEF
    if (have_wide()) return wide::atan_all(x, out, n);
    by_pairs([](__m128d a, __m128d) { return Sleef_atand2_u35sse2(a); }, x, nullptr, out, n, 0.0, 0.0);
#else
    for (std::size_t i = 0; i < n; ++i) out[i] = std::atan(x[i]);
#endif
}

}  // namespace arven
