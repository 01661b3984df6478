// The site curve's per-epoch loops four epochs at a time.  This file is
// compiled for AVX2 without fused multiply-adds and runs only where
// curve_loops_available() says so.
#include "arven/site_curve_wide.hpp"

#if ARVEN_WIDE_CURVE_LOOPS
#include <immintrin.h>
#endif
#if ARVEN_WIDE_CURVE_LOOPS && ARVEN_HAVE_SLEEF
#include <sleef.h>
#endif

namespace arven::wide {

#if ARVEN_WIDE_CURVE_LOOPS
bool curve_loops_available()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

std::size_t record_sums(const RecordColumns& columns, const BasisWeights& weights, CurveWorkspace& work)
{
    std::size_t r = 0;
    for (; r + 4 <= PADDED_RECORDS; r += 4) {
        __m256d field[3], s0[3], s1[3], s2[3];
        for (std::size_t j = 0; j < model::NBASIS; ++j) {
            const __m256d coef = _mm256_loadu_pd(columns.coef[j].data() + r);
            const __m256d err2 = _mm256_loadu_pd(columns.err2[j].data() + r);
            const __m256d cross = _mm256_loadu_pd(columns.cross[j].data() + r);
            const __m256d diff2 = _mm256_loadu_pd(columns.diff2[j].data() + r);
            const double g[3] = {weights.gx[j], weights.gy[j], weights.gz[j]};
            const double w[3] = {weights.wx[j], weights.wy[j], weights.wz[j]};
            for (std::size_t c = 0; c < 3; ++c) {
                const __m256d gc = _mm256_set1_pd(g[c]);
                const __m256d wc = _mm256_set1_pd(w[c]);
                const __m256d f = _mm256_mul_pd(coef, gc);
                const __m256d a = _mm256_mul_pd(err2, wc);
                const __m256d b = _mm256_mul_pd(cross, wc);
                const __m256d d = _mm256_mul_pd(diff2, wc);
                field[c] = j == 0 ? f : _mm256_add_pd(field[c], f);
                s0[c] = j == 0 ? a : _mm256_add_pd(s0[c], a);
                s1[c] = j == 0 ? b : _mm256_add_pd(s1[c], b);
                s2[c] = j == 0 ? d : _mm256_add_pd(s2[c], d);
            }
        }
        for (std::size_t c = 0; c < 3; ++c) {
            _mm256_storeu_pd(work.field[c].data() + r, field[c]);
            _mm256_storeu_pd(work.s0[c].data() + r, s0[c]);
            _mm256_storeu_pd(work.s1[c].data() + r, s1[c]);
            _mm256_storeu_pd(work.s2[c].data() + r, s2[c]);
        }
    }
    return r;
}

namespace {

// A component and its variance at four epochs: entries `i` and `i + 1` of
// the record columns, weight `w` of the way from the first to the second,
// the variance from its three sums (a quadratic in the weight).
struct Interpolated {
    __m256d value;
    __m256d variance;
};

Interpolated interpolated(__m128i i, __m256d w, const double* field, const double* s0, const double* s1,
                          const double* s2)
{
    const __m256d zero = _mm256_setzero_pd();
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    const auto gather = [&](const double* column) { return _mm256_mask_i32gather_pd(zero, column, i, all, 8); };
    const __m256d f0 = gather(field);
    const __m256d f1 = gather(field + 1);
    const __m256d a = gather(s0);
    const __m256d b = gather(s1);
    const __m256d c = gather(s2);
    const __m256d inner = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(2.0), b), _mm256_mul_pd(w, c));
    return {_mm256_add_pd(f0, _mm256_mul_pd(w, _mm256_sub_pd(f1, f0))), _mm256_add_pd(a, _mm256_mul_pd(w, inner))};
}

// The physical components (nT), the tangent of the inclination's complement
// and the 95 % errors of declination and inclination (degrees) at four
// epochs, from the model frame's components X, Y, Z and their variances.
struct Directions {
    __m256d north, east, down, tangent, edec, einc;
};

Directions directions(__m256d x, __m256d y, __m256d z, __m256d vx, __m256d vy, __m256d vz)
{
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d half_turn = _mm256_set1_pd(180.0);
    const __m256d pi = _mm256_set1_pd(model::ANGLE_PI);
    Directions d;
    d.north = _mm256_xor_pd(x, sign);
    d.east = _mm256_xor_pd(y, sign);
    d.down = _mm256_xor_pd(z, sign);
    const __m256d xx = _mm256_mul_pd(x, x), yy = _mm256_mul_pd(y, y), zz = _mm256_mul_pd(z, z);
    const __m256d H2 = _mm256_add_pd(yy, xx);
    d.tangent = _mm256_div_pd(z, _mm256_sqrt_pd(H2));
    const __m256d sd = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(xx, vy), _mm256_mul_pd(yy, vx)));
    d.edec = _mm256_div_pd(_mm256_mul_pd(_mm256_div_pd(sd, H2), half_turn), pi);
    const __m256d VH = _mm256_div_pd(_mm256_add_pd(_mm256_mul_pd(yy, vy), _mm256_mul_pd(xx, vx)), H2);
    const __m256d F2 = _mm256_add_pd(zz, H2);
    const __m256d si = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(zz, VH), _mm256_mul_pd(vz, H2)));
    d.einc = _mm256_div_pd(_mm256_mul_pd(_mm256_div_pd(si, F2), half_turn), pi);
    return d;
}

// The declination in degrees, wrapped into (-180, 180], and the
// inclination in degrees, from the two arctangents (radians) of the four
// epochs; written to dec[0..3] and inc[0..3].
void degrees(__m256d dec_arctangent, __m256d inc_arctangent, double* dec, double* inc)
{
    const __m256d d = _mm256_div_pd(dec_arctangent, _mm256_set1_pd(geometry::DEGREE));
    const __m256d wrap = _mm256_cmp_pd(d, _mm256_set1_pd(-180.0), _CMP_LE_OQ);
    _mm256_storeu_pd(dec, _mm256_blendv_pd(d, _mm256_add_pd(d, _mm256_set1_pd(360.0)), wrap));
    const __m256d i =
        _mm256_div_pd(_mm256_mul_pd(inc_arctangent, _mm256_set1_pd(180.0)), _mm256_set1_pd(model::ANGLE_PI));
    _mm256_storeu_pd(inc, _mm256_xor_pd(i, _mm256_set1_pd(-0.0)));
}

}  // namespace

std::size_t interpolate(const std::uint32_t* record, const double* weight, std::size_t n, const double* field,
                        const double* s0, const double* s1, const double* s2, double* out, double* vout)
{
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128i i = _mm_loadu_si128(reinterpret_cast<const __m128i*>(record + k));
        const Interpolated v = interpolated(i, _mm256_loadu_pd(weight + k), field, s0, s1, s2);
        _mm256_storeu_pd(out + k, v.value);
        _mm256_storeu_pd(vout + k, v.variance);
    }
    return k;
}

std::size_t finish(std::size_t n, const double* X, const double* Y, const double* Z, const double* VX, const double* VY,
                   const double* VZ, double* north, double* east, double* down, double* tangent, double* edec,
                   double* einc)
{
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const Directions d = directions(_mm256_loadu_pd(X + k), _mm256_loadu_pd(Y + k), _mm256_loadu_pd(Z + k),
                                        _mm256_loadu_pd(VX + k), _mm256_loadu_pd(VY + k), _mm256_loadu_pd(VZ + k));
        _mm256_storeu_pd(north + k, d.north);
        _mm256_storeu_pd(east + k, d.east);
        _mm256_storeu_pd(down + k, d.down);
        _mm256_storeu_pd(tangent + k, d.tangent);
        _mm256_storeu_pd(edec + k, d.edec);
        _mm256_storeu_pd(einc + k, d.einc);
    }
    return k;
}

std::size_t to_degrees(std::size_t n, double* dec, double* inc)
{
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) degrees(_mm256_loadu_pd(dec + k), _mm256_loadu_pd(inc + k), dec + k, inc + k);
    return k;
}
#if ARVEN_HAVE_SLEEF
std::size_t epochs(const std::uint32_t* record, const double* weight, std::size_t n, const CurveWorkspace& work,
                   SiteCurve& curve)
{
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        // interpolate(), finish(), the arctangents (as atan2_all() and
        // atan_all() take them on processors with AVX) and to_degrees(),
        // four epochs at a time without storing between them.
        const __m128i i = _mm_loadu_si128(reinterpret_cast<const __m128i*>(record + k));
        const __m256d w = _mm256_loadu_pd(weight + k);
        Interpolated v[3];
        for (std::size_t c = 0; c < 3; ++c) {
            v[c] = interpolated(i, w, work.field[c].data(), work.s0[c].data(), work.s1[c].data(), work.s2[c].data());
        }
        const Directions d =
            directions(v[0].value, v[1].value, v[2].value, v[0].variance, v[1].variance, v[2].variance);
        _mm256_storeu_pd(curve.north.data() + k, d.north);
        _mm256_storeu_pd(curve.east.data() + k, d.east);
        _mm256_storeu_pd(curve.down.data() + k, d.down);
        _mm256_storeu_pd(curve.edec.data() + k, d.edec);
        _mm256_storeu_pd(curve.einc.data() + k, d.einc);
        degrees(Sleef_atan2d4_u35avx(d.east, d.north), Sleef_atand4_u35avx(d.tangent), curve.dec.data() + k,
                curve.inc.data() + k);
    }
    return k;
}
#else
std::size_t epochs(const std::uint32_t*, const double*, std::size_t, const CurveWorkspace&, SiteCurve&)
{
    return 0;
}
#endif
#else
bool curve_loops_available()
{
    return false;
}
std::size_t epochs(const std::uint32_t*, const double*, std::size_t, const CurveWorkspace&, SiteCurve&)
{
    return 0;
}
std::size_t record_sums(const RecordColumns&, const BasisWeights&, CurveWorkspace&)
{
    return 0;
}
std::size_t interpolate(const std::uint32_t*, const double*, std::size_t, const double*, const double*, const double*,
                        const double*, double*, double*)
{
    return 0;
}
std::size_t finish(std::size_t, const double*, const double*, const double*, const double*, const double*,
                   const double*, double*, double*, double*, double*, double*, double*)
{
    return 0;
}
std::size_t to_degrees(std::size_t, double*, double*)
{
    return 0;
}
#endif

}  // namespace arven::wide
