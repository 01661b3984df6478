#include "legendre/fixed_order.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "legendre/constants.hpp"
#include "legendre/extended_arithmetic.hpp"

namespace legendre {

bool in_band(double v, double RADL)
{
    const double m = std::abs(v);
    return m < 1.0 ? RADL * m >= 1.0 : m < RADL;
}

namespace {

struct Extended {
    double x = 0.0;
    std::int32_t e = 0;
};

// The result slots of one call: values arrive in increasing degree, and the
// requested degrees DNU1..DNU2 fill the slots in turn.
class Slots {
public:
    Slots(double DNU1, double DNU2, std::span<double> RES, std::span<std::int32_t> IRES)
        : first_(DNU1 - 0.5), last_(DNU2 - 0.5), res_(RES), ires_(IRES), size_(std::min(RES.size(), IRES.size()))
    {
    }

    // Stores a value of the given degree if it was requested; true once the
    // last requested degree (or the last slot) is filled.
    bool offer(double value, std::int32_t exponent, double degree)
    {
        if (degree < first_) return false;
        if (next_ < size_) {
            res_[next_] = value;
            ires_[next_] = exponent;
            ++next_;
        }
        return degree > last_ || next_ >= size_;
    }

private:
    double first_;
    double last_;
    std::span<double> res_;
    std::span<std::int32_t> ires_;
    std::size_t size_;
    std::size_t next_ = 0;
};

// The per-call quantities of the first kind.
struct FirstKind {
    double nu0;  // degree of the first pass
    double DMU;  // the order as a double
    std::int32_t MU;
    double F;  // MU! (with exponent IF)
    std::int32_t IF;
    double x, s, t;      // cos THETA, sin^2(THETA/2), tan(THETA/2)
    std::int32_t NTERM;  // series length
    double RADL;         // half-width of the normalised band
};

// The lowest degree of DNU1's residue class that the series serves:
// -1.5 < nu0 <= -0.5 for the first kind, -0.5 <= nu0 < 0.5 for the second.
double series_start(double DNU1, std::int32_t ID)
{
    double nu0 = remainder_of_one(DNU1);
    if (nu0 >= 0.5) nu0 -= 1.0;
    if (ID != 2 && nu0 > -0.5) nu0 -= 1.0;
    return nu0;
}

// The per-call quantities of order MU at DNU1's residue class and the
// colatitude's terms, in `k`; fails only where MU! leaves the extended range.
Status per_call(double DNU1, std::int32_t MU, std::int32_t ID, const ColatitudeTerms& terms, FirstKind& k)
{
    const ExtendedRangeParameters& params = XDPARAMS();
    k = {series_start(DNU1, ID),
         static_cast<double>(MU),
         MU,
         1.0,
         0,
         terms.x,
         terms.s,
         terms.t,
         params.NBITM,
         params.RADL};
    for (std::int32_t i = 1; i <= MU; ++i) {
        k.F = i * k.F;
        if (failed(adjust(k.F, k.IF))) return Status::exponent_overflow;
    }
    return Status::ok;
}

// The first kind in ordinary doubles (Evaluation::quick): both series, the
// factor t^MU / MU! and the degree ladder, operation for operation as the
// extended-range evaluation forms them.  Returns false as soon as a value
// leaves the band; the slots filled so far are then filled again.
bool first_kind_in_band(const FirstKind& k, Slots& slots)
{
    if (k.IF != 0) return false;
    // The two passes are independent; run side by side, their division
    // chains overlap.
    std::array<double, 2> nu = {k.nu0, k.nu0 + 1.0};
    std::array<double, 2> V = {1.0, 1.0};
    std::array<double, 2> a = {1.0, 1.0};
    std::array<bool, 2> open = {true, true};
    for (std::int32_t j = 2; j <= k.NTERM && (open[0] || open[1]); ++j) {
        const double q = (j - 1 + k.DMU) * (j - 1);
        for (std::size_t p = 0; p < 2; ++p) {
            if (!open[p]) continue;
            a[p] = ((j - 1 + nu[p]) * (j - 2 - nu[p])) * k.s * a[p] / q;
            if (a[p] == 0.0) {
                open[p] = false;
                continue;
            }
            if (!in_band(a[p], k.RADL)) return false;
            // Below half a unit in the last place of V (2^-54 |V| is exact).
            if (std::abs(a[p]) < std::abs(V[p]) * 0x1p-54) {
                open[p] = false;
                continue;
            }
            V[p] += a[p];
            if (!in_band(V[p], k.RADL)) return false;
        }
    }
    for (std::size_t p = 0; p < 2; ++p) {
        if (k.MU > 0) {
            for (std::int32_t i = 0; i < k.MU; ++i) {
                V[p] = k.t * V[p];
                if (!in_band(V[p], k.RADL)) return false;
            }
            V[p] = V[p] / k.F;
            if (!in_band(V[p], k.RADL)) return false;
        }
    }

    double older = V[0];
    double newer = V[1];
    if (slots.offer(older, 0, nu[0]) || slots.offer(newer, 0, nu[1])) return true;
    for (double degree = nu[1] + 1.0;; degree += 1.0) {
        const double rise = ((2 * degree - 1) / (k.DMU + degree)) * k.x * newer;
        const double fall = ((degree - 1 - k.DMU) / (k.DMU + degree)) * older;
        const double v = rise + -fall;
        if (!in_band(v, k.RADL)) return false;
        older = newer;
        newer = v;
        if (slots.offer(v, 0, degree)) return true;
    }
}

// P^(-MU)_nu(x) = t^MU / MU! * sum over k >= 1 of a_k, the hypergeometric
// series in s = sin^2(THETA/2), in extended range over all its terms, in
// `out`.
Status first_kind_series(double nu, const FirstKind& k, Extended& out)
{
    double V = 1.0;
    std::int32_t IV = 0;
    double a = 1.0;
    std::int32_t ia = 0;
    for (std::int32_t j = 2; j <= k.NTERM; ++j) {
        a = ((j - 1 + nu) * (j - 2 - nu)) * k.s * a / ((j - 1 + k.DMU) * (j - 1));
        if (failed(adjust(a, ia))) return Status::exponent_overflow;
        // An exactly zero term ends the series (whole degrees).
        if (a == 0.0) break;
        if (failed(add(V, IV, a, ia, V, IV))) return Status::exponent_overflow;
    }
    if (k.MU > 0) {
        // tan(THETA/2) itself as an extended-range pair: below the band (tiny
        // colatitudes) the product with V would underflow to zero before it
        // could be normalised.  Inside the band the pair is (t, 0) and the
        // products are the plain ones.
        double tx = k.t;
        std::int32_t te = 0;
        if (failed(adjust(tx, te))) return Status::exponent_overflow;
        for (std::int32_t i = 0; i < k.MU; ++i) {
            V = tx * V;
            IV = IV + te;
            if (failed(adjust(V, IV))) return Status::exponent_overflow;
        }
        V = V / k.F;
        IV = IV - k.IF;
        if (failed(adjust(V, IV))) return Status::exponent_overflow;
    }
    out = {V, IV};
    return Status::ok;
}

// Q^MU_nu(x) for MU = 0 or 1: the logarithmic series with digamma
// coefficients, summed over all NTERM terms, in `out`.
Status second_kind_series(double nu, double DMU, std::int32_t MU, double THETA, double s, double t, std::int32_t NTERM,
                          std::int32_t KPSI, std::int32_t NPSI, Extended& out)
{
    const double w = -std::log(t);
    const double psi1 = XDDIGAM(nu + 1, KPSI, NPSI);
    const double c = 1.0 / std::sin(THETA);
    double V = 0.0;
    std::int32_t IV = 0;
    double a = 1.0;
    std::int32_t ia = 0;
    for (std::int32_t k = 1; k <= NTERM; ++k) {
        if (k >= 2) {
            a = ((k - 1 + nu) * (k - 2 - nu)) * s * a / ((k - 1 + DMU) * (k - 1));
            if (failed(adjust(a, ia))) return Status::exponent_overflow;
        }
        const double psik = XDDIGAM(k, KPSI, NPSI);
        double z = 0.0;
        if (MU < 1) {
            z = (psik - psi1 + w) * a;
        } else {
            z = ((psik + (w - psi1)) * (nu + 1) * nu + (nu - k + 1) * (k + nu) / (2 * k)) * a;
        }
        if (failed(add(V, IV, z, ia, V, IV))) return Status::exponent_overflow;
    }
    if (MU >= 1) {
        // As for the first kind, a tangent below the band enters as an
        // extended-range pair so that the product cannot underflow.
        double tx = t;
        std::int32_t te = 0;
        if (failed(adjust(tx, te))) return Status::exponent_overflow;
        if (te == 0) {
            V = -t * V;
        } else {
            V = -tx * V;
            IV = IV + te;
            if (failed(adjust(V, IV))) return Status::exponent_overflow;
        }
        if (failed(add(V, IV, -c, 0, V, IV))) return Status::exponent_overflow;
    }
    out = {V, IV};
    return Status::ok;
}

}  // namespace

Status XDFIXMU(double DNU1, double DNU2, std::int32_t MU, double THETA, std::int32_t ID, std::span<double> RES,
               std::span<std::int32_t> IRES, Evaluation evaluation)
{
    FirstKind k;
    if (failed(per_call(DNU1, MU, ID, colatitude_terms(THETA), k))) return Status::exponent_overflow;
    const double nu0 = k.nu0;
    const std::int32_t NTERM = k.NTERM;
    const std::int32_t KPSI = NTERM / 10 + 1;
    const std::int32_t NPSI = 5 * KPSI;

    if (ID != 2 && evaluation == Evaluation::quick) {
        Slots quick(DNU1, DNU2, RES, IRES);
        if (first_kind_in_band(k, quick)) return Status::ok;
    }

    double nu = nu0;
    auto pass = [&](double degree, Extended& out) {
        return ID == 2 ? second_kind_series(degree, k.DMU, MU, THETA, k.s, k.t, NTERM, KPSI, NPSI, out)
                       : first_kind_series(degree, k, out);
    };
    Extended older;
    if (failed(pass(nu, older))) return Status::exponent_overflow;
    nu += 1.0;
    Extended newer;
    if (failed(pass(nu, newer))) return Status::exponent_overflow;
    nu += 1.0;
    // Q climbs in the degree with the sign of its order reversed.
    if (ID == 2) k.DMU = -k.DMU;

    Slots slots(DNU1, DNU2, RES, IRES);
    if (slots.offer(older.x, older.e, nu0) || slots.offer(newer.x, newer.e, nu0 + 1.0)) return Status::ok;
    for (;;) {
        Extended v;
        const double rise = ((2 * nu - 1) / (k.DMU + nu)) * k.x * newer.x;
        const double fall = ((nu - 1 - k.DMU) / (k.DMU + nu)) * older.x;
        if (failed(add(rise, newer.e, -fall, older.e, v.x, v.e))) return Status::exponent_overflow;
        if (failed(adjust(v.x, v.e))) return Status::exponent_overflow;
        older = newer;
        newer = v;
        if (slots.offer(v.x, v.e, nu)) return Status::ok;
        nu += 1.0;
    }
}

ColatitudeTerms colatitude_terms(double THETA)
{
    return {THETA, std::cos(THETA), std::pow(std::sin(THETA / 2), 2.0), std::tan(THETA / 2)};
}

bool first_kind_pairs_in_band(std::span<const PairRequest> requests, const ColatitudeTerms& terms,
                              std::span<double> below, std::span<double> at)
{
    constexpr std::size_t MAX_PAIRS = FirstKindPairs::MAX_PAIRS;
    const std::size_t count = requests.size();
    if (count > MAX_PAIRS || below.size() < count || at.size() < count) return false;
    // Pass 2 i is the series of pair i at its start degree nu0, pass 2 i + 1
    // the one at nu0 + 1; each pass takes the very steps first_kind_in_band
    // takes, only all passes advance side by side, so that the divisions of
    // independent series overlap.  Only the entries of the `count` pairs are
    // set and read: left uninitialised, the arrays cost nothing to set up.
    std::array<FirstKind, MAX_PAIRS> k;
    std::array<double, 2 * MAX_PAIRS> nu, V, a;
    std::array<bool, 2 * MAX_PAIRS> open;
    std::int32_t NTERM = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const PairRequest& r = requests[i];
        // Each degree alone climbs from its own series start; one ladder
        // serves both only when the starts are the same.
        if (series_start(r.DNU_BELOW, 1) != series_start(r.DNU_AT, 1)) return false;
        if (failed(per_call(r.DNU_BELOW, r.MU, 1, terms, k[i])) || k[i].IF != 0) return false;
        NTERM = k[i].NTERM;
        nu[2 * i] = k[i].nu0;
        nu[2 * i + 1] = k[i].nu0 + 1.0;
        V[2 * i] = V[2 * i + 1] = 1.0;
        a[2 * i] = a[2 * i + 1] = 1.0;
        open[2 * i] = open[2 * i + 1] = true;
    }
    bool any_open = count > 0;
    for (std::int32_t j = 2; j <= NTERM && any_open; ++j) {
        any_open = false;
        for (std::size_t i = 0; i < count; ++i) {
            if (!open[2 * i] && !open[2 * i + 1]) continue;
            const double q = (j - 1 + k[i].DMU) * (j - 1);
            for (std::size_t p = 2 * i; p < 2 * i + 2; ++p) {
                if (!open[p]) continue;
                a[p] = ((j - 1 + nu[p]) * (j - 2 - nu[p])) * k[i].s * a[p] / q;
                if (a[p] == 0.0) {
                    open[p] = false;
                    continue;
                }
                if (!in_band(a[p], k[i].RADL)) return false;
                // Below half a unit in the last place of V (2^-54 |V| is exact).
                if (std::abs(a[p]) < std::abs(V[p]) * 0x1p-54) {
                    open[p] = false;
                    continue;
                }
                V[p] += a[p];
                if (!in_band(V[p], k[i].RADL)) return false;
                any_open = true;
            }
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t p = 2 * i; p < 2 * i + 2; ++p) {
            if (k[i].MU > 0) {
                for (std::int32_t m = 0; m < k[i].MU; ++m) {
                    V[p] = k[i].t * V[p];
                    if (!in_band(V[p], k[i].RADL)) return false;
                }
                V[p] = V[p] / k[i].F;
                if (!in_band(V[p], k[i].RADL)) return false;
            }
        }
        // The ladder from the two passes up to the pair's degrees.
        std::array<double, 2> RES{};
        std::array<std::int32_t, 2> IRES{};
        Slots slots(requests[i].DNU_BELOW, requests[i].DNU_AT, RES, IRES);
        double older = V[2 * i];
        double newer = V[2 * i + 1];
        bool filled = slots.offer(older, 0, nu[2 * i]) || slots.offer(newer, 0, nu[2 * i + 1]);
        for (double degree = nu[2 * i + 1] + 1.0; !filled; degree += 1.0) {
            const double rise = ((2 * degree - 1) / (k[i].DMU + degree)) * k[i].x * newer;
            const double fall = ((degree - 1 - k[i].DMU) / (k[i].DMU + degree)) * older;
            const double v = rise + -fall;
            if (!in_band(v, k[i].RADL)) return false;
            older = newer;
            newer = v;
            filled = slots.offer(v, 0, degree);
        }
        below[i] = RES[0];
        at[i] = RES[1];
    }
    return true;
}

namespace {

// The series side by side, one series in each lane: vectors of two lanes,
// and of four on x86-64 processors with AVX (chosen at run time; the same
// operations, so the same bits).
using Two = double __attribute__((vector_size(16)));
using TwoMask = std::int64_t __attribute__((vector_size(16)));
using Four = double __attribute__((vector_size(32)));
using FourMask = std::int64_t __attribute__((vector_size(32)));

// N vectors V of W lanes (M their masks) of series, lane l's term j being
// factor s a_(j-1) / divisor with entry (j - 2) N W + l of `factor` and
// `divisor`, for j = 2 .. terms, each lane ending as first_kind_pairs_in_band
// ends it; lanes from `used` on are spare and never open.  The sums go to
// sums[0 .. N W).  False when a term or sum that is checked leaves the band
// lowest <= m < radl.  N is fixed so that the terms and sums stay in
// registers.
template <typename V, typename M, std::size_t W, std::size_t N>
[[gnu::always_inline]] inline bool lane_series(const double* factor, const double* divisor, std::int32_t terms,
                                               double s_value, double lowest, double radl, std::size_t used,
                                               double* sums)
{
    V s, zero, half_ulp, one;
    M magnitude;
    for (std::size_t l = 0; l < W; ++l) {
        s[l] = s_value;
        zero[l] = 0.0;
        half_ulp[l] = 0x1p-54;
        one[l] = 1.0;
        magnitude[l] = INT64_MAX;
    }
    std::array<V, N> sum, a;
    std::array<M, N> open;
    for (std::size_t i = 0; i < N; ++i) {
        sum[i] = one;
        a[i] = one;
        for (std::size_t l = 0; l < W; ++l) open[i][l] = i * W + l < used ? -1 : 0;
    }
    // The smallest and the largest magnitude of the terms and sums that the
    // series checks against the band, so that one comparison after the
    // series stands for all of them; lanes not checked enter as NaN, which
    // leaves both as they are.  (A NaN could only follow a value outside the
    // band, which these already hold.)
    V low = one * HUGE_VAL;
    V high = zero;
    const auto note = [&low, &high, &magnitude ](const V& v, const M& checked) __attribute__((always_inline))
    {
        const V m = reinterpret_cast<V>((reinterpret_cast<M>(v) & magnitude) | ~checked);
        low = m < low ? m : low;
        high = m > high ? m : high;
    };
    bool any_open = true;
    for (std::int32_t j = 2; j <= terms && any_open; ++j) {
        const double* const f = factor + static_cast<std::size_t>(j - 2) * N * W;
        const double* const q = divisor + static_cast<std::size_t>(j - 2) * N * W;
        M still = reinterpret_cast<M>(zero);
        // Lanes whose series have ended go on masked.
#pragma GCC unroll 8
        for (std::size_t i = 0; i < N; ++i) {
            V fi, qi;
            std::memcpy(&fi, f + i * W, sizeof fi);
            std::memcpy(&qi, q + i * W, sizeof qi);
            a[i] = fi * s * a[i] / qi;
            // An exactly zero term ends its series; a term below half a unit
            // in the last place of its sum (2^-54 |sum| is exact) too.
            const M checked = open[i] & (a[i] != zero);
            const V size_of_sum = reinterpret_cast<V>(reinterpret_cast<M>(sum[i]) & magnitude) * half_ulp;
            const M small = reinterpret_cast<V>(reinterpret_cast<M>(a[i]) & magnitude) < size_of_sum;
            note(a[i], checked);
            open[i] = checked & ~small;
            sum[i] = sum[i] + reinterpret_cast<V>(reinterpret_cast<M>(a[i]) & open[i]);
            note(sum[i], open[i]);
            still |= open[i];
        }
        std::int64_t any = 0;
        for (std::size_t l = 0; l < W; ++l) any |= still[l];
        any_open = any != 0;
    }
    bool in = true;
    for (std::size_t l = 0; l < W; ++l) in = in && low[l] >= lowest && high[l] < radl;
    for (std::size_t i = 0; i < N; ++i) std::memcpy(sums + i * W, &sum[i], sizeof sum[i]);
    return in;
}

template <std::size_t N>
bool two_wide_series(const double* factor, const double* divisor, std::int32_t terms, double s, double lowest,
                     double radl, std::size_t used, double* sums)
{
    return lane_series<Two, TwoMask, 2, N>(factor, divisor, terms, s, lowest, radl, used, sums);
}

#if defined(__x86_64__)
template <std::size_t N>
[[gnu::target("avx")]] bool four_wide_series(const double* factor, const double* divisor, std::int32_t terms, double s,
                                             double lowest, double radl, std::size_t used, double* sums)
{
    return lane_series<Four, FourMask, 4, N>(factor, divisor, terms, s, lowest, radl, used, sums);
}
#endif

using LaneSeries = decltype(two_wide_series<1>);

// The series of `lanes` lanes (a multiple of four, at most 2 MAX_PAIRS), the
// first `used` of them open, four at a time where the processor can and
// `widest` asks for it, two at a time otherwise.
bool lane_series(std::size_t lanes, bool widest, const double* factor, const double* divisor, std::int32_t terms,
                 double s, double lowest, double radl, std::size_t used, double* sums)
{
#if defined(__x86_64__)
    static const bool avx = __builtin_cpu_supports("avx");
    static constexpr std::array<LaneSeries*, 4> four = {&four_wide_series<1>, &four_wide_series<2>,
                                                        &four_wide_series<3>, &four_wide_series<4>};
    if (widest && avx) return four[lanes / 4 - 1](factor, divisor, terms, s, lowest, radl, used, sums);
#else
    (void)widest;
#endif
    static constexpr std::array<LaneSeries*, 4> two = {&two_wide_series<2>, &two_wide_series<4>, &two_wide_series<6>,
                                                       &two_wide_series<8>};
    return two[lanes / 4 - 1](factor, divisor, terms, s, lowest, radl, used, sums);
}

}  // namespace

PairsInBand::PairsInBand(std::span<const PairRequest> requests, bool widest)
    : requests_(requests.begin(), requests.end()), widest_(widest)
{
    const bool set_up = !failed(set_up_extended_range(0, 0, 0.0, 0));
    const ExtendedRangeParameters& params = XDPARAMS();
    const std::size_t count = requests.size();
    radl_ = params.RADL;
    lowest_ = 1.0 / radl_;
    // With the edges powers of two, RADL m >= 1 holds exactly when
    // m >= 1 / RADL, so the band is lowest_ <= m < radl_.
    int exponent = 0;
    const bool power_of_two = radl_ > 1.0 && std::isfinite(radl_) && std::frexp(radl_, &exponent) == 0.5;
    terms_ = params.NBITM;
    if (!set_up || count == 0 || count > MAX_PAIRS || !power_of_two || terms_ < 2) return;
    lanes_ = (2 * count + 3) / 4 * 4;
    // Spare lanes take 0 / 1, so that their terms stay finite.
    factor_.assign(static_cast<std::size_t>(terms_ - 1) * lanes_, 0.0);
    divisor_.assign(factor_.size(), 1.0);
    ladders_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const PairRequest& r = requests[i];
        if (series_start(r.DNU_BELOW, 1) != series_start(r.DNU_AT, 1)) return;
        // Only the degree and order parts of the per-call quantities are
        // used here: the colatitude's terms come with each evaluation.
        FirstKind k;
        if (failed(per_call(r.DNU_BELOW, r.MU, 1, ColatitudeTerms{}, k)) || k.IF != 0) return;
        const std::array<double, 2> nu = {k.nu0, k.nu0 + 1.0};
        // The factors as the series forms them, term by term.
        for (std::int32_t j = 2; j <= terms_; ++j) {
            const double q = (j - 1 + k.DMU) * (j - 1);
            const std::size_t e = static_cast<std::size_t>(j - 2) * lanes_ + 2 * i;
            for (std::size_t p = 0; p < 2; ++p) {
                factor_[e + p] = (j - 1 + nu[p]) * (j - 2 - nu[p]);
                divisor_[e + p] = q;
            }
        }
        // The ladder's rungs over the degrees it climbs, and which values the
        // requested degrees take: the slots are offered each value's place in
        // the pair's sequence instead of the value.
        Ladder& ladder = ladders_[i];
        ladder.mu = k.MU;
        ladder.factorial = k.F;
        std::array<double, 2> place = {-1.0, -1.0};
        std::array<std::int32_t, 2> exponents{};
        Slots slots(r.DNU_BELOW, r.DNU_AT, place, exponents);
        bool filled = slots.offer(0.0, 0, nu[0]) || slots.offer(1.0, 0, nu[1]);
        for (double degree = nu[1] + 1.0; !filled; degree += 1.0) {
            if (ladder.rungs == MAX_RUNGS) return;
            ladder.rise[ladder.rungs] = (2 * degree - 1) / (k.DMU + degree);
            ladder.fall[ladder.rungs] = (degree - 1 - k.DMU) / (k.DMU + degree);
            ++ladder.rungs;
            filled = slots.offer(static_cast<double>(ladder.rungs + 1), 0, degree);
        }
        ladder.slot = {static_cast<int>(place[0]), static_cast<int>(place[1])};
    }
    prepared_ = true;
}

bool PairsInBand::evaluate(const ColatitudeTerms& terms, std::span<double> below, std::span<double> at) const
{
    if (!prepared_) return first_kind_pairs_in_band(requests_, terms, below, at);
    const std::size_t count = requests_.size();
    if (below.size() < count || at.size() < count) return false;
    std::array<double, 2 * MAX_PAIRS> V;
    if (!lane_series(lanes_, widest_, factor_.data(), divisor_.data(), terms_, terms.s, lowest_, radl_, 2 * count,
                     V.data())) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Ladder& ladder = ladders_[i];
        std::array<double, MAX_RUNGS + 2> value;
        for (std::size_t p = 0; p < 2; ++p) {
            double v = V[2 * i + p];
            if (ladder.mu > 0) {
                for (std::int32_t m = 0; m < ladder.mu; ++m) {
                    v = terms.t * v;
                    if (!in_band(v, radl_)) return false;
                }
                v = v / ladder.factorial;
                if (!in_band(v, radl_)) return false;
            }
            value[p] = v;
        }
        for (std::size_t k = 0; k < ladder.rungs; ++k) {
            const double rise = ladder.rise[k] * terms.x * value[k + 1];
            const double fall = ladder.fall[k] * value[k];
            value[k + 2] = rise + -fall;
            if (!in_band(value[k + 2], radl_)) return false;
        }
        below[i] = ladder.slot[0] >= 0 ? value[static_cast<std::size_t>(ladder.slot[0])] : 0.0;
        at[i] = ladder.slot[1] >= 0 ? value[static_cast<std::size_t>(ladder.slot[1])] : 0.0;
    }
    return true;
}

double XDDIGAM(double X, std::int32_t KPSI, std::int32_t NPSI)
{
    const double shift = NPSI - std::trunc(X);
    const std::int32_t N = shift > 0.0 ? static_cast<std::int32_t>(shift) : 0;
    const double Y = X + N;
    const std::int32_t terms = std::min<std::int32_t>(KPSI - 1, detail::BNUM.size());
    double S = 0.0;
    for (std::int32_t k = terms; k >= 1; --k) {
        const auto i = static_cast<std::size_t>(k - 1);
        S = (detail::BNUM[i] / detail::BDEN[i] + S) / std::pow(Y, 2.0);
    }
    double psi = std::log(Y) - (0.5 / Y + S);
    if (N > 0) {
        double R = 0.0;
        for (std::int32_t i = 1; i <= N; ++i) R = R + 1.0 / (X + (N - i));
        psi = psi - R;
    }
    return psi;
}

}  // namespace legendre
