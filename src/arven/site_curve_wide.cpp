// The site curve's loops four at a time.  This file is compiled for AVX2
// with fused multiply-adds (only where written, no contraction) and runs
// only where curve_loops_available() says so.
#include "arven/site_curve_wide.hpp"

#if ARVEN_WIDE_CURVE_LOOPS
#include <immintrin.h>
#include <sleef.h>

#include <cstddef>

#include "arven/small_turn.hpp"
#endif

namespace arven::wide {

#if ARVEN_WIDE_CURVE_LOOPS
namespace {

// These are the same constants as the one-at-a-time loop uses, so each lane converts angles the
// way it does.
constexpr double REPORT_DEGREES = 180.0 / model::ANGLE_PI;
constexpr double DEGREES_PER_RADIAN = 1.0 / geometry::DEGREE;

// Broadcasts x to all four lanes. It also serves as the constant maker the shared series
// arctangent takes.
__m256d splat(double x)
{
    return _mm256_set1_pd(x);
}

// A value a + w (b + w c), as the one-at-a-time loop forms it.
__m256d quadratic(__m256d w, __m256d a, __m256d b, __m256d c)
{
    // v0, v1 and v2 hold the three per-record variance sums, so this is V(w) for each lane. For
    // example, w = 0.5, a = 4, b = 2, c = 1 gives 4 + 0.5 (2 + 0.5) = 5.25.
    return _mm256_fmadd_pd(w, _mm256_fmadd_pd(w, c, b), a);
}

__m256d small_arctangent(__m256d t)
{
    // Handing the shared series template fused multiply-add, multiply and splat lets the four
    // lanes follow the scalar series term for term.
    return arven::small_arctangent(
        t, [](__m256d a, __m256d b, __m256d c) { return _mm256_fmadd_pd(a, b, c); },
        [](__m256d a, __m256d b) { return _mm256_mul_pd(a, b); }, splat);
}

// The library's declination (degrees, (-180, 180]) and inclination
// (degrees) of four directions, as the one-at-a-time loop forms them.
__m256d library_declination(__m256d north, __m256d east)
{
    // SLEEF's four-lane atan2 gives radians, which are divided by geometry::DEGREE as the scalar
    // version divides.
    const __m256d d = _mm256_div_pd(Sleef_atan2d4_u35avx(east, north), splat(geometry::DEGREE));
    // Lanes at or below -180 get 360 added, so -180 becomes 180 and the range stays (-180, 180].
    // This ordered comparison is false for NaN, so NaN lanes pass through unchanged.
    const __m256d wrap = _mm256_cmp_pd(d, splat(-180.0), _CMP_LE_OQ);
    return _mm256_blendv_pd(d, _mm256_add_pd(d, splat(360.0)), wrap);
}

__m256d library_inclination(__m256d down, __m256d horizontal)
{
    const __m256d a = Sleef_atand4_u35avx(_mm256_div_pd(down, horizontal));
    // Multiply by 180, then divide by ANGLE_PI, in the same order as the scalar
    // library_inclination.
    return _mm256_div_pd(_mm256_mul_pd(a, splat(180.0)), splat(model::ANGLE_PI));
}

}  // namespace

bool curve_loops_available()
{
    // The CPU is queried once per process, on the first call. Both features are required because
    // the loops use AVX2 vectors and fused multiply-adds.
    static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return available;
}

std::size_t record_sums(const RecordColumns& columns, const BasisWeights& weights, CurveWorkspace& work)
{
    // The weights in every lane once, so that the sums take them from memory.
    __m256d g[model::NBASIS][3], v[model::NBASIS][3];
    for (std::size_t j = 0; j < model::NBASIS; ++j) {
        g[j][0] = splat(weights.gn[j]);
        g[j][1] = splat(weights.ge[j]);
        g[j][2] = splat(weights.gd[j]);
        v[j][0] = splat(weights.wn[j]);
        v[j][1] = splat(weights.we[j]);
        v[j][2] = splat(weights.wd[j]);
    }
    double* const field[3] = {work.north.data(), work.east.data(), work.down.data()};
    // The return value is the first record not summed. The caller's scalar record_sums completes
    // the PADDED_RECORDS mod 4 records left over.
    std::size_t r = 0;
    // Groups end at PADDED_RECORDS, so the unaligned loads never read past the end of a row.
    for (; r + 4 <= PADDED_RECORDS; r += 4) {
        __m256d f[3], a[3], b[3], d[3];
        {
            const __m256d coef = _mm256_loadu_pd(columns.coef[0].data() + r);
            const __m256d err2 = _mm256_loadu_pd(columns.err2[0].data() + r);
            const __m256d cross = _mm256_loadu_pd(columns.cross[0].data() + r);
            const __m256d diff2 = _mm256_loadu_pd(columns.diff2[0].data() + r);
            for (std::size_t c = 0; c < 3; ++c) {
                // The first term is a plain product, not a fused one, because the scalar sums also
                // start that way; later terms then accumulate for j ascending in the same order.
                f[c] = _mm256_mul_pd(coef, g[0][c]);
                a[c] = _mm256_mul_pd(err2, v[0][c]);
                b[c] = _mm256_mul_pd(cross, v[0][c]);
                d[c] = _mm256_mul_pd(diff2, v[0][c]);
            }
        }
        for (std::size_t j = 1; j < model::NBASIS; ++j) {
            const __m256d coef = _mm256_loadu_pd(columns.coef[j].data() + r);
            const __m256d err2 = _mm256_loadu_pd(columns.err2[j].data() + r);
            const __m256d cross = _mm256_loadu_pd(columns.cross[j].data() + r);
            const __m256d diff2 = _mm256_loadu_pd(columns.diff2[j].data() + r);
            for (std::size_t c = 0; c < 3; ++c) {
                f[c] = _mm256_fmadd_pd(coef, g[j][c], f[c]);
                a[c] = _mm256_fmadd_pd(err2, v[j][c], a[c]);
                b[c] = _mm256_fmadd_pd(cross, v[j][c], b[c]);
                d[c] = _mm256_fmadd_pd(diff2, v[j][c], d[c]);
            }
        }
        for (std::size_t c = 0; c < 3; ++c) {
            _mm256_storeu_pd(field[c] + r, f[c]);
            _mm256_storeu_pd(work.v0[c].data() + r, a[c]);
            _mm256_storeu_pd(work.v1[c].data() + r, b[c]);
            _mm256_storeu_pd(work.v2[c].data() + r, d[c]);
        }
    }
    return r;
}

std::size_t record_angles(CurveWorkspace& work)
{
    const __m256d nan = splat(__builtin_nan(""));
    // A mask of every bit except the sign bit: AND with it gives the absolute value.
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffff));
    std::size_t r = 0;
    // The bound is NRECORDS, not PADDED_RECORDS, because each interval also reads record r + 1.
    // The padded last record is the furthest one read.
    for (; r + 4 <= model::NRECORDS; r += 4) {
        const __m256d n = _mm256_loadu_pd(work.north.data() + r);
        const __m256d e = _mm256_loadu_pd(work.east.data() + r);
        const __m256d d = _mm256_loadu_pd(work.down.data() + r);
        const __m256d n1 = _mm256_loadu_pd(work.north.data() + r + 1);
        const __m256d e1 = _mm256_loadu_pd(work.east.data() + r + 1);
        const __m256d d1 = _mm256_loadu_pd(work.down.data() + r + 1);
        _mm256_storeu_pd(work.dnorth.data() + r, _mm256_sub_pd(n1, n));
        _mm256_storeu_pd(work.deast.data() + r, _mm256_sub_pd(e1, e));
        _mm256_storeu_pd(work.ddown.data() + r, _mm256_sub_pd(d1, d));
        const __m256d h = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(e, e), _mm256_mul_pd(n, n)));
        _mm256_storeu_pd(work.horizontal.data() + r, h);
        const __m256d dec = library_declination(n, e);
        const __m256d inc = library_inclination(d, h);
        // along and across are the dot product and the vertical cross-product component of
        // consecutive horizontal fields.
        const __m256d along = _mm256_add_pd(_mm256_mul_pd(n, n1), _mm256_mul_pd(e, e1));
        const __m256d across = _mm256_sub_pd(_mm256_mul_pd(n, e1), _mm256_mul_pd(e, n1));
        // A lane takes the series only if along > 0, |across| <= SMALL_TURN along and |dec| <=
        // SERIES_DECLINATION_LIMIT. The ordered comparisons are false on NaN, so such lanes fall
        // to the library.
        const __m256d dec_series = _mm256_and_pd(
            _mm256_and_pd(
                _mm256_cmp_pd(along, _mm256_setzero_pd(), _CMP_GT_OQ),
                _mm256_cmp_pd(_mm256_and_pd(across, magnitude), _mm256_mul_pd(splat(SMALL_TURN), along), _CMP_LE_OQ)),
            _mm256_cmp_pd(_mm256_and_pd(dec, magnitude), splat(SERIES_DECLINATION_LIMIT), _CMP_LE_OQ));
        const __m256d dot = _mm256_add_pd(along, _mm256_mul_pd(d, d1));
        const __m256d cx = _mm256_sub_pd(_mm256_mul_pd(e, d1), _mm256_mul_pd(d, e1));
        const __m256d cy = _mm256_sub_pd(_mm256_mul_pd(d, n1), _mm256_mul_pd(n, d1));
        const __m256d cross2 =
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(cx, cx), _mm256_mul_pd(cy, cy)), _mm256_mul_pd(across, across));
        const __m256d inc_series = _mm256_and_pd(
            _mm256_cmp_pd(dot, _mm256_setzero_pd(), _CMP_GT_OQ),
            _mm256_cmp_pd(cross2, _mm256_mul_pd(splat(SMALL_TURN * SMALL_TURN), _mm256_mul_pd(dot, dot)), _CMP_LE_OQ));
        // Lanes that fail keep NaN as a marker, and epochs() later replaces those with the
        // library's angles.
        _mm256_storeu_pd(work.dec.data() + r, _mm256_blendv_pd(nan, dec, dec_series));
        _mm256_storeu_pd(work.inc.data() + r, _mm256_blendv_pd(nan, inc, inc_series));
    }
    return r;
}

// Returns the number of epochs done, in groups of four; the scalar epochs() finishes the rest.
std::size_t epochs(const std::uint32_t* record, const double* weight, std::size_t n, const CurveWorkspace& work,
                   SiteCurve& curve)
{
    // The outputs' addresses in locals (the stores could otherwise change
    // them), the record terms at fixed offsets from one address.
    double* const north = curve.north.data();
    double* const east = curve.east.data();
    double* const down = curve.down.data();
    double* const edec = curve.edec.data();
    double* const einc = curve.einc.data();
    double* const dec_out = curve.dec.data();
    double* const inc_out = curve.inc.data();
    const char* base = reinterpret_cast<const char*>(&work);
    // Each lane loads the double at byte offset plus 8 times its 32-bit record index from the
    // start of the workspace. So every row read this way must lie inside the CurveWorkspace object
    // itself.
    const auto term = [&base](std::size_t offset, __m128i i) {
        const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
        return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), reinterpret_cast<const double*>(base + offset), i, all, 8);
    };
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        // The terms' address hidden from the optimiser at each group, so that
        // it addresses them as this one register plus a fixed offset instead
        // of holding eighteen addresses (more than there are registers).
        asm("" : "+r"(base));
        // Four 32-bit record indices, matching EpochPlacement's uint32_t records.
        const __m128i i = _mm_loadu_si128(reinterpret_cast<const __m128i*>(record + k));
        const __m256d w = _mm256_loadu_pd(weight + k);
        const __m256d n0 = term(offsetof(CurveWorkspace, north), i);
        const __m256d e0 = term(offsetof(CurveWorkspace, east), i);
        const __m256d d0 = term(offsetof(CurveWorkspace, down), i);
        const __m256d N = _mm256_fmadd_pd(w, term(offsetof(CurveWorkspace, dnorth), i), n0);
        const __m256d E = _mm256_fmadd_pd(w, term(offsetof(CurveWorkspace, deast), i), e0);
        const __m256d D = _mm256_fmadd_pd(w, term(offsetof(CurveWorkspace, ddown), i), d0);
        _mm256_storeu_pd(north + k, N);
        _mm256_storeu_pd(east + k, E);
        _mm256_storeu_pd(down + k, D);
        // row is the byte size of one component's row, so offset + c row picks north, east or down
        // for c = 0, 1, 2.
        constexpr std::size_t row = sizeof(work.v0[0]);
        __m256d V[3];
        for (std::size_t c = 0; c < 3; ++c) {
            V[c] = quadratic(w, term(offsetof(CurveWorkspace, v0) + c * row, i),
                             term(offsetof(CurveWorkspace, v1) + c * row, i),
                             term(offsetof(CurveWorkspace, v2) + c * row, i));
        }
        const __m256d NN = _mm256_mul_pd(N, N), EE = _mm256_mul_pd(E, E), DD = _mm256_mul_pd(D, D);
        const __m256d H2 = _mm256_add_pd(EE, NN);
        const __m256d H = _mm256_sqrt_pd(H2);
        // The declination error is sqrt(N² VE + E² VN) / H² radians. For example, N = 20000, E = 0
        // and VE = 400 give 4e5 / 4e8 = 1e-3 rad, about 0.057 degrees.
        const __m256d sd = _mm256_sqrt_pd(_mm256_fmadd_pd(NN, V[1], _mm256_mul_pd(EE, V[0])));
        _mm256_storeu_pd(edec + k, _mm256_mul_pd(_mm256_div_pd(sd, H2), splat(REPORT_DEGREES)));
        // This is the variance of the horizontal intensity, (E² VE + N² VN) / H², which enters the
        // inclination error.
        const __m256d VH = _mm256_div_pd(_mm256_fmadd_pd(EE, V[1], _mm256_mul_pd(NN, V[0])), H2);
        const __m256d F2 = _mm256_add_pd(DD, H2);
        const __m256d si = _mm256_sqrt_pd(_mm256_fmadd_pd(DD, VH, _mm256_mul_pd(V[2], H2)));
        _mm256_storeu_pd(einc + k, _mm256_mul_pd(_mm256_div_pd(si, F2), splat(REPORT_DEGREES)));
        // u and v are the tangents of the turn from the record's field to the epoch's, in the
        // horizontal plane and in the (horizontal, down) plane. Their arctangents are added to the
        // record's angles.
        const __m256d u =
            _mm256_div_pd(_mm256_fmsub_pd(n0, E, _mm256_mul_pd(e0, N)), _mm256_fmadd_pd(n0, N, _mm256_mul_pd(e0, E)));
        const __m256d h0 = term(offsetof(CurveWorkspace, horizontal), i);
        const __m256d v =
            _mm256_div_pd(_mm256_fmsub_pd(D, h0, _mm256_mul_pd(d0, H)), _mm256_fmadd_pd(H, h0, _mm256_mul_pd(D, d0)));
        __m256d dec =
            _mm256_fmadd_pd(small_arctangent(u), splat(DEGREES_PER_RADIAN), term(offsetof(CurveWorkspace, dec), i));
        __m256d inc =
            _mm256_fmadd_pd(small_arctangent(v), splat(REPORT_DEGREES), term(offsetof(CurveWorkspace, inc), i));
        // Epochs in intervals whose turn is too large take the library's.
        if (_mm256_movemask_pd(_mm256_cmp_pd(dec, inc, _CMP_UNORD_Q)) != 0) {
            dec = _mm256_blendv_pd(dec, library_declination(N, E), _mm256_cmp_pd(dec, dec, _CMP_UNORD_Q));
            inc = _mm256_blendv_pd(inc, library_inclination(D, H), _mm256_cmp_pd(inc, inc, _CMP_UNORD_Q));
        }
        _mm256_storeu_pd(dec_out + k, dec);
        _mm256_storeu_pd(inc_out + k, inc);
    }
    return k;
}
#else
// Without the wide build, every function here reports nothing done, and the scalar loops handle
// all records and epochs.
bool curve_loops_available()
{
    return false;
}
std::size_t record_sums(const RecordColumns&, const BasisWeights&, CurveWorkspace&)
{
    return 0;
}
std::size_t record_angles(CurveWorkspace&)
{
    return 0;
}
std::size_t epochs(const std::uint32_t*, const double*, std::size_t, const CurveWorkspace&, SiteCurve&)
{
    return 0;
}
#endif

}  // namespace arven::wide
