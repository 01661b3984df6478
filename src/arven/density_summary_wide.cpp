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

std::size_t mass_and_turns(const SummaryEpochs& epochs, const double* value, MassAndTurns& pass)
{
    const double* const w = epochs.w;
    const std::size_t n = epochs.n;
    __m256d lanes = _mm256_loadu_pd(pass.lanes);
    double* before = pass.before;
    std::size_t* const turn = pass.turn;
    std::size_t turns = pass.turns;
    unsigned rising = pass.rising ? 1U : 0U;
    std::size_t k = 0;
    // Sixteen epochs at a time, then eight.
    const auto rises = [value](std::size_t j, __m256d v) {
        return static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(_mm256_loadu_pd(value + j + 1), v, _CMP_GT_OQ)));
    };
    const auto turns_in = [&](unsigned up, unsigned bits) {
        // Bit j: the step from k + j rises.  A bit that differs from the
        // one below it (the step before) begins a stretch after the step.
        unsigned change = (up ^ (up << 1 | rising)) & ((1U << bits) - 1);
        rising = up >> (bits - 1);
        while (change != 0) {
            turn[turns++] = k + static_cast<std::size_t>(__builtin_ctz(change)) + 1;
            change &= change - 1;
        }
    };
    for (; k + 16 < n; k += 16) {
        const __m256d v0 = _mm256_loadu_pd(value + k);
        const __m256d v1 = _mm256_loadu_pd(value + k + 4);
        const __m256d v2 = _mm256_loadu_pd(value + k + 8);
        const __m256d v3 = _mm256_loadu_pd(value + k + 12);
        _mm256_storeu_pd(before + k / 2, lanes);
        lanes = _mm256_add_pd(lanes, _mm256_mul_pd(_mm256_loadu_pd(w + k), v0));
        lanes = _mm256_add_pd(lanes, _mm256_mul_pd(_mm256_loadu_pd(w + k + 4), v1));
        _mm256_storeu_pd(before + k / 2 + 4, lanes);
        lanes = _mm256_add_pd(lanes, _mm256_mul_pd(_mm256_loadu_pd(w + k + 8), v2));
        lanes = _mm256_add_pd(lanes, _mm256_mul_pd(_mm256_loadu_pd(w + k + 12), v3));
        turns_in(rises(k, v0) | rises(k + 4, v1) << 4 | rises(k + 8, v2) << 8 | rises(k + 12, v3) << 12, 16);
    }
    for (; k + 8 < n; k += 8) {
        const __m256d v0 = _mm256_loadu_pd(value + k);
        const __m256d v1 = _mm256_loadu_pd(value + k + 4);
        _mm256_storeu_pd(before + k / 2, lanes);
        lanes = _mm256_add_pd(lanes, _mm256_mul_pd(_mm256_loadu_pd(w + k), v0));
        lanes = _mm256_add_pd(lanes, _mm256_mul_pd(_mm256_loadu_pd(w + k + 4), v1));
        turns_in(rises(k, v0) | rises(k + 4, v1) << 4, 8);
    }
    _mm256_storeu_pd(pass.lanes, lanes);
    pass.turns = turns;
    pass.rising = rising != 0;
    return k;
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
std::size_t scan_to_change(const double*, std::size_t from, std::size_t, double, bool)
{
    return from;
}
#endif

}  // namespace arven::wide
