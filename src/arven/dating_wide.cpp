// The dating's per-epoch loops four epochs at a time.  This file is compiled
// for AVX2 without fused multiply-adds and runs only where
// dating_loops_available() says so.
#include "arven/dating_wide.hpp"

#if ARVEN_WIDE_DATING_LOOPS
#include <immintrin.h>
#include <sleef.h>
#endif

namespace arven::wide {

#if ARVEN_WIDE_DATING_LOOPS
namespace {

// Adds the four lanes of `v` to `sum` one after another, in lane order.
inline void add_in_order(double& sum, __m256d v)
{
    alignas(32) double lane[4];
    _mm256_store_pd(lane, v);
    sum += lane[0];
    sum += lane[1];
    sum += lane[2];
    sum += lane[3];
}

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

}  // namespace

bool dating_loops_available()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

std::size_t direction_chi(std::size_t n, const ChiInput& in, ChiOutput& out)
{
    if (!(in.dec_measured >= -180.0 && in.dec_measured <= 180.0)) return 0;
    const __m256d mdec = _mm256_set1_pd(in.dec_measured);
    const __m256d minc = _mm256_set1_pd(in.inc_measured);
    const __m256d var_d = _mm256_set1_pd(in.var_d);
    const __m256d var_i = _mm256_set1_pd(in.var_i);
    const __m256d per_sigma2 = _mm256_set1_pd(in.per_sigma2);
    const __m256d half_turn = _mm256_set1_pd(180.0);
    const __m256d minus_half_turn = _mm256_set1_pd(-180.0);
    const __m256d turn = _mm256_set1_pd(360.0);
    __m256d min_d = _mm256_set1_pd(out.min_d);
    __m256d min_i = _mm256_set1_pd(out.min_i);
    __m256d min_c = _mm256_set1_pd(out.min_c);
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        __m256d dd = _mm256_sub_pd(mdec, _mm256_loadu_pd(in.dec + k));
        dd = _mm256_blendv_pd(dd, _mm256_sub_pd(dd, turn), _mm256_cmp_pd(dd, half_turn, _CMP_GT_OQ));
        dd = _mm256_blendv_pd(dd, _mm256_add_pd(dd, turn), _mm256_cmp_pd(dd, minus_half_turn, _CMP_LE_OQ));
        const __m256d di = _mm256_sub_pd(minc, _mm256_loadu_pd(in.inc + k));
        const __m256d ed = _mm256_loadu_pd(in.edec + k);
        const __m256d ei = _mm256_loadu_pd(in.einc + k);
        const __m256d vd = _mm256_add_pd(var_d, _mm256_mul_pd(_mm256_mul_pd(ed, ed), per_sigma2));
        const __m256d vi = _mm256_add_pd(var_i, _mm256_mul_pd(_mm256_mul_pd(ei, ei), per_sigma2));
        const __m256d cd = _mm256_div_pd(_mm256_mul_pd(dd, dd), vd);
        const __m256d ci = _mm256_div_pd(_mm256_mul_pd(di, di), vi);
        _mm256_storeu_pd(out.v_d + k, vd);
        _mm256_storeu_pd(out.v_i + k, vi);
        _mm256_storeu_pd(out.chi_d + k, cd);
        _mm256_storeu_pd(out.chi_i + k, ci);
        min_d = _mm256_min_pd(cd, min_d);
        min_i = _mm256_min_pd(ci, min_i);
        min_c = _mm256_min_pd(_mm256_add_pd(cd, ci), min_c);
    }
    out.min_d = smallest(min_d);
    out.min_i = smallest(min_i);
    out.min_c = smallest(min_c);
    return k;
}

std::size_t component_densities(std::size_t n, const double* w, ComponentDensity& d, ComponentDensity& i)
{
    const __m256d minus_half = _mm256_set1_pd(-0.5);
    const __m256d zero_below = _mm256_set1_pd(EXP_ZERO_BELOW);
    // The sums and peaks in locals, so that they stay in registers (the
    // stores of the densities might alias them).
    struct Lanes {
        const double* chi;
        const double* v;
        double* p;
        __m256d shift;
        double sum;
        __m256d top;
    };
    Lanes lanes[2] = {{d.chi, d.v, d.p, _mm256_set1_pd(d.top), d.area, _mm256_set1_pd(d.peak)},
                      {i.chi, i.v, i.p, _mm256_set1_pd(i.top), i.area, _mm256_set1_pd(i.peak)}};
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m256d weight = _mm256_loadu_pd(w + k);
        // The two components' chains of additions are independent: one
        // loop over both lets them overlap.
        for (Lanes& c : lanes) {
            const __m256d x = _mm256_sub_pd(_mm256_mul_pd(minus_half, _mm256_loadu_pd(c.chi + k)), c.shift);
            // Four exponents all below the underflow give four exact zeros.
            if (_mm256_movemask_pd(_mm256_cmp_pd(x, zero_below, _CMP_GE_OQ)) == 0) {
                _mm256_storeu_pd(c.p + k, _mm256_setzero_pd());
                continue;
            }
            const __m256d value = _mm256_div_pd(Sleef_expd4_u10avx(x), _mm256_sqrt_pd(_mm256_loadu_pd(c.v + k)));
            _mm256_storeu_pd(c.p + k, value);
            add_in_order(c.sum, _mm256_mul_pd(weight, value));
            c.top = _mm256_max_pd(value, c.top);
        }
    }
    d.area = lanes[0].sum;
    d.peak = largest(lanes[0].top);
    i.area = lanes[1].sum;
    i.peak = largest(lanes[1].top);
    return k;
}

std::size_t scaled_product(std::size_t n, const double* w, double scale_d, double scale_i, double* p_d, double* p_i,
                           double* c, double& area, double& peak_d, double& peak_i)
{
    const __m256d sd = _mm256_set1_pd(scale_d);
    const __m256d si = _mm256_set1_pd(scale_i);
    __m256d top_d = _mm256_set1_pd(peak_d);
    __m256d top_i = _mm256_set1_pd(peak_i);
    double sum = area;  // in a register, as in component_density
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m256d d = _mm256_mul_pd(_mm256_loadu_pd(p_d + k), sd);
        const __m256d i = _mm256_mul_pd(_mm256_loadu_pd(p_i + k), si);
        const __m256d product = _mm256_mul_pd(d, i);
        _mm256_storeu_pd(p_d + k, d);
        _mm256_storeu_pd(p_i + k, i);
        _mm256_storeu_pd(c + k, product);
        add_in_order(sum, _mm256_mul_pd(_mm256_loadu_pd(w + k), product));
        top_d = _mm256_max_pd(d, top_d);
        top_i = _mm256_max_pd(i, top_i);
    }
    area = sum;
    peak_d = largest(top_d);
    peak_i = largest(top_i);
    return k;
}

std::size_t scaled(std::size_t n, double scale, double* p, double& peak)
{
    const __m256d s = _mm256_set1_pd(scale);
    __m256d top = _mm256_set1_pd(peak);
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m256d v = _mm256_mul_pd(_mm256_loadu_pd(p + k), s);
        _mm256_storeu_pd(p + k, v);
        top = _mm256_max_pd(v, top);
    }
    peak = largest(top);
    return k;
}

#else
bool dating_loops_available()
{
    return false;
}
std::size_t direction_chi(std::size_t, const ChiInput&, ChiOutput&)
{
    return 0;
}
std::size_t component_densities(std::size_t, const double*, ComponentDensity&, ComponentDensity&)
{
    return 0;
}
std::size_t scaled_product(std::size_t, const double*, double, double, double*, double*, double*, double&, double&,
                           double&)
{
    return 0;
}
std::size_t scaled(std::size_t, double, double*, double&)
{
    return 0;
}
#endif

}  // namespace arven::wide
