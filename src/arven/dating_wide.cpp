// The dating's per-epoch loops four epochs at a time.  This file is compiled
// for AVX2 without fused multiply-adds and runs only where
// dating_loops_available() says so.
#include "arven/dating_wide.hpp"

#include <array>
#include <cstring>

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

std::size_t scaled_product_summaries(const SummaryEpochs& epochs, double scale_d, double scale_i, double* p_d,
                                     double* p_i, double* c, double& area, double& peak_c, SummaryWorkspace& work_d,
                                     SummaryPass& pass_d, SummaryWorkspace& work_i, SummaryPass& pass_i)
{
    BandLanes bands_d(pass_d.peak_key, pass_d.floor, work_d, pass_d.mass, pass_d.piece);
    BandLanes bands_i(pass_i.peak_key, pass_i.floor, work_i, pass_i.mass, pass_i.piece);
    const __m256d sd = _mm256_set1_pd(scale_d);
    const __m256d si = _mm256_set1_pd(scale_i);
    __m256d top = _mm256_set1_pd(peak_c);
    const double* const w = epochs.w;
    const double* const half_step = epochs.half_step;
    const std::size_t n = epochs.n;
    double sum = area;  // in a register, as in component_density
    std::size_t k = 0;
    for (; k + 4 < n; k += 4) {
        // The next epochs' values are scaled here from the unscaled ones,
        // before this group's scaled values are stored over them.
        const __m256d d = _mm256_mul_pd(_mm256_loadu_pd(p_d + k), sd);
        const __m256d i = _mm256_mul_pd(_mm256_loadu_pd(p_i + k), si);
        const __m256d next_d = _mm256_mul_pd(_mm256_loadu_pd(p_d + k + 1), sd);
        const __m256d next_i = _mm256_mul_pd(_mm256_loadu_pd(p_i + k + 1), si);
        const __m256d product = _mm256_mul_pd(d, i);
        _mm256_storeu_pd(p_d + k, d);
        _mm256_storeu_pd(p_i + k, i);
        _mm256_storeu_pd(c + k, product);
        const __m256d wk = _mm256_loadu_pd(w + k);
        add_in_order(sum, _mm256_mul_pd(wk, product));
        top = _mm256_max_pd(product, top);
        const __m256d half = _mm256_loadu_pd(half_step + k);
        bands_d.add(k, d, next_d, wk, half);
        bands_i.add(k, i, next_i, wk, half);
    }
    area = sum;
    peak_c = largest(top);
    bands_d.sums(pass_d.mass, pass_d.piece);
    bands_i.sums(pass_i.mass, pass_i.piece);
    return k;
}

std::size_t scaled_summary(const SummaryEpochs& epochs, double scale, double* p, SummaryWorkspace& work,
                           SummaryPass& pass)
{
    BandLanes bands(pass.peak_key, pass.floor, work, pass.mass, pass.piece);
    const __m256d s = _mm256_set1_pd(scale);
    const double* const w = epochs.w;
    const double* const half_step = epochs.half_step;
    const std::size_t n = epochs.n;
    std::size_t k = 0;
    for (; k + 4 < n; k += 4) {
        const __m256d v = _mm256_mul_pd(_mm256_loadu_pd(p + k), s);
        const __m256d next = _mm256_mul_pd(_mm256_loadu_pd(p + k + 1), s);
        _mm256_storeu_pd(p + k, v);
        bands.add(k, v, next, _mm256_loadu_pd(w + k), _mm256_loadu_pd(half_step + k));
    }
    bands.sums(pass.mass, pass.piece);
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
std::size_t summary_pass(const SummaryEpochs&, const double*, std::uint64_t, double, SummaryWorkspace&, double*,
                         double*)
{
    return 0;
}
std::size_t scaled_product_summaries(const SummaryEpochs&, double, double, double*, double*, double*, double&, double&,
                                     SummaryWorkspace&, SummaryPass&, SummaryWorkspace&, SummaryPass&)
{
    return 0;
}
std::size_t scaled_summary(const SummaryEpochs&, double, double*, SummaryWorkspace&, SummaryPass&)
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
