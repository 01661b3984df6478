// The dating's densities eight epochs at a time.  This file is compiled for
// AVX-512 with fused multiply-adds, which it uses only where written out (no
// contraction), and runs only where eight_wide_dating_available() says so.
#include "fieldwork/dating_eight_wide.hpp"

#include "cpu/cpu_features.hpp"

#if ARVEN_EIGHT_WIDE_DATING_LOOPS
#include <immintrin.h>

#include "fieldwork/density_exp.hpp"
#endif

namespace arven::wide {

#if ARVEN_EIGHT_WIDE_DATING_LOOPS
bool eight_wide_dating_available()
{
    static const bool available = cpu::features().avx512f && cpu::features().fma;
    return available;
}

namespace {

__m512d splat(double x)
{
    return _mm512_set1_pd(x);
}

// density_exp of eight exponents as the four-wide loop forms it for
// exponents at or above DENSITY_EXP_NORMAL: the same operations, the power
// of two built from the bits of the shifted sum.
__m512d exp_normal(__m512d x)
{
    using namespace density_exp_constants;
    const __m512d t = _mm512_fmadd_pd(x, splat(LOG2E), splat(SHIFTER));
    const __m512d k = _mm512_sub_pd(t, splat(SHIFTER));
    __m512d r = _mm512_fmadd_pd(k, splat(-LN2_HI), x);
    r = _mm512_fmadd_pd(k, splat(-LN2_LO), r);
    __m512d q = splat(POLYNOMIAL[DEGREE]);
    for (int j = DEGREE - 1; j >= 0; --j) q = _mm512_fmadd_pd(q, r, splat(POLYNOMIAL[j]));
    return _mm512_mul_pd(q, _mm512_castsi512_pd(_mm512_slli_epi64(_mm512_castpd_si512(t), 52)));
}

// The four-wide loop's exponentials of a group of four that holds an
// exponent below DENSITY_EXP_NORMAL, for the exponents x[0..3] whose
// eight-wide values are e[0..3]: zeros where none is at or above
// DENSITY_EXP_ZERO, else density_exp() one at a time where the value is
// not normal.
void exp_any(const double* x, double* e)
{
    if (!(x[0] >= DENSITY_EXP_ZERO || x[1] >= DENSITY_EXP_ZERO || x[2] >= DENSITY_EXP_ZERO ||
          x[3] >= DENSITY_EXP_ZERO)) {
        for (int j = 0; j < 4; ++j) e[j] = 0.0;
        return;
    }
    for (int j = 0; j < 4; ++j) {
        if (!(x[j] >= DENSITY_EXP_NORMAL)) e[j] = density_exp(x[j]);
    }
}

// The exponentials of the group of eight whose exponents xd and xi (values
// ed and ei from exp_normal()) are not all normal (`low`: bit j set where
// lane j's smaller exponent lies below DENSITY_EXP_NORMAL): each half of
// four as the four-wide loop takes a group of four.  Out of line: the loop
// needs it only near the ends of the range of exponents.
[[gnu::noinline]] void exp_fixed(__m512d xd, __m512d xi, __m512d& ed, __m512d& ei, unsigned low)
{
    alignas(64) double x[2][8], e[2][8];
    _mm512_store_pd(x[0], xd);
    _mm512_store_pd(x[1], xi);
    _mm512_store_pd(e[0], ed);
    _mm512_store_pd(e[1], ei);
    for (int half = 0; half < 2; ++half) {
        if ((low >> (4 * half) & 0xFU) == 0) continue;
        for (int c = 0; c < 2; ++c) exp_any(x[c] + 4 * half, e[c] + 4 * half);
    }
    ed = _mm512_load_pd(e[0]);
    ei = _mm512_load_pd(e[1]);
}

double smallest(__m512d v)
{
    alignas(64) double lane[8];
    _mm512_store_pd(lane, v);
    double m = lane[0];
    for (int j = 1; j < 8; ++j) m = lane[j] < m ? lane[j] : m;
    return m;
}

// The four partial sums `area` with the masses of the eight epochs from k
// (weights w, densities p) added, epochs k .. k + 3 before k + 4 .. k + 7.
__m256d add_masses(__m256d area, const double* w, __m512d p)
{
    area = _mm256_fmadd_pd(_mm256_loadu_pd(w), _mm512_castpd512_pd256(p), area);
    return _mm256_fmadd_pd(_mm256_loadu_pd(w + 4), _mm512_extractf64x4_pd(p, 1), area);
}

template <bool SHIFTED>
std::size_t density_loop(std::size_t n, const DensityInput& in, DensityOutput& out)
{
    // Everything the loop reads in locals: the stores of the densities might
    // otherwise alias them and force reloads.
    const double* const dec = in.dec;
    const double* const inc = in.inc;
    const double* const model_var_d = in.model_var_d;
    const double* const model_var_i = in.model_var_i;
    const double* const weight = in.w;
    double* const p_d = out.p_d;
    double* const p_i = out.p_i;
    double* const p_c = out.p_c;
    const __m512d mdec = splat(in.dec_measured);
    const __m512d minc = splat(in.inc_measured);
    const __m512d var_d = splat(in.var_d);
    const __m512d var_i = splat(in.var_i);
    const __m512d shift_d = splat(in.shift_d);
    const __m512d shift_i = splat(in.shift_i);
    __m256d area_d = _mm256_loadu_pd(out.area_d);
    __m256d area_i = _mm256_loadu_pd(out.area_i);
    __m256d area_c = _mm256_loadu_pd(out.area_c);
    __m512d min_d = splat(out.min_d);
    __m512d min_i = splat(out.min_i);
    __m512d min_c = splat(out.min_c);
    const std::size_t whole = n - n % 8;  // the epochs of whole groups of eight
    for (std::size_t k = 0; k != whole; k += 8) {
        // The wrapped difference's magnitude: |d| or one turn less, the
        // smaller (both exact; the sign is squared away).
        const __m512d a = _mm512_abs_pd(_mm512_sub_pd(mdec, _mm512_loadu_pd(dec + k)));
        const __m512d dd = _mm512_min_pd(a, _mm512_abs_pd(_mm512_sub_pd(a, splat(360.0))));
        const __m512d di = _mm512_sub_pd(minc, _mm512_loadu_pd(inc + k));
        const __m512d vd = _mm512_add_pd(_mm512_loadu_pd(model_var_d + k), var_d);
        const __m512d vi = _mm512_add_pd(_mm512_loadu_pd(model_var_i + k), var_i);
        const __m512d sd = _mm512_sqrt_pd(vd);
        const __m512d si = _mm512_sqrt_pd(vi);
        const __m512d inv = _mm512_div_pd(splat(1.0), _mm512_mul_pd(sd, si));
        const __m512d rd = _mm512_mul_pd(si, inv);
        const __m512d ri = _mm512_mul_pd(sd, inv);
        const __m512d td = _mm512_mul_pd(dd, rd);
        const __m512d ti = _mm512_mul_pd(di, ri);
        const __m512d cd = _mm512_mul_pd(td, td);
        const __m512d ci = _mm512_mul_pd(ti, ti);
        min_d = _mm512_min_pd(cd, min_d);
        min_i = _mm512_min_pd(ci, min_i);
        min_c = _mm512_min_pd(_mm512_add_pd(cd, ci), min_c);
        __m512d xd = _mm512_mul_pd(cd, splat(-0.5));
        __m512d xi = _mm512_mul_pd(ci, splat(-0.5));
        if constexpr (SHIFTED) {
            xd = _mm512_add_pd(xd, shift_d);
            xi = _mm512_add_pd(xi, shift_i);
        }
        __m512d ed = exp_normal(xd);
        __m512d ei = exp_normal(xi);
        const unsigned low = _mm512_cmp_pd_mask(_mm512_min_pd(xd, xi), splat(DENSITY_EXP_NORMAL), _CMP_LT_OQ);
        if (low != 0) exp_fixed(xd, xi, ed, ei, low);
        const __m512d pd = _mm512_mul_pd(ed, rd);
        const __m512d pi = _mm512_mul_pd(ei, ri);
        const __m512d pc = _mm512_mul_pd(pd, pi);
        _mm512_storeu_pd(p_d + k, pd);
        _mm512_storeu_pd(p_i + k, pi);
        _mm512_storeu_pd(p_c + k, pc);
        area_d = add_masses(area_d, weight + k, pd);
        area_i = add_masses(area_i, weight + k, pi);
        area_c = add_masses(area_c, weight + k, pc);
    }
    _mm256_storeu_pd(out.area_d, area_d);
    _mm256_storeu_pd(out.area_i, area_i);
    _mm256_storeu_pd(out.area_c, area_c);
    out.min_d = smallest(min_d);
    out.min_i = smallest(min_i);
    out.min_c = smallest(min_c);
    return whole;
}

}  // namespace

std::size_t eight_wide_densities(std::size_t n, const DensityInput& in, DensityOutput& out)
{
    if (!(in.dec_measured >= -360.0 && in.dec_measured <= 360.0)) return 0;
    const bool shifted = in.shift_d != 0.0 || in.shift_i != 0.0;
    return shifted ? density_loop<true>(n, in, out) : density_loop<false>(n, in, out);
}

#else
bool eight_wide_dating_available()
{
    return false;
}
std::size_t eight_wide_densities(std::size_t, const DensityInput&, DensityOutput&)
{
    return 0;
}
#endif

}  // namespace arven::wide
