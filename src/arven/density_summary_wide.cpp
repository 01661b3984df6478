// The density summaries' passes four epochs at a time.  This file is
// compiled for AVX2 without fused multiply-adds and runs only where
// summary_loops_available() says so.
#include "arven/density_summary_wide.hpp"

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

// The pass of mass_and_turns; SCALE: each value multiplied by `scale` and
// stored into scaled[k] (the steps' directions from the scaled values, each
// group's next value scaled from value[] like the rest, the same bits; the
// group's values are read before its scaled ones are stored, so that
// `scaled` may be `value`).
template <bool SCALE>
std::size_t pass_over(const SummaryEpochs& epochs, const double* value, double* scaled, double scale,
                      MassAndTurns& pass)
{
    const std::size_t n = epochs.n;
    const __m256d s = _mm256_set1_pd(scale);
    // The four values from p, scaled where asked.
    const auto at = [&](const double* p) {
        const __m256d x = _mm256_loadu_pd(p);
        return SCALE ? _mm256_mul_pd(x, s) : x;
    };
    // Bit j: the value after the epoch whose value is lane j of `here` is above it.
    const auto rises = [&](const double* p, __m256d here) {
        return static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(at(p + 1), here, _CMP_GT_OQ)));
    };
    __m256d lanes = _mm256_loadu_pd(pass.lanes);
    std::size_t turns = pass.turns;
    unsigned rising = pass.rising ? 1U : 0U;
    // Bit j of `up`: the step from epoch k + j rises.  A bit that differs
    // from the one below it (the step before) begins a stretch after the step.
    const double* v = value;
    double* out = scaled;
    const double* w = epochs.w;
    double* before = pass.before;
    // Sixteen epochs at a time while k + 16 < n, then eight while k + 8 < n.
    // The steps' directions are formed before the scaled values are stored.
    for (const double* const end = value + (n > 16 ? n - 16 : 0); v < end; v += 16, out += 16, w += 16, before += 8) {
        const __m256d v0 = at(v);
        const __m256d v1 = at(v + 4);
        const __m256d v2 = at(v + 8);
        const __m256d v3 = at(v + 12);
        const unsigned up = rises(v, v0) | rises(v + 4, v1) << 4 | rises(v + 8, v2) << 8 | rises(v + 12, v3) << 12;
        if (SCALE) {
            _mm256_storeu_pd(out, v0);
            _mm256_storeu_pd(out + 4, v1);
            _mm256_storeu_pd(out + 8, v2);
            _mm256_storeu_pd(out + 12, v3);
        }
        _mm256_storeu_pd(before, lanes);
        lanes = _mm256_add_pd(lanes, _mm256_mul_pd(_mm256_loadu_pd(w), v0));
        lanes = _mm256_add_pd(lanes, _mm256_mul_pd(_mm256_loadu_pd(w + 4), v1));
        _mm256_storeu_pd(before + 4, lanes);
        lanes = _mm256_add_pd(lanes, _mm256_mul_pd(_mm256_loadu_pd(w + 8), v2));
        lanes = _mm256_add_pd(lanes, _mm256_mul_pd(_mm256_loadu_pd(w + 12), v3));
        const unsigned change = (up ^ (up << 1 | rising)) & 0xFFFFU;
        rising = up >> 15;
        if (change != 0) [[unlikely]]
            turns = add_turns(pass.turn, turns, static_cast<std::size_t>(v - value), change);
    }
    for (const double* const end = value + (n > 8 ? n - 8 : 0); v < end; v += 8, out += 8, w += 8, before += 4) {
        const __m256d v0 = at(v);
        const __m256d v1 = at(v + 4);
        const unsigned up = rises(v, v0) | rises(v + 4, v1) << 4;
        if (SCALE) {
            _mm256_storeu_pd(out, v0);
            _mm256_storeu_pd(out + 4, v1);
        }
        _mm256_storeu_pd(before, lanes);
        lanes = _mm256_add_pd(lanes, _mm256_mul_pd(_mm256_loadu_pd(w), v0));
        lanes = _mm256_add_pd(lanes, _mm256_mul_pd(_mm256_loadu_pd(w + 4), v1));
        const unsigned change = (up ^ (up << 1 | rising)) & 0xFFU;
        rising = up >> 7;
        if (change != 0) turns = add_turns(pass.turn, turns, static_cast<std::size_t>(v - value), change);
    }
    _mm256_storeu_pd(pass.lanes, lanes);
    pass.turns = turns;
    pass.rising = rising != 0;
    return static_cast<std::size_t>(v - value);
}

}  // namespace

std::size_t mass_and_turns(const SummaryEpochs& epochs, const double* value, MassAndTurns& pass)
{
    return pass_over<false>(epochs, value, nullptr, 1.0, pass);
}

std::size_t scaled_mass_and_turns(const SummaryEpochs& epochs, double* value, double scale, MassAndTurns& pass)
{
    return pass_over<true>(epochs, value, value, scale, pass);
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
