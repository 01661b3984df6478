// The dating's per-epoch loops four epochs at a time.  This file is compiled
// for AVX2 with fused multiply-adds, which it uses only where written out
// (no contraction), and runs only where dating_loops_available() says so.
#include "arven/dating_wide.hpp"

#if ARVEN_WIDE_DATING_LOOPS
#include <immintrin.h>

#include "arven/density_exp.hpp"
#endif

namespace arven::wide {

#if ARVEN_WIDE_DATING_LOOPS
namespace {

inline double smallest(__m256d v)
{
    alignas(32) double lane[4];
    _mm256_store_pd(lane, v);
    double m = lane[0];
    for (int j = 1; j < 4; ++j) m = lane[j] < m ? lane[j] : m;
    return m;
}

inline double largest(__m256d v)
{
    alignas(32) double lane[4];
    _mm256_store_pd(lane, v);
    double m = lane[0];
    for (int j = 1; j < 4; ++j) m = m < lane[j] ? lane[j] : m;
    return m;
}

// density_exp of four exponents all at or above DENSITY_EXP_NORMAL: the same
// operations, the power of two built from the bits of the shifted sum.
inline __m256d exp_normal(__m256d x)
{
    using namespace density_exp_constants;
    const __m256d shifter = _mm256_set1_pd(SHIFTER);
    const __m256d t = _mm256_fmadd_pd(x, _mm256_set1_pd(LOG2E), shifter);
    const __m256d k = _mm256_sub_pd(t, shifter);
    __m256d r = _mm256_fmadd_pd(k, _mm256_set1_pd(-LN2_HI), x);
    r = _mm256_fmadd_pd(k, _mm256_set1_pd(-LN2_LO), r);
    __m256d q = _mm256_set1_pd(TAYLOR[13]);
    for (int j = 12; j >= 0; --j) q = _mm256_fmadd_pd(q, r, _mm256_set1_pd(TAYLOR[j]));
    // The low bits of t hold k + 1023 + DENSITY_EXP_SCALE, in 1..2046 here:
    // moved into the exponent field they are 2^(k + DENSITY_EXP_SCALE).
    const __m256d power = _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_castpd_si256(t), 52));
    return _mm256_mul_pd(q, power);
}

// density_exp of any four exponents: zeros without evaluation when all lie
// below DENSITY_EXP_ZERO, one at a time where a result is not normal.
inline __m256d exp_any(__m256d x)
{
    if (_mm256_movemask_pd(_mm256_cmp_pd(x, _mm256_set1_pd(DENSITY_EXP_ZERO), _CMP_GE_OQ)) == 0) {
        return _mm256_setzero_pd();
    }
    alignas(32) double lane[4], value[4];
    _mm256_store_pd(lane, x);
    _mm256_store_pd(value, exp_normal(x));
    for (int j = 0; j < 4; ++j) {
        if (!(lane[j] >= DENSITY_EXP_NORMAL)) value[j] = density_exp(lane[j]);
    }
    return _mm256_load_pd(value);
}

}  // namespace

bool dating_loops_available()
{
    static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return available;
}

std::size_t densities(std::size_t n, const DensityInput& in, DensityOutput& out)
{
    if (!(in.dec_measured >= -360.0 && in.dec_measured <= 360.0)) return 0;
    const __m256d mdec = _mm256_set1_pd(in.dec_measured);
    const __m256d minc = _mm256_set1_pd(in.inc_measured);
    const __m256d var_d = _mm256_set1_pd(in.var_d);
    const __m256d var_i = _mm256_set1_pd(in.var_i);
    const __m256d shift_d = _mm256_set1_pd(in.shift_d);
    const __m256d shift_i = _mm256_set1_pd(in.shift_i);
    const __m256d minus_half = _mm256_set1_pd(-0.5);
    const __m256d turn = _mm256_set1_pd(360.0);
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d normal = _mm256_set1_pd(DENSITY_EXP_NORMAL);
    // Sums, peaks and minima in locals, so that they stay in registers (the
    // stores of the densities might alias them).
    __m256d area_d = _mm256_loadu_pd(out.area_d);
    __m256d area_i = _mm256_loadu_pd(out.area_i);
    __m256d area_c = _mm256_loadu_pd(out.area_c);
    __m256d peak_d = _mm256_set1_pd(out.peak_d);
    __m256d peak_i = _mm256_set1_pd(out.peak_i);
    __m256d peak_c = _mm256_set1_pd(out.peak_c);
    __m256d min_d = _mm256_set1_pd(out.min_d);
    __m256d min_i = _mm256_set1_pd(out.min_i);
    __m256d min_c = _mm256_set1_pd(out.min_c);
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        // The wrapped difference's magnitude: |d| or one turn less, the
        // smaller (both exact; the sign is squared away).
        const __m256d a = _mm256_andnot_pd(sign, _mm256_sub_pd(mdec, _mm256_loadu_pd(in.dec + k)));
        const __m256d dd = _mm256_min_pd(a, _mm256_andnot_pd(sign, _mm256_sub_pd(a, turn)));
        const __m256d di = _mm256_sub_pd(minc, _mm256_loadu_pd(in.inc + k));
        const __m256d vd = _mm256_add_pd(var_d, _mm256_loadu_pd(in.model_var_d + k));
        const __m256d vi = _mm256_add_pd(var_i, _mm256_loadu_pd(in.model_var_i + k));
        const __m256d cd = _mm256_div_pd(_mm256_mul_pd(dd, dd), vd);
        const __m256d ci = _mm256_div_pd(_mm256_mul_pd(di, di), vi);
        min_d = _mm256_min_pd(cd, min_d);
        min_i = _mm256_min_pd(ci, min_i);
        min_c = _mm256_min_pd(_mm256_add_pd(cd, ci), min_c);
        // -0.5 chi is exact, so the fused form rounds as the plain one.
        const __m256d xd = _mm256_fmadd_pd(cd, minus_half, shift_d);
        const __m256d xi = _mm256_fmadd_pd(ci, minus_half, shift_i);
        __m256d ed, ei;
        if (_mm256_movemask_pd(_mm256_cmp_pd(_mm256_min_pd(xd, xi), normal, _CMP_LT_OQ)) == 0) {
            ed = exp_normal(xd);
            ei = exp_normal(xi);
        } else {
            ed = exp_any(xd);
            ei = exp_any(xi);
        }
        const __m256d pd = _mm256_div_pd(ed, _mm256_sqrt_pd(vd));
        const __m256d pi = _mm256_div_pd(ei, _mm256_sqrt_pd(vi));
        const __m256d pc = _mm256_mul_pd(pd, pi);
        _mm256_storeu_pd(out.p_d + k, pd);
        _mm256_storeu_pd(out.p_i + k, pi);
        _mm256_storeu_pd(out.p_c + k, pc);
        const __m256d w = _mm256_loadu_pd(in.w + k);
        area_d = _mm256_fmadd_pd(w, pd, area_d);
        area_i = _mm256_fmadd_pd(w, pi, area_i);
        area_c = _mm256_fmadd_pd(w, pc, area_c);
        peak_d = _mm256_max_pd(pd, peak_d);
        peak_i = _mm256_max_pd(pi, peak_i);
        peak_c = _mm256_max_pd(pc, peak_c);
    }
    _mm256_storeu_pd(out.area_d, area_d);
    _mm256_storeu_pd(out.area_i, area_i);
    _mm256_storeu_pd(out.area_c, area_c);
    out.peak_d = largest(peak_d);
    out.peak_i = largest(peak_i);
    out.peak_c = largest(peak_c);
    out.min_d = smallest(min_d);
    out.min_i = smallest(min_i);
    out.min_c = smallest(min_c);
    return k;
}

std::size_t scaled(std::size_t n, double scale_d, double scale_i, double scale_c, double* p_d, double* p_i, double* p_c)
{
    const __m256d sd = _mm256_set1_pd(scale_d);
    const __m256d si = _mm256_set1_pd(scale_i);
    const __m256d sc = _mm256_set1_pd(scale_c);
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        _mm256_storeu_pd(p_d + k, _mm256_mul_pd(_mm256_loadu_pd(p_d + k), sd));
        _mm256_storeu_pd(p_i + k, _mm256_mul_pd(_mm256_loadu_pd(p_i + k), si));
        _mm256_storeu_pd(p_c + k, _mm256_mul_pd(_mm256_loadu_pd(p_c + k), sc));
    }
    return k;
}

#else
bool dating_loops_available()
{
    return false;
}
std::size_t densities(std::size_t, const DensityInput&, DensityOutput&)
{
    return 0;
}
std::size_t scaled(std::size_t, double, double, double, double*, double*, double*)
{
    return 0;
}
#endif

}  // namespace arven::wide
