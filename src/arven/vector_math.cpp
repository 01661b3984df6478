// Elementary functions over arrays: the four-wide path when the processor has
// it, else the two-wide one; the last odd value goes through a padded pair.
#include "arven/vector_math.hpp"

#include "arven/vector_math_wide.hpp"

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
bool have_wide() {
    static const bool wide = __builtin_cpu_supports("avx");
    return wide;
}

// Applies the pair function f to x[0..n) two at a time, the odd last value
// padded with `pad`.
template <typename F>
void pairs1(F f, const double* x, double* out, std::size_t n, double pad) {
    std::size_t i = 0;
    for (; i + 2 <= n; i += 2) _mm_storeu_pd(out + i, f(_mm_loadu_pd(x + i)));
    if (i < n) {
        double in[2] = {x[i], pad};
        double res[2];
        _mm_storeu_pd(res, f(_mm_loadu_pd(in)));
        out[i] = res[0];
    }
}
#endif

}  // namespace

void atan2_all(const double* y, const double* x, double* out, std::size_t n) {
#if ARVEN_HAVE_SLEEF
    std::size_t done = have_wide() ? wide::atan2_all(y, x, out, n) : 0;
    for (; done + 2 <= n; done += 2) {
        _mm_storeu_pd(out + done, Sleef_atan2d2_u10sse2(_mm_loadu_pd(y + done), _mm_loadu_pd(x + done)));
    }
    if (done < n) {
        double yy[2] = {y[done], 0.0}, xx[2] = {x[done], 1.0}, res[2];
        _mm_storeu_pd(res, Sleef_atan2d2_u10sse2(_mm_loadu_pd(yy), _mm_loadu_pd(xx)));
        out[done] = res[0];
    }
#else
    for (std::size_t i = 0; i < n; ++i) out[i] = std::atan2(y[i], x[i]);
#endif
}

void atan_all(const double* x, double* out, std::size_t n) {
#if ARVEN_HAVE_SLEEF
    const std::size_t done = have_wide() ? wide::atan_all(x, out, n) : 0;
    pairs1([](__m128d v) { return Sleef_atand2_u10sse2(v); }, x + done, out + done, n - done, 0.0);
#else
    for (std::size_t i = 0; i < n; ++i) out[i] = std::atan(x[i]);
#endif
}

void exp_all(const double* x, double* out, std::size_t n) {
#if ARVEN_HAVE_SLEEF
    const std::size_t done = have_wide() ? wide::exp_all(x, out, n) : 0;
    pairs1([](__m128d v) { return Sleef_expd2_u10sse2(v); }, x + done, out + done, n - done, 0.0);
#else
    for (std::size_t i = 0; i < n; ++i) out[i] = std::exp(x[i]);
#endif
}

}  // namespace arven
