// The site curve's record sums and epochs eight at a time.  This file is compiled for
// AVX-512 with fused multiply-adds (only where written, no contraction) and
// runs only where eight_wide_curve_available() says so.
#include "fieldwork/site_curve_eight_wide.hpp"

#include "cpu/cpu_features.hpp"

#if ARVEN_EIGHT_WIDE_CURVE_LOOPS
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "fieldwork/small_turn.hpp"
#endif

namespace arven::wide {

#if ARVEN_EIGHT_WIDE_CURVE_LOOPS
// Reports whether the processor has both AVX-512F and fused multiply-add; the result is cached in
// a function-local static, so the feature query runs only once.
bool eight_wide_curve_available()
{
    static const bool available = cpu::features().avx512f && cpu::features().fma;
    return available;
}

namespace {

// These are the same constants as the one-at-a-time evaluation uses, so that each lane's angles
// match its bits.
constexpr double REPORT_DEGREES = 180.0 / model::ANGLE_PI;
constexpr double DEGREES_PER_RADIAN = 1.0 / geometry::DEGREE;

__m512d splat(double x)
{
    return _mm512_set1_pd(x);
}

// This is the same series template as the one-at-a-time arctangent, with each multiply-add fused,
// so every lane rounds exactly as a single value would.
__m512d small_arctangent(__m512d t)
{
    return arven::small_arctangent(
        t, [](__m512d a, __m512d b, __m512d c) { return _mm512_fmadd_pd(a, b, c); },
        [](__m512d a, __m512d b) { return _mm512_mul_pd(a, b); }, splat);
}

// eight_wide_record_sums() for the weights `g` and `v` in every lane, as
// record_sums_with() in site_curve_wide.cpp forms them (`vertical_first`:
// the east sums of the variances start at the second term).
template <bool vertical_first>
std::size_t record_sums_with(const RecordColumns& columns, const __m512d (&g)[model::NBASIS][3],
                             const __m512d (&v)[model::NBASIS][3], CurveWorkspace& work)
{
    double* const field[3] = {work.north.data(), work.east.data(), work.down.data()};
    // r steps in groups of eight from record 0 past the padding record, reading up to the next
    // multiple of eight (the static_assert keeps that inside TERM_ROWS); the returned r is
    // therefore at least PADDED_RECORDS.
    std::size_t r = 0;
    for (; r < PADDED_RECORDS; r += 8) {
        __m512d f[3], a[3], d[3];
        for (std::size_t j = 0; j < model::NBASIS; ++j) {
            const __m512d coef = _mm512_loadu_pd(columns.coef[j].data() + r);
            const __m512d err2 = _mm512_loadu_pd(columns.err2[j].data() + r);
            const __m512d diff2 = _mm512_loadu_pd(columns.diff2[j].data() + r);
            for (std::size_t c = 0; c < 3; ++c) {
                // The first term is a plain product, not a fused add onto zero, to keep the
                // one-at-a-time order of operations.
                f[c] = j == 0 ? _mm512_mul_pd(coef, g[j][c]) : _mm512_fmadd_pd(coef, g[j][c], f[c]);
                // With vertical_first the east variance sums skip term 0, whose east weight is
                // zero, and begin their product at term 1 instead.
                const std::size_t first = vertical_first && c == 1 ? 1 : 0;
                if (j < first) continue;
                a[c] = j == first ? _mm512_mul_pd(err2, v[j][c]) : _mm512_fmadd_pd(err2, v[j][c], a[c]);
                d[c] = j == first ? _mm512_mul_pd(diff2, v[j][c]) : _mm512_fmadd_pd(diff2, v[j][c], d[c]);
            }
        }
        for (std::size_t c = 0; c < 3; ++c) {
            _mm512_storeu_pd(field[c] + r, f[c]);
            _mm512_storeu_pd(work.v0[c].data() + r, a[c]);
            _mm512_storeu_pd(work.v2[c].data() + r, d[c]);
        }
    }
    return r;
}

// The padded records in whole groups of eight fit the term arrays.
static_assert((PADDED_RECORDS + 7) / 8 * 8 <= TERM_ROWS, "eight records from any group's first lie in the arrays");

}  // namespace

std::size_t eight_wide_record_sums(const RecordColumns& columns, const BasisWeights& weights, CurveWorkspace& work)
{
    __m512d g[model::NBASIS][3], v[model::NBASIS][3];
    for (std::size_t j = 0; j < model::NBASIS; ++j) {
        g[j][0] = splat(weights.gn[j]);
        g[j][1] = splat(weights.ge[j]);
        g[j][2] = splat(weights.gd[j]);
        v[j][0] = splat(weights.wn[j]);
        v[j][1] = splat(weights.we[j]);
        v[j][2] = splat(weights.wd[j]);
    }
    // A zero east weight for term 0 selects the variant whose east variance sums start at the
    // second term.
    return weights.we[0] == 0.0 ? record_sums_with<true>(columns, g, v, work)
                                : record_sums_with<false>(columns, g, v, work);
}

std::size_t eight_wide_dating_epochs(const EpochPlacement& placement, const CurveWorkspace& work, SiteCurve& curve)
{
    // With library_angles set, some record's dec or inc is NaN and needs the library's arctangent
    // per epoch, which this loop does not do, so it does nothing and the narrower loops take every
    // epoch.
    if (work.library_angles) return 0;
    // The outputs' addresses in locals (the stores could otherwise change
    // them), the record terms at fixed offsets from one address.
    double* const var_dec = curve.var_dec.data();
    double* const var_inc = curve.var_inc.data();
    double* const dec_out = curve.dec.data();
    double* const inc_out = curve.inc.data();
    const std::uint32_t* const record = placement.record.data();
    const double* const weight = placement.weight.data();
    // The record terms are read as byte offsets (offsetof) from the workspace's start, so one
    // lambda can load any term array.
    const char* const base = reinterpret_cast<const char*>(&work);
    const std::size_t n = placement.record.size();
    // This is the byte step between one component's row and the next in v0, v1 and v2, taken as
    // TERM_ROWS doubles.
    constexpr std::size_t row = sizeof(double) * TERM_ROWS;  // bytes from one component's variance term to the next
    std::size_t k = 0;
    // Only whole groups of eight are done here; the loop stops at the first group that fails a
    // check, leaving the rest to the narrower loops.
    for (; k + 8 <= n; k += 8) {
        const std::uint32_t first = record[k];
        // Eight records from the group's first inside the term arrays, and
        // each epoch's record among them (an earlier one wraps to a large
        // difference).
        if (std::size_t{first} + 8 > TERM_ROWS) break;
        // Each epoch's record minus the group's first, widened to 64 bits; for example, records
        // 10, 10, 11, 12 with first 10 give lanes 0, 0, 1, 2. A record below the first wraps to a
        // huge value, so the mask below breaks.
        const __m512i lanes =
            _mm512_sub_epi64(_mm512_cvtepu32_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(record + k))),
                             _mm512_set1_epi64(first));
        if (_mm512_cmpgt_epu64_mask(lanes, _mm512_set1_epi64(7)) != 0) break;
        const char* const from = base + std::size_t{first} * sizeof(double);
        // Loads the eight entries from record `first` of the term array at byte offset `place`,
        // then permutes them so lane i holds the entry of epoch k + i's record.
        const auto term = [from, lanes](std::size_t place) {
            return _mm512_permutexvar_pd(lanes, _mm512_loadu_pd(reinterpret_cast<const double*>(from + place)));
        };
        const __m512d w = _mm512_loadu_pd(weight + k);
        // As four_epochs() in site_curve_wide.cpp forms them.
        const __m512d n0 = term(offsetof(CurveWorkspace, north));
        const __m512d e0 = term(offsetof(CurveWorkspace, east));
        const __m512d d0 = term(offsetof(CurveWorkspace, down));
        const __m512d N = _mm512_fmadd_pd(w, term(offsetof(CurveWorkspace, dnorth)), n0);
        const __m512d E = _mm512_fmadd_pd(w, term(offsetof(CurveWorkspace, deast)), e0);
        const __m512d D = _mm512_fmadd_pd(w, term(offsetof(CurveWorkspace, ddown)), d0);
        __m512d V[3];
        for (std::size_t m = 0; m < 3; ++m) {
            V[m] = _mm512_fmadd_pd(w,
                                   _mm512_fmadd_pd(w, term(offsetof(CurveWorkspace, v2) + m * row),
                                                   term(offsetof(CurveWorkspace, v1) + m * row)),
                                   term(offsetof(CurveWorkspace, v0) + m * row));
        }
        const __m512d NN = _mm512_mul_pd(N, N), EE = _mm512_mul_pd(E, E), DD = _mm512_mul_pd(D, D);
        const __m512d H2 = _mm512_add_pd(EE, NN);
        const __m512d H = _mm512_sqrt_pd(H2);
        // The variances are formed in the same order as in the one-at-a-time evaluation for
        // dating: sd2 / H2^2 and si2 / F2^2.
        const __m512d sd2 = _mm512_fmadd_pd(NN, V[1], _mm512_mul_pd(EE, V[0]));
        const __m512d VH = _mm512_div_pd(_mm512_fmadd_pd(EE, V[1], _mm512_mul_pd(NN, V[0])), H2);
        const __m512d F2 = _mm512_add_pd(DD, H2);
        const __m512d si2 = _mm512_fmadd_pd(DD, VH, _mm512_mul_pd(V[2], H2));
        _mm512_storeu_pd(var_dec + k, _mm512_div_pd(sd2, _mm512_mul_pd(H2, H2)));
        _mm512_storeu_pd(var_inc + k, _mm512_div_pd(si2, _mm512_mul_pd(F2, F2)));
        // The tangent of the horizontal turn since the record, n0 E - e0 N over n0 N + e0 E.
        const __m512d u =
            _mm512_div_pd(_mm512_fmsub_pd(n0, E, _mm512_mul_pd(e0, N)), _mm512_fmadd_pd(n0, N, _mm512_mul_pd(e0, E)));
        const __m512d h0 = term(offsetof(CurveWorkspace, horizontal));
        const __m512d v =
            _mm512_div_pd(_mm512_fmsub_pd(D, h0, _mm512_mul_pd(d0, H)), _mm512_fmadd_pd(H, h0, _mm512_mul_pd(D, d0)));
        // No NaN fallback is needed here: library_angles false means every record's dec and inc
        // are finite.
        _mm512_storeu_pd(dec_out + k, _mm512_fmadd_pd(small_arctangent(u), splat(DEGREES_PER_RADIAN),
                                                      term(offsetof(CurveWorkspace, dec))));
        _mm512_storeu_pd(inc_out + k, _mm512_fmadd_pd(small_arctangent(v), splat(REPORT_DEGREES),
                                                      term(offsetof(CurveWorkspace, inc))));
    }
    // k is a multiple of eight and counts the epochs written to all four outputs.
    return k;
}

#else
// Without the eight-wide build, nothing is done here, so the narrower loops handle every record
// and epoch.
bool eight_wide_curve_available()
{
    return false;
}
std::size_t eight_wide_record_sums(const RecordColumns&, const BasisWeights&, CurveWorkspace&)
{
    return 0;
}
std::size_t eight_wide_dating_epochs(const EpochPlacement&, const CurveWorkspace&, SiteCurve&)
{
    return 0;
}
#endif

}  // namespace arven::wide
