// The density summaries' passes four epochs at a time.  This file is
// compiled for AVX2 without fused multiply-adds and runs only where
// summary_loops_available() says so.
#include "fieldwork/density_summary_wide.hpp"

#if ARVEN_WIDE_SUMMARY_LOOPS
#include <immintrin.h>
#endif

namespace arven::wide {

#if ARVEN_WIDE_SUMMARY_LOOPS
bool summary_loops_available()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

namespace {

// Appends the epochs after the steps whose bits are set in `change` (bit j:
// the step from k + j) to turn[], returning the new count; out of the loop,
// as the values turn at few of the epochs.
[[gnu::noinline]] std::size_t add_turns(std::size_t* turn, std::size_t turns, std::size_t k, unsigned change)
{
    for (; change != 0; change &= change - 1) turn[turns++] = k + static_cast<std::size_t>(__builtin_ctz(change)) + 1;
    return turns;
}

// The pass of mass_and_turns over value[]; SCALE: each value multiplied by
// `scale` and stored over itself (the steps' directions from the scaled
// values, each group's next value scaled like the rest, the same bits; a
// group's values are read before its scaled ones are stored).  UNIT: every
// weight but the first and the last is exactly 1, so that a mass
// w[k] value[k] is the value itself (the same bits) and is added without the
// weights; the first eight epochs are taken with theirs.
template <bool SCALE, bool UNIT, class Value>
std::size_t pass_over(const SummaryEpochs& epochs, Value* value, double scale, MassAndTurns& pass)
{
    const std::size_t n = epochs.n;
    const __m256d s = _mm256_set1_pd(scale);
    // The four values from k, scaled where asked.
    const auto at = [&](std::size_t k) {
        const __m256d x = _mm256_loadu_pd(value + k);
        return SCALE ? _mm256_mul_pd(x, s) : x;
    };
    const auto store = [&](std::size_t k, __m256d x) {
        if constexpr (SCALE) _mm256_storeu_pd(value + k, x);
    };
    // Lane j: all bits set where the value after the epoch whose value is
    // lane j of `here` (from k) is above it, none where not.
    const auto rises = [&](std::size_t k, __m256d here) { return _mm256_cmp_pd(at(k + 1), here, _CMP_GT_OQ); };
    const auto bits = [](__m256d rise) { return static_cast<unsigned>(_mm256_movemask_pd(rise)); };
    const double* const w = epochs.w;
    // Kept out of `pass`, which the stores of the scaled values could alias.
    double* const before = pass.before;
    std::size_t* const turn = pass.turn;
    __m256d lanes = _mm256_loadu_pd(pass.lanes);
    // The masses of the four values from k added to the lanes.
    const auto add_masses = [&](std::size_t k, __m256d x, bool unit) {
        lanes = _mm256_add_pd(lanes, unit ? x : _mm256_mul_pd(_mm256_loadu_pd(w + k), x));
    };
    std::size_t turns = pass.turns;
    unsigned rising = pass.rising ? 1U : 0U;
    std::size_t k = 0;
    // Bit j of `up`: the step from epoch k + j rises.  A bit that differs
    // from the one below it (the step before) begins a stretch after the step.
    const auto eight = [&](bool unit) {
        const __m256d v0 = at(k);
        const __m256d v1 = at(k + 4);
        const unsigned up = bits(rises(k, v0)) | bits(rises(k + 4, v1)) << 4;
        store(k, v0);
        store(k + 4, v1);
        _mm256_storeu_pd(before + k / 2, lanes);
        add_masses(k, v0, unit);
        add_masses(k + 4, v1, unit);
        const unsigned change = (up ^ (up << 1 | rising)) & 0xFFU;
        rising = up >> 7;
        if (change != 0) turns = add_turns(turn, turns, k, change);
        k += 8;
    };
    if (UNIT && k + 8 < n) eight(false);
    // Sixteen epochs at a time while k + 16 < n, in a loop for each
    // direction that runs while every step of its groups goes that way (the
    // values turn at few epochs); a group with a turn leaves it for the turns
    // to be appended.  The steps' directions are formed before the scaled
    // values are stored.
    const std::size_t stop = n > 16 ? n - 16 : 0;
    double* b = nullptr;  // before + k / 2
    __m256d r0, r1, r2, r3;
    const auto sixteen = [&] {
        const __m256d x0 = at(k), x1 = at(k + 4), x2 = at(k + 8), x3 = at(k + 12);
        r0 = rises(k, x0);
        r1 = rises(k + 4, x1);
        r2 = rises(k + 8, x2);
        r3 = rises(k + 12, x3);
        store(k, x0);
        store(k + 4, x1);
        store(k + 8, x2);
        store(k + 12, x3);
        _mm256_storeu_pd(b, lanes);
        add_masses(k, x0, UNIT);
        add_masses(k + 4, x1, UNIT);
        _mm256_storeu_pd(b + 4, lanes);
        add_masses(k + 8, x2, UNIT);
        add_masses(k + 12, x3, UNIT);
    };
    const __m256d every = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    // The turns in the group at k, whose steps do not all go the direction
    // of the step before it.
    const auto append_turns = [&] {
        const unsigned up = bits(r0) | bits(r1) << 4 | bits(r2) << 8 | bits(r3) << 12;
        turns = add_turns(turn, turns, k, (up ^ (up << 1 | rising)) & 0xFFFFU);
        rising = up >> 15;
    };
    while (k < stop) {
        b = before + k / 2;
        // Each loop stops at the group that ends going the other way.
        if (rising != 0) {
            for (; k < stop; k += 16, b += 8) {
                sixteen();
                if (!_mm256_testc_pd(_mm256_and_pd(_mm256_and_pd(r0, r1), _mm256_and_pd(r2, r3)), every)) {
                    append_turns();
                    if (rising == 0) break;
                }
            }
        } else {
            for (; k < stop; k += 16, b += 8) {
                sixteen();
                const __m256d any = _mm256_or_pd(_mm256_or_pd(r0, r1), _mm256_or_pd(r2, r3));
                if (!_mm256_testz_pd(any, any)) {
                    append_turns();
                    if (rising != 0) break;
                }
            }
        }
        if (k < stop) k += 16;
    }
    while (k + 8 < n) eight(UNIT);
    // Four more where k + 4 < n (k is a multiple of eight: the lanes before
    // it are stored, as for a group of eight; the first epoch's weight is
    // not one).
    if (k + 4 < n) {
        const __m256d v0 = at(k);
        const unsigned up = bits(rises(k, v0));
        store(k, v0);
        _mm256_storeu_pd(before + k / 2, lanes);
        add_masses(k, v0, UNIT && k > 0);
        const unsigned change = (up ^ (up << 1 | rising)) & 0xFU;
        rising = up >> 3;
        if (change != 0) turns = add_turns(turn, turns, k, change);
        k += 4;
    }
    _mm256_storeu_pd(pass.lanes, lanes);
    pass.turns = turns;
    pass.rising = rising != 0;
    return k;
}

}  // namespace

std::size_t mass_and_turns(const SummaryEpochs& epochs, const double* value, MassAndTurns& pass)
{
    return epochs.unit_weights ? pass_over<false, true>(epochs, value, 1.0, pass)
                               : pass_over<false, false>(epochs, value, 1.0, pass);
}

std::size_t scaled_mass_and_turns(const SummaryEpochs& epochs, double* value, double scale, MassAndTurns& pass)
{
    return epochs.unit_weights ? pass_over<true, true>(epochs, value, scale, pass)
                               : pass_over<true, false>(epochs, value, scale, pass);
}

std::size_t scan_to_change(const double* value, std::size_t from, std::size_t n, double level, bool above)
{
    const __m256d h = _mm256_set1_pd(level);
    // Groups of four that are all on the other side are passed over.
    const int other_side = above ? 0 : 0xF;
    std::size_t k = from;
    for (; k + 8 <= n; k += 8) {
        const int low = _mm256_movemask_pd(_mm256_cmp_pd(_mm256_loadu_pd(value + k), h, _CMP_GE_OQ));
        const int high = _mm256_movemask_pd(_mm256_cmp_pd(_mm256_loadu_pd(value + k + 4), h, _CMP_GE_OQ));
        if ((low | high << 4) != (other_side | other_side << 4)) break;
    }
    return k;
}
#else
bool summary_loops_available()
{
    return false;
}
std::size_t mass_and_turns(const SummaryEpochs&, const double*, MassAndTurns&)
{
    return 0;
}
std::size_t scaled_mass_and_turns(const SummaryEpochs&, double*, double, MassAndTurns&)
{
    return 0;
}
std::size_t scan_to_change(const double*, std::size_t from, std::size_t, double, bool)
{
    return from;
}
#endif

}  // namespace arven::wide
