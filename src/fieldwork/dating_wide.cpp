// The dating's per-epoch loops four epochs at a time.  This file is compiled
// for AVX2 with fused multiply-adds, which it uses only where written out
// (no contraction), and runs only where dating_loops_available() says so.
#include "fieldwork/dating_wide.hpp"

#if ARVEN_WIDE_DATING_LOOPS
#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "fieldwork/dating_eight_wide.hpp"
#include "fieldwork/density_exp.hpp"
#include "cpu/cpu_features.hpp"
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

// The loop's constants, each in every lane.  The loop reads them through a
// pointer the compiler cannot see through, so that each is an operand in
// memory (part of the instruction that uses it) instead of being spread into
// a register by an instruction of its own, or held in one of the sixteen
// registers the loop needs for its own values.
struct alignas(32) Splat {
    double lane[4];
};
constexpr Splat splat(double x)
{
    return {{x, x, x, x}};
}
enum Constant {
    LOG2E,
    SHIFTER,
    MINUS_LN2_HI,
    MINUS_LN2_LO,
    MINUS_HALF,
    ONE,
    TURN,
    MAGNITUDE,  // every bit but the sign
    EXP_NORMAL,
    EXP_ZERO,
    POLYNOMIAL_0,  // POLYNOMIAL_0 + j: the coefficient of r^j
    CONSTANTS = POLYNOMIAL_0 + density_exp_constants::DEGREE + 1
};
constexpr Splat CONSTANT_TABLE[CONSTANTS] = {splat(density_exp_constants::LOG2E),
                                             splat(density_exp_constants::SHIFTER),
                                             splat(-density_exp_constants::LN2_HI),
                                             splat(-density_exp_constants::LN2_LO),
                                             splat(-0.5),
                                             splat(1.0),
                                             splat(360.0),
                                             splat(std::bit_cast<double>(~(std::uint64_t{1} << 63))),
                                             splat(DENSITY_EXP_NORMAL),
                                             splat(DENSITY_EXP_ZERO),
                                             splat(density_exp_constants::POLYNOMIAL[0]),
                                             splat(density_exp_constants::POLYNOMIAL[1]),
                                             splat(density_exp_constants::POLYNOMIAL[2]),
                                             splat(density_exp_constants::POLYNOMIAL[3]),
                                             splat(density_exp_constants::POLYNOMIAL[4]),
                                             splat(density_exp_constants::POLYNOMIAL[5]),
                                             splat(density_exp_constants::POLYNOMIAL[6]),
                                             splat(density_exp_constants::POLYNOMIAL[7]),
                                             splat(density_exp_constants::POLYNOMIAL[8]),
                                             splat(density_exp_constants::POLYNOMIAL[9]),
                                             splat(density_exp_constants::POLYNOMIAL[10]),
                                             splat(density_exp_constants::POLYNOMIAL[11])};

// The table behind an opaque pointer.
inline const Splat* constants()
{
    const Splat* table = CONSTANT_TABLE;
    asm("" : "+r"(table));
    return table;
}

inline __m256d operand(const Splat* table, Constant c)
{
    return _mm256_load_pd(table[c].lane);
}

// density_exp of four exponents all at or above DENSITY_EXP_NORMAL: the same
// operations, the power of two built from the bits of the shifted sum.
// Two sets of four at once, their steps side by side: each step waits for
// the one before it, and the processor can work on the other set meanwhile.
inline void exp_normal(const Splat* c, __m256d x0, __m256d x1, __m256d& e0, __m256d& e1)
{
    const __m256d t0 = _mm256_fmadd_pd(x0, operand(c, LOG2E), operand(c, SHIFTER));
    const __m256d t1 = _mm256_fmadd_pd(x1, operand(c, LOG2E), operand(c, SHIFTER));
    // The table's address hidden again, so that the shifter is read afresh
    // below as an operand in memory: held in a register, it would have each
    // sum formed in a copy of x instead.
    asm("" : "+r"(c));
    const __m256d k0 = _mm256_sub_pd(t0, operand(c, SHIFTER));
    const __m256d k1 = _mm256_sub_pd(t1, operand(c, SHIFTER));
    __m256d r0 = _mm256_fmadd_pd(k0, operand(c, MINUS_LN2_HI), x0);
    __m256d r1 = _mm256_fmadd_pd(k1, operand(c, MINUS_LN2_HI), x1);
    r0 = _mm256_fmadd_pd(k0, operand(c, MINUS_LN2_LO), r0);
    r1 = _mm256_fmadd_pd(k1, operand(c, MINUS_LN2_LO), r1);
    using density_exp_constants::DEGREE;
    __m256d q0 = operand(c, Constant(POLYNOMIAL_0 + DEGREE));
    __m256d q1 = q0;
    for (int j = DEGREE - 1; j >= 0; --j) {
        q0 = _mm256_fmadd_pd(q0, r0, operand(c, Constant(POLYNOMIAL_0 + j)));
        q1 = _mm256_fmadd_pd(q1, r1, operand(c, Constant(POLYNOMIAL_0 + j)));
    }
    // The low bits of t hold k + 1023 + DENSITY_EXP_SCALE, in 1..2046 here:
    // moved into the exponent field they are 2^(k + DENSITY_EXP_SCALE).
    e0 = _mm256_mul_pd(q0, _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_castpd_si256(t0), 52)));
    e1 = _mm256_mul_pd(q1, _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_castpd_si256(t1), 52)));
}

// density_exp of any four exponents: zeros without evaluation when all lie
// below DENSITY_EXP_ZERO, one at a time where a result is not normal.  Out
// of line: the loop calls it only near the ends of the range of exponents.
[[gnu::noinline]] __m256d exp_any(__m256d x)
{
    const Splat* c = constants();
    if (_mm256_movemask_pd(_mm256_cmp_pd(x, operand(c, EXP_ZERO), _CMP_GE_OQ)) == 0) return _mm256_setzero_pd();
    alignas(32) double lane[4], value[4];
    _mm256_store_pd(lane, x);
    __m256d normal, unused;
    exp_normal(c, x, x, normal, unused);
    _mm256_store_pd(value, normal);
    for (int j = 0; j < 4; ++j) {
        if (!(lane[j] >= DENSITY_EXP_NORMAL)) value[j] = density_exp(lane[j]);
    }
    return _mm256_load_pd(value);
}

}  // namespace

bool dating_loops_available()
{
    static const bool available = cpu::features().avx2 && cpu::features().fma;
    return available;
}

namespace {

// The loop of densities() over the epochs [from, n - n mod 4) (`from` a
// multiple of four); without shifts (the usual case) it has two more
// registers for its own values.  With shifts of zero both forms give the
// same densities: -0.5 chi + 0 differs from -0.5 chi only for chi = 0, as +0
// from -0, and the exponential of either is 2^DENSITY_EXP_SCALE.
template <bool SHIFTED>
std::size_t density_loop(std::size_t from, std::size_t n, const DensityInput& in, DensityOutput& out)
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
    const Splat* c = constants();
    const __m256d mdec = _mm256_set1_pd(in.dec_measured);
    const __m256d minc = _mm256_set1_pd(in.inc_measured);
    const __m256d var_d = _mm256_set1_pd(in.var_d);
    const __m256d var_i = _mm256_set1_pd(in.var_i);
    const __m256d shift_d = _mm256_set1_pd(in.shift_d);
    const __m256d shift_i = _mm256_set1_pd(in.shift_i);
    __m256d area_d = _mm256_loadu_pd(out.area_d);
    __m256d area_i = _mm256_loadu_pd(out.area_i);
    __m256d area_c = _mm256_loadu_pd(out.area_c);
    __m256d min_d = _mm256_set1_pd(out.min_d);
    __m256d min_i = _mm256_set1_pd(out.min_i);
    __m256d min_c = _mm256_set1_pd(out.min_c);
    const std::size_t whole = n - n % 4;  // the epochs of whole groups of four
    for (std::size_t k = from; k < whole; k += 4) {
        // The wrapped difference's magnitude: |d| or one turn less, the
        // smaller (both exact; the sign is squared away).
        const __m256d a = _mm256_and_pd(_mm256_sub_pd(mdec, _mm256_loadu_pd(dec + k)), operand(c, MAGNITUDE));
        const __m256d dd = _mm256_min_pd(a, _mm256_and_pd(_mm256_sub_pd(a, operand(c, TURN)), operand(c, MAGNITUDE)));
        const __m256d di = _mm256_sub_pd(minc, _mm256_loadu_pd(inc + k));
        const __m256d vd = _mm256_add_pd(_mm256_loadu_pd(model_var_d + k), var_d);
        const __m256d vi = _mm256_add_pd(_mm256_loadu_pd(model_var_i + k), var_i);
        const __m256d sd = _mm256_sqrt_pd(vd);
        const __m256d si = _mm256_sqrt_pd(vi);
        const __m256d inv = _mm256_div_pd(operand(c, ONE), _mm256_mul_pd(sd, si));
        const __m256d rd = _mm256_mul_pd(si, inv);
        const __m256d ri = _mm256_mul_pd(sd, inv);
        const __m256d td = _mm256_mul_pd(dd, rd);
        const __m256d ti = _mm256_mul_pd(di, ri);
        const __m256d cd = _mm256_mul_pd(td, td);
        const __m256d ci = _mm256_mul_pd(ti, ti);
        min_d = _mm256_min_pd(cd, min_d);
        min_i = _mm256_min_pd(ci, min_i);
        min_c = _mm256_min_pd(_mm256_add_pd(cd, ci), min_c);
        __m256d xd = _mm256_mul_pd(cd, operand(c, MINUS_HALF));
        __m256d xi = _mm256_mul_pd(ci, operand(c, MINUS_HALF));
        if constexpr (SHIFTED) {
            xd = _mm256_add_pd(xd, shift_d);
            xi = _mm256_add_pd(xi, shift_i);
        }
        __m256d ed, ei;
        if (_mm256_movemask_pd(_mm256_cmp_pd(_mm256_min_pd(xd, xi), operand(c, EXP_NORMAL), _CMP_LT_OQ)) == 0) {
            exp_normal(c, xd, xi, ed, ei);
        } else {
            ed = exp_any(xd);
            ei = exp_any(xi);
        }
        const __m256d pd = _mm256_mul_pd(ed, rd);
        const __m256d pi = _mm256_mul_pd(ei, ri);
        const __m256d pc = _mm256_mul_pd(pd, pi);
        _mm256_storeu_pd(p_d + k, pd);
        _mm256_storeu_pd(p_i + k, pi);
        _mm256_storeu_pd(p_c + k, pc);
        const __m256d w = _mm256_loadu_pd(weight + k);
        area_d = _mm256_fmadd_pd(w, pd, area_d);
        area_i = _mm256_fmadd_pd(w, pi, area_i);
        area_c = _mm256_fmadd_pd(w, pc, area_c);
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

std::size_t densities(std::size_t n, const DensityInput& in, DensityOutput& out, bool eight_wide)
{
    if (!(in.dec_measured >= -360.0 && in.dec_measured <= 360.0)) return 0;
    const std::size_t from = eight_wide && eight_wide_dating_available() ? eight_wide_densities(n, in, out) : 0;
    const bool shifted = in.shift_d != 0.0 || in.shift_i != 0.0;
    return shifted ? density_loop<true>(from, n, in, out) : density_loop<false>(from, n, in, out);
}

#else
bool dating_loops_available()
{
    return false;
}
std::size_t densities(std::size_t, const DensityInput&, DensityOutput&, bool)
{
    return 0;
}
#endif

}  // namespace arven::wide
