// The site curve's loops four at a time.  This file is compiled for AVX2
// with fused multiply-adds (only where written, no contraction) and runs
// only where curve_loops_available() says so.
#include "fieldwork/site_curve_wide.hpp"

#if ARVEN_WIDE_CURVE_LOOPS
#include <immintrin.h>
#include <sleef.h>

#include <algorithm>
#include <cstddef>

#include "fieldwork/site_curve_eight_wide.hpp"
#include "fieldwork/small_turn.hpp"
#include "cpu/cpu_features.hpp"
#endif

namespace arven::wide {

#if ARVEN_WIDE_CURVE_LOOPS
namespace {

constexpr double REPORT_DEGREES = 180.0 / model::ANGLE_PI;
constexpr double DEGREES_PER_RADIAN = 1.0 / geometry::DEGREE;

__m256d splat(double x)
{
    return _mm256_set1_pd(x);
}

// A value a + w (b + w c), as the one-at-a-time loop forms it.
__m256d quadratic(__m256d w, __m256d a, __m256d b, __m256d c)
{
    return _mm256_fmadd_pd(w, _mm256_fmadd_pd(w, c, b), a);
}

__m256d small_arctangent(__m256d t)
{
    return arven::small_arctangent(
        t, [](__m256d a, __m256d b, __m256d c) { return _mm256_fmadd_pd(a, b, c); },
        [](__m256d a, __m256d b) { return _mm256_mul_pd(a, b); }, splat);
}

// The library's declination (degrees, (-180, 180]) and inclination
// (degrees) of four directions, as the one-at-a-time loop forms them.
__m256d library_declination(__m256d north, __m256d east)
{
    const __m256d d = _mm256_div_pd(Sleef_atan2d4_u35avx(east, north), splat(geometry::DEGREE));
    const __m256d wrap = _mm256_cmp_pd(d, splat(-180.0), _CMP_LE_OQ);
    return _mm256_blendv_pd(d, _mm256_add_pd(d, splat(360.0)), wrap);
}

__m256d library_inclination(__m256d down, __m256d horizontal)
{
    const __m256d a = Sleef_atand4_u35avx(_mm256_div_pd(down, horizontal));
    return _mm256_div_pd(_mm256_mul_pd(a, splat(180.0)), splat(model::ANGLE_PI));
}

}  // namespace

bool curve_loops_available()
{
    static const bool available = cpu::features().avx2 && cpu::features().fma;
    return available;
}

namespace {

// record_sums() for the weights `g` and `v` in every lane; with
// `vertical_first` the first basis term's east weight of the variances is
// zero and left out of their east sums.  Every product of those sums is a
// square times a weight of at least zero, so a zero term added to the next
// changes nothing: the same bits either way.
template <bool vertical_first>
std::size_t record_sums_with(const RecordColumns& columns, const __m256d (&g)[model::NBASIS][3],
                             const __m256d (&v)[model::NBASIS][3], CurveWorkspace& work)
{
    double* const field[3] = {work.north.data(), work.east.data(), work.down.data()};
    std::size_t r = 0;
    for (; r < PADDED_RECORDS; r += 4) {
        __m256d f[3], a[3], d[3];
        for (std::size_t j = 0; j < model::NBASIS; ++j) {
            const __m256d coef = _mm256_loadu_pd(columns.coef[j].data() + r);
            const __m256d err2 = _mm256_loadu_pd(columns.err2[j].data() + r);
            const __m256d diff2 = _mm256_loadu_pd(columns.diff2[j].data() + r);
            for (std::size_t c = 0; c < 3; ++c) {
                f[c] = j == 0 ? _mm256_mul_pd(coef, g[j][c]) : _mm256_fmadd_pd(coef, g[j][c], f[c]);
                // The east variances start at the second term where the
                // first has no east part.
                const std::size_t first = vertical_first && c == 1 ? 1 : 0;
                if (j < first) continue;
                a[c] = j == first ? _mm256_mul_pd(err2, v[j][c]) : _mm256_fmadd_pd(err2, v[j][c], a[c]);
                d[c] = j == first ? _mm256_mul_pd(diff2, v[j][c]) : _mm256_fmadd_pd(diff2, v[j][c], d[c]);
            }
        }
        for (std::size_t c = 0; c < 3; ++c) {
            _mm256_storeu_pd(field[c] + r, f[c]);
            _mm256_storeu_pd(work.v0[c].data() + r, a[c]);
            _mm256_storeu_pd(work.v2[c].data() + r, d[c]);
        }
    }
    return r;
}

}  // namespace

std::size_t record_sums(const RecordColumns& columns, const BasisWeights& weights, CurveWorkspace& work)
{
    if (work.eight_wide_loops && eight_wide_curve_available()) return eight_wide_record_sums(columns, weights, work);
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
    // The constant basis function is vertical in the cap frame, so its east
    // weight of the variances is zero for every site of the cap model.
    return weights.we[0] == 0.0 ? record_sums_with<true>(columns, g, v, work)
                                : record_sums_with<false>(columns, g, v, work);
}

namespace {

// The turns over four record intervals from the components at their first
// records (n, e, d) and at the next (n1, e1, d1), as interval_turn() in
// site_curve.cpp forms them; the masks are all ones where the series covers
// the turn.
struct IntervalTurns {
    __m256d along, across, dec_series, inc_series;
};

IntervalTurns interval_turns(__m256d n, __m256d e, __m256d d, __m256d n1, __m256d e1, __m256d d1, __m256d dec)
{
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffff));
    const __m256d zero = _mm256_setzero_pd();
    IntervalTurns t;
    t.along = _mm256_add_pd(_mm256_mul_pd(n, n1), _mm256_mul_pd(e, e1));
    t.across = _mm256_sub_pd(_mm256_mul_pd(n, e1), _mm256_mul_pd(e, n1));
    const __m256d small =
        _mm256_cmp_pd(_mm256_and_pd(t.across, magnitude), _mm256_mul_pd(splat(SMALL_TURN), t.along), _CMP_LE_OQ);
    const __m256d unwrapped = _mm256_cmp_pd(_mm256_and_pd(dec, magnitude), splat(SERIES_DECLINATION_LIMIT), _CMP_LE_OQ);
    t.dec_series = _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(t.along, zero, _CMP_GT_OQ), small), unwrapped);
    const __m256d dot = _mm256_add_pd(t.along, _mm256_mul_pd(d, d1));
    const __m256d cx = _mm256_sub_pd(_mm256_mul_pd(e, d1), _mm256_mul_pd(d, e1));
    const __m256d cy = _mm256_sub_pd(_mm256_mul_pd(d, n1), _mm256_mul_pd(n, d1));
    const __m256d cross2 =
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(cx, cx), _mm256_mul_pd(cy, cy)), _mm256_mul_pd(t.across, t.across));
    t.inc_series = _mm256_and_pd(
        _mm256_cmp_pd(dot, zero, _CMP_GT_OQ),
        _mm256_cmp_pd(cross2, _mm256_mul_pd(splat(SMALL_TURN * SMALL_TURN), _mm256_mul_pd(dot, dot)), _CMP_LE_OQ));
    return t;
}

// Entries r .. r + 15 of `column` as four rows: row k holds records
// r + k, r + 4 + k, r + 8 + k, r + 12 + k, so that each record stands in the
// lane of the record before it in the row before.
struct Rows {
    __m256d row[4];
};

// Turns four vectors of four into four rows of four (a 4 x 4 transposition,
// its own inverse).
Rows transposed(__m256d a0, __m256d a1, __m256d a2, __m256d a3)
{
    const __m256d t0 = _mm256_unpacklo_pd(a0, a1), t1 = _mm256_unpackhi_pd(a0, a1);
    const __m256d t2 = _mm256_unpacklo_pd(a2, a3), t3 = _mm256_unpackhi_pd(a2, a3);
    return {{_mm256_permute2f128_pd(t0, t2, 0x20), _mm256_permute2f128_pd(t1, t3, 0x20),
             _mm256_permute2f128_pd(t0, t2, 0x31), _mm256_permute2f128_pd(t1, t3, 0x31)}};
}

Rows rows(const double* column)
{
    return transposed(_mm256_loadu_pd(column), _mm256_loadu_pd(column + 4), _mm256_loadu_pd(column + 8),
                      _mm256_loadu_pd(column + 12));
}

// Stores four rows (as rows() arranges them) to entries r .. r + 15 of
// `column`.
void store_rows(double* column, const Rows& rows)
{
    const Rows a = transposed(rows.row[0], rows.row[1], rows.row[2], rows.row[3]);
    for (std::size_t m = 0; m < 4; ++m) _mm256_storeu_pd(column + 4 * m, a.row[m]);
}

// The records after the last row's (r + 4, r + 8, r + 12, r + 16), from the
// first row and `column`.
__m256d after_last_row(const Rows& rows, const double* column)
{
    const __m256d shifted = _mm256_permute4x64_pd(rows.row[0], _MM_SHUFFLE(3, 3, 2, 1));
    return _mm256_blend_pd(shifted, _mm256_broadcast_sd(column + 16), 0x8);
}

}  // namespace

std::size_t record_angles(CurveWorkspace& work)
{
    const __m256d nan = splat(__builtin_nan(""));
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    // Lanes where some record interval takes the library's angles.
    __m256d library = _mm256_setzero_pd();
    std::size_t r = 0;
    for (; r < model::NRECORDS; r += 16) {
        for (std::size_t quarter = r; quarter < r + 16; quarter += 4) {
            const __m256d n = _mm256_loadu_pd(work.north.data() + quarter);
            const __m256d e = _mm256_loadu_pd(work.east.data() + quarter);
            const __m256d d = _mm256_loadu_pd(work.down.data() + quarter);
            _mm256_storeu_pd(work.dnorth.data() + quarter,
                             _mm256_sub_pd(_mm256_loadu_pd(work.north.data() + quarter + 1), n));
            _mm256_storeu_pd(work.deast.data() + quarter,
                             _mm256_sub_pd(_mm256_loadu_pd(work.east.data() + quarter + 1), e));
            _mm256_storeu_pd(work.ddown.data() + quarter,
                             _mm256_sub_pd(_mm256_loadu_pd(work.down.data() + quarter + 1), d));
            for (std::size_t c = 0; c < 3; ++c) {
                const __m256d v0 = _mm256_loadu_pd(work.v0[c].data() + quarter);
                const __m256d next = _mm256_loadu_pd(work.v0[c].data() + quarter + 1);
                const __m256d v2 = _mm256_loadu_pd(work.v2[c].data() + quarter);
                _mm256_storeu_pd(work.v1[c].data() + quarter, _mm256_sub_pd(_mm256_sub_pd(next, v0), v2));
            }
            _mm256_storeu_pd(work.horizontal.data() + quarter,
                             _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(e, e), _mm256_mul_pd(n, n))));
        }
        // Which lanes of each row hold records (rather than spare rows), so
        // that only they count towards the library's angles: every lane but
        // in the last group.
        __m256d counted[4] = {all, all, all, all};
        if (r + 16 > model::NRECORDS) {
            const __m256d last = splat(static_cast<double>(model::NRECORDS - 1));
            for (std::size_t k = 0; k < 4; ++k) {
                const __m256d record =
                    _mm256_add_pd(_mm256_setr_pd(0.0, 4.0, 8.0, 12.0), splat(static_cast<double>(r + k)));
                counted[k] = _mm256_cmp_pd(record, last, _CMP_LE_OQ);
            }
        }
        const Rows n = rows(work.north.data() + r), e = rows(work.east.data() + r), d = rows(work.down.data() + r),
                   h = rows(work.horizontal.data() + r);
        const __m256d n4 = after_last_row(n, work.north.data() + r), e4 = after_last_row(e, work.east.data() + r),
                      d4 = after_last_row(d, work.down.data() + r);
        // The library's angles on the first row, then each row's from the
        // row before by the series where the interval between them is
        // covered (the library's otherwise), as in site_curve.cpp.  The rows
        // are unrolled so that they stay in registers.
        Rows dec, inc;
        dec.row[0] = library_declination(n.row[0], e.row[0]);
        inc.row[0] = library_inclination(d.row[0], h.row[0]);
#pragma GCC unroll 4
        for (std::size_t k = 0; k < 4; ++k) {
            const __m256d n1 = k < 3 ? n.row[k + 1] : n4, e1 = k < 3 ? e.row[k + 1] : e4,
                          d1 = k < 3 ? d.row[k + 1] : d4;
            const IntervalTurns turn = interval_turns(n.row[k], e.row[k], d.row[k], n1, e1, d1, dec.row[k]);
            const __m256d covered = _mm256_and_pd(turn.dec_series, turn.inc_series);
            if (k < 3) {
                __m256d dec1 = _mm256_fmadd_pd(small_arctangent(_mm256_div_pd(turn.across, turn.along)),
                                               splat(DEGREES_PER_RADIAN), dec.row[k]);
                const __m256d h0 = h.row[k], h1 = h.row[k + 1], d0 = d.row[k];
                const __m256d v = _mm256_div_pd(_mm256_fmsub_pd(d1, h0, _mm256_mul_pd(d0, h1)),
                                                _mm256_fmadd_pd(h1, h0, _mm256_mul_pd(d1, d0)));
                __m256d inc1 = _mm256_fmadd_pd(small_arctangent(v), splat(REPORT_DEGREES), inc.row[k]);
                if (_mm256_movemask_pd(covered) != 0xf) [[unlikely]] {
                    dec1 = _mm256_blendv_pd(library_declination(n1, e1), dec1, turn.dec_series);
                    inc1 = _mm256_blendv_pd(library_inclination(d1, h1), inc1, turn.inc_series);
                }
                dec.row[k + 1] = dec1;
                inc.row[k + 1] = inc1;
            }
            dec.row[k] = _mm256_blendv_pd(nan, dec.row[k], turn.dec_series);
            inc.row[k] = _mm256_blendv_pd(nan, inc.row[k], turn.inc_series);
            library = _mm256_or_pd(library, _mm256_andnot_pd(covered, counted[k]));
        }
        store_rows(work.dec.data() + r, dec);
        store_rows(work.inc.data() + r, inc);
    }
    work.library_angles = _mm256_movemask_pd(library) != 0;
    return r;
}

namespace {

// The epoch loop's constants, each in every lane.  The loop reads them
// through a pointer the compiler cannot see through, so that each is an
// operand in memory of the instruction that uses it instead of a register
// held (or spilled and reloaded) across the loop.
struct alignas(32) Lanes {
    double lane[4];
};
constexpr Lanes in_every_lane(double x)
{
    return {{x, x, x, x}};
}
enum EpochConstant : std::size_t {
    SERIES_0,  // SERIES_0 + j: SMALL_TURN_SERIES[j]
    DEC_DEGREES = SERIES_0 + SMALL_TURN_SERIES.size(),
    INC_DEGREES,
    EPOCH_CONSTANTS
};
constexpr Lanes EPOCH_CONSTANT_TABLE[EPOCH_CONSTANTS] = {
    in_every_lane(SMALL_TURN_SERIES[0]), in_every_lane(SMALL_TURN_SERIES[1]), in_every_lane(SMALL_TURN_SERIES[2]),
    in_every_lane(SMALL_TURN_SERIES[3]), in_every_lane(SMALL_TURN_SERIES[4]), in_every_lane(DEGREES_PER_RADIAN),
    in_every_lane(REPORT_DEGREES)};
static_assert(SMALL_TURN_SERIES.size() == 5, "the table lists every coefficient of the series");

// The table behind an opaque pointer.
const Lanes* epoch_constants()
{
    const Lanes* table = EPOCH_CONSTANT_TABLE;
    asm("" : "+r"(table));
    return table;
}

__m256d operand(const Lanes* table, std::size_t c)
{
    return _mm256_load_pd(table[c].lane);
}

// The place in the table of the series' coefficient x (the series names its
// coefficients by value; the place is found when the loop is compiled).
constexpr std::size_t series_place(double x)
{
    std::size_t j = 0;
    while (j + 1 < SMALL_TURN_SERIES.size() && SMALL_TURN_SERIES[j] != x) ++j;
    return SERIES_0 + j;
}

// The series' arctangent of four tangents, its coefficients from `table`.
__m256d small_arctangent(__m256d t, const Lanes* table)
{
    return arven::small_arctangent(
        t, [](__m256d a, __m256d b, __m256d c) { return _mm256_fmadd_pd(a, b, c); },
        [](__m256d a, __m256d b) { return _mm256_mul_pd(a, b); },
        [table](double x) { return operand(table, series_place(x)); });
}

// The outputs of epochs(); those of the other form are null.
struct CurveColumns {
    double *north, *east, *down, *edec, *einc, *var_dec, *var_inc, *dec, *inc;
};

// The curve at epochs k .. k + 3 (weights w) into `out`, their record terms
// from term(offset), offset the term's place in CurveWorkspace (bytes), the
// constants from `c`; the library's angles where their interval is marked
// for it if `library`; the form for dating if `dating`.
template <bool library, bool dating, typename Term>
[[gnu::always_inline]] inline void four_epochs(Term term, __m256d w, std::size_t k, const CurveColumns& out,
                                               const Lanes* c)
{
    const __m256d n0 = term(offsetof(CurveWorkspace, north));
    const __m256d e0 = term(offsetof(CurveWorkspace, east));
    const __m256d d0 = term(offsetof(CurveWorkspace, down));
    const __m256d N = _mm256_fmadd_pd(w, term(offsetof(CurveWorkspace, dnorth)), n0);
    const __m256d E = _mm256_fmadd_pd(w, term(offsetof(CurveWorkspace, deast)), e0);
    const __m256d D = _mm256_fmadd_pd(w, term(offsetof(CurveWorkspace, ddown)), d0);
    if (!dating) {
        _mm256_storeu_pd(out.north + k, N);
        _mm256_storeu_pd(out.east + k, E);
        _mm256_storeu_pd(out.down + k, D);
    }
    constexpr std::size_t row = sizeof(double) * TERM_ROWS;  // bytes from one component's variance term to the next
    __m256d V[3];
    for (std::size_t m = 0; m < 3; ++m) {
        V[m] = quadratic(w, term(offsetof(CurveWorkspace, v0) + m * row), term(offsetof(CurveWorkspace, v1) + m * row),
                         term(offsetof(CurveWorkspace, v2) + m * row));
    }
    const __m256d NN = _mm256_mul_pd(N, N), EE = _mm256_mul_pd(E, E), DD = _mm256_mul_pd(D, D);
    const __m256d H2 = _mm256_add_pd(EE, NN);
    const __m256d H = _mm256_sqrt_pd(H2);
    const __m256d sd2 = _mm256_fmadd_pd(NN, V[1], _mm256_mul_pd(EE, V[0]));
    const __m256d VH = _mm256_div_pd(_mm256_fmadd_pd(EE, V[1], _mm256_mul_pd(NN, V[0])), H2);
    const __m256d F2 = _mm256_add_pd(DD, H2);
    const __m256d si2 = _mm256_fmadd_pd(DD, VH, _mm256_mul_pd(V[2], H2));
    if (dating) {
        _mm256_storeu_pd(out.var_dec + k, _mm256_div_pd(sd2, _mm256_mul_pd(H2, H2)));
        _mm256_storeu_pd(out.var_inc + k, _mm256_div_pd(si2, _mm256_mul_pd(F2, F2)));
    } else {
        _mm256_storeu_pd(out.edec + k, _mm256_div_pd(_mm256_sqrt_pd(sd2), H2));
        _mm256_storeu_pd(out.einc + k, _mm256_div_pd(_mm256_sqrt_pd(si2), F2));
    }
    const __m256d u =
        _mm256_div_pd(_mm256_fmsub_pd(n0, E, _mm256_mul_pd(e0, N)), _mm256_fmadd_pd(n0, N, _mm256_mul_pd(e0, E)));
    const __m256d h0 = term(offsetof(CurveWorkspace, horizontal));
    const __m256d v =
        _mm256_div_pd(_mm256_fmsub_pd(D, h0, _mm256_mul_pd(d0, H)), _mm256_fmadd_pd(H, h0, _mm256_mul_pd(D, d0)));
    __m256d dec = _mm256_fmadd_pd(small_arctangent(u, c), operand(c, DEC_DEGREES), term(offsetof(CurveWorkspace, dec)));
    __m256d inc = _mm256_fmadd_pd(small_arctangent(v, c), operand(c, INC_DEGREES), term(offsetof(CurveWorkspace, inc)));
    // Epochs in intervals whose turn is too large take the library's.
    if (library && _mm256_movemask_pd(_mm256_cmp_pd(dec, inc, _CMP_UNORD_Q)) != 0) {
        dec = _mm256_blendv_pd(dec, library_declination(N, E), _mm256_cmp_pd(dec, dec, _CMP_UNORD_Q));
        inc = _mm256_blendv_pd(inc, library_inclination(D, H), _mm256_cmp_pd(inc, inc, _CMP_UNORD_Q));
    }
    _mm256_storeu_pd(out.dec + k, dec);
    _mm256_storeu_pd(out.inc + k, inc);
}

// The record terms of four epochs whose records are record[0 .. 3], each
// gathered from the workspace at `base` (term(offset) as four_epochs() takes it).
auto gathered_terms(const char* base, const std::uint32_t* record)
{
    const __m128i i = _mm_loadu_si128(reinterpret_cast<const __m128i*>(record));
    return [base, i](std::size_t place) {
        const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
        return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), reinterpret_cast<const double*>(base + place), i, all, 8);
    };
}

// epochs() from epoch `first` (a multiple of four) where some interval
// takes the library's angles (`library`) or none does, in the form for
// dating (`dating`) or the full one, and where every group of epochs is near
// (`near`) or some are not.
template <bool library, bool dating, bool near>
std::size_t epochs_with(const EpochPlacement& placement, const CurveWorkspace& work, SiteCurve& curve,
                        std::size_t first)
{
    // The outputs' addresses in locals (the stores could otherwise change
    // them), the record terms at fixed offsets from one address.
    const CurveColumns out{curve.north.data(),   curve.east.data(), curve.down.data(),
                           curve.edec.data(),    curve.einc.data(), curve.var_dec.data(),
                           curve.var_inc.data(), curve.dec.data(),  curve.inc.data()};
    const std::uint32_t* const record = placement.record.data();
    const double* const weight = placement.weight.data();
    const EpochPlacement::Group* const groups = placement.groups.data();
    const std::size_t count = placement.groups.size();
    const char* const base = reinterpret_cast<const char*>(&work);
    const Lanes* const c = epoch_constants();
    const EpochPlacement::Group* const end = groups + count;
    std::size_t k = first;
    for (const EpochPlacement::Group* group = groups + first / 4; group != end; ++group, k += 4) {
        const __m256d w = _mm256_loadu_pd(weight + k);
        if (near || group->near) {
            const __m256i lanes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group->lanes.data()));
            // The terms' address hidden from the optimiser at each group, so
            // that it addresses them as this one register plus a fixed offset
            // instead of holding eighteen addresses (more than there are
            // registers).
            const char* from = base + std::size_t{group->first} * sizeof(double);
            asm("" : "+r"(from));
            const auto term = [from, lanes](std::size_t place) {
                const __m256i four = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + place));
                return _mm256_castsi256_pd(_mm256_permutevar8x32_epi32(four, lanes));
            };
            four_epochs<library, dating>(term, w, k, out, c);
        } else {
            const char* at = base;
            asm("" : "+r"(at));
            four_epochs<library, dating>(gathered_terms(at, record + k), w, k, out, c);
        }
    }
    const std::size_t n = placement.record.size();
    if (k < n) {
        // The last epochs (fewer than four) as a group padded with copies of
        // the last, formed into columns here, whose real epochs' lanes are
        // then copied out: each lane's bits are its own whatever its
        // neighbours.
        std::uint32_t records[4];
        double weights[4];
        for (std::size_t j = 0; j < 4; ++j) {
            const std::size_t e = std::min(k + j, n - 1);
            records[j] = record[e];
            weights[j] = weight[e];
        }
        double lanes[9][4];
        const CurveColumns group{lanes[0], lanes[1], lanes[2], lanes[3], lanes[4],
                                 lanes[5], lanes[6], lanes[7], lanes[8]};
        four_epochs<library, dating>(gathered_terms(base, records), _mm256_loadu_pd(weights), 0, group, c);
        // The form's columns: {var_dec, var_inc, dec, inc} or {north, east,
        // down, edec, einc, dec, inc}, as `group` lists them.
        const auto copy = [&](std::size_t column, double* to) { std::copy_n(lanes[column], n - k, to + k); };
        if (!dating) {
            copy(0, out.north);
            copy(1, out.east);
            copy(2, out.down);
            copy(3, out.edec);
            copy(4, out.einc);
        } else {
            copy(5, out.var_dec);
            copy(6, out.var_inc);
        }
        copy(7, out.dec);
        copy(8, out.inc);
        k = n;
    }
    return k;
}

template <bool library, bool dating>
std::size_t epochs_with(const EpochPlacement& placement, const CurveWorkspace& work, SiteCurve& curve,
                        std::size_t first = 0)
{
    return placement.every_group_near ? epochs_with<library, dating, true>(placement, work, curve, first)
                                      : epochs_with<library, dating, false>(placement, work, curve, first);
}
}  // namespace

std::size_t epochs(const EpochPlacement& placement, const CurveWorkspace& work, SiteCurve& curve, CurveForm form)
{
    if (form == CurveForm::dating) {
        if (work.library_angles) return epochs_with<true, true>(placement, work, curve);
        // The leading epochs eight at a time where the processor can.
        const std::size_t first = work.eight_wide_loops && eight_wide_curve_available()
                                      ? eight_wide_dating_epochs(placement, work, curve)
                                      : 0;
        return epochs_with<false, true>(placement, work, curve, first);
    }
    return work.library_angles ? epochs_with<true, false>(placement, work, curve)
                               : epochs_with<false, false>(placement, work, curve);
}
#else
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
std::size_t epochs(const EpochPlacement&, const CurveWorkspace&, SiteCurve&, CurveForm)
{
    return 0;
}
#endif

}  // namespace arven::wide
