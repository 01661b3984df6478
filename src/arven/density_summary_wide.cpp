// The density summaries' passes four epochs at a time.  This file is
// compiled for AVX2 without fused multiply-adds and runs only where
// summary_loops_available() says so.
#include "arven/density_summary_wide.hpp"

#include <array>
#include <cstring>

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

// One density's band pass in registers: its partial sums and where it
// writes the bands, the blocks' areas and the bands' masses.
class BandLanes {
public:
    BandLanes(std::uint64_t peak_key, double floor, SummaryWorkspace& work, const double* mass, const double* piece)
        : below_floor_(_mm256_set1_pd(floor)),
          key_of_peak_(_mm256_set1_epi64x(static_cast<long long>(peak_key))),
          mass_sum_(_mm256_loadu_pd(mass)),
          piece_sum_(_mm256_loadu_pd(piece)),
          block_(work.block.data()),
          bin_(work.bin.data()),
          band_mass_(work.band_mass.data())
    {
    }

    // The epochs k to k + 3 with values v and the next epochs' values
    // `next`, weights w and half steps `half`.
    void add(std::size_t k, __m256d v, __m256d next, __m256d w, __m256d half)
    {
        const __m256i last_band = _mm256_set1_epi64x(LEVEL_BINS - 1);
        const __m256d m = _mm256_mul_pd(w, v);
        const __m256d step = _mm256_mul_pd(half, _mm256_add_pd(v, next));
        mass_sum_ = _mm256_add_pd(mass_sum_, m);
        piece_sum_ = _mm256_add_pd(piece_sum_, step);
        // The four steps' area as (s0 + s1) + (s2 + s3).
        const __m256d pairs = _mm256_hadd_pd(step, step);
        _mm_store_sd(block_ + k / 4, _mm_add_sd(_mm256_castpd256_pd128(pairs), _mm256_extractf128_pd(pairs, 1)));
        // Four values below the floor: no band is needed (the level lies
        // above them), so they are marked as the last band.
        const __m256d low = _mm256_cmp_pd(v, below_floor_, _CMP_LT_OQ);
        if (_mm256_movemask_pd(low) == 0xF) {
            std::memset(bin_ + k, LEVEL_BINS - 1, 4);
            return;
        }
        // The band: quarter octaves below the peak's key, the last band
        // for anything 256 or more down.
        const __m256i below = _mm256_sub_epi64(key_of_peak_, _mm256_srli_epi64(_mm256_castpd_si256(v), 50));
        const __m256i near = _mm256_cmpeq_epi64(_mm256_srli_epi64(below, 8), _mm256_setzero_si256());
        const __m256i band = _mm256_blendv_epi8(last_band, below, near);
        const __m128i dwords =
            _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(band, _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0)));
        const __m128i words = _mm_packus_epi32(dwords, dwords);
        const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        std::memcpy(bin_ + k, &bytes, 4);
        // Each lane's mass into its partial sum of its band, unless it is
        // below the floor or in the last band (never read): the lanes of one
        // band at once, the others adding an exact zero to their sums.
        alignas(32) std::int64_t lane_band[4];
        const __m256i lanes = _mm256_blendv_epi8(band, last_band, _mm256_castpd_si256(low));
        _mm256_store_si256(reinterpret_cast<__m256i*>(lane_band), lanes);
        int pending = ~_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(lanes, last_band))) & 0xF;
        while (pending != 0) {
            const std::int64_t b = lane_band[__builtin_ctz(static_cast<unsigned>(pending))];
            const __m256d same = _mm256_castsi256_pd(_mm256_cmpeq_epi64(lanes, _mm256_set1_epi64x(b)));
            double* row = band_mass_[static_cast<std::size_t>(b)].data();
            _mm256_storeu_pd(row, _mm256_add_pd(_mm256_loadu_pd(row), _mm256_and_pd(m, same)));
            pending &= ~_mm256_movemask_pd(same);
        }
    }

    // Stores the partial sums.
    void sums(double* mass, double* piece) const
    {
        _mm256_storeu_pd(mass, mass_sum_);
        _mm256_storeu_pd(piece, piece_sum_);
    }

private:
    __m256d below_floor_;
    __m256i key_of_peak_;
    __m256d mass_sum_, piece_sum_;
    double* block_;
    std::uint8_t* bin_;
    std::array<double, 4>* band_mass_;
};

}  // namespace

std::size_t summary_pass(const SummaryEpochs& epochs, const double* value, std::uint64_t peak_key, double floor,
                         SummaryWorkspace& work, double* mass, double* piece)
{
    BandLanes bands(peak_key, floor, work, mass, piece);
    const double* const w = epochs.w;
    const double* const half_step = epochs.half_step;
    const std::size_t n = epochs.n;
    std::size_t k = 0;
    for (; k + 4 < n; k += 4) {
        bands.add(k, _mm256_loadu_pd(value + k), _mm256_loadu_pd(value + k + 1), _mm256_loadu_pd(w + k),
                  _mm256_loadu_pd(half_step + k));
    }
    bands.sums(mass, piece);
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

std::size_t collect_band(std::size_t n, std::uint8_t band, SummaryWorkspace& work)
{
    const __m256i wanted = _mm256_set1_epi8(static_cast<char>(band));
    std::size_t k = 0;
    for (; k + 32 <= n; k += 32) {
        const __m256i bins = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(work.bin.data() + k));
        auto hits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bins, wanted)));
        while (hits != 0) {
            work.idx.push_back(k + static_cast<std::size_t>(__builtin_ctz(hits)));
            hits &= hits - 1;
        }
    }
    return k;
}
#else
bool summary_loops_available()
{
    return false;
}
std::size_t summary_pass(const SummaryEpochs&, const double*, std::uint64_t, double, SummaryWorkspace&, double*,
                         double*)
{
    return 0;
}
std::size_t scan_to_change(const double*, std::size_t from, std::size_t, double, bool)
{
    return from;
}
std::size_t collect_band(std::size_t, std::uint8_t, SummaryWorkspace&)
{
    return 0;
}
#endif

}  // namespace arven::wide
