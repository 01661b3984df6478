// Pairs of first-kind values of neighbouring degrees at many colatitudes,
// in ordinary doubles (FirstKindPairs).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "legendre/constants.hpp"
#include "legendre/extended_arithmetic.hpp"
#include "legendre/fixed_order.hpp"
#include "legendre/functions.hpp"
#include "legendre/variants.hpp"

namespace legendre {

namespace {

// The factor that takes a value of order -m to order m at degree nu, as the
// entry applies it to a single value: XDFLIPMU on a unit value.  Its sign
// is exact, so (sign P) F equals P (sign F) bit for bit.  False when the
// factor itself lies outside the ordinary band.
bool flip_factor(double nu, std::int32_t m, double& factor)
{
    std::array<double, 1> res = {1.0};
    std::array<std::int32_t, 1> ires = {0};
    if (failed(XDFLIPMU(nu, nu, m, m, res, ires))) return false;
    factor = res[0];
    return ires[0] == 0;
}

}  // namespace

FirstKindPairs::FirstKindPairs(std::span<const Degree> degrees) : count_(degrees.size())
{
    const bool set_up = !failed(set_up_extended_range(0, 0, 0.0, 0));
    radl_ = XDPARAMS().RADL;
    half_pi_ = 2.0 * std::atan(1.0);
    usable_ = set_up && count_ <= MAX_PAIRS;
    for (std::size_t i = 0; usable_ && i < count_; ++i) {
        const auto [nu, m] = degrees[i];
        degrees_[i] = degrees[i];
        const double nu_below = nu - 1.0;
        // The entry's own range, and no whole degree (there the series ends
        // on exact zeros and orders above the degree vanish: the entry
        // handles it).
        usable_ = m >= 0 && nu_below >= -1.0 && nu <= detail::MAX_DEGREE && remainder_of_one(nu) != 0.0 &&
                  remainder_of_one(nu_below) != 0.0;
        flip_below_[i] = flip_[i] = 1.0;
        if (usable_ && m > 0) usable_ = flip_factor(nu_below, m, flip_below_[i]) && flip_factor(nu, m, flip_[i]);
    }
    if (usable_) {
        std::array<PairRequest, MAX_PAIRS> requests{};
        for (std::size_t i = 0; i < count_; ++i) requests[i] = {degrees_[i].nu - 1.0, degrees_[i].nu, degrees_[i].m};
        series_ = std::make_shared<const PairsInBand>(std::span(requests).first(count_));
    }
}

bool FirstKindPairs::evaluate(const ColatitudeTerms& at, std::span<double> below, std::span<double> value) const
{
    if (!usable_ || below.size() < count_ || value.size() < count_ || !(at.theta > 0.0 && at.theta <= half_pi_)) {
        return false;
    }
    std::array<double, MAX_PAIRS> b{};
    std::array<double, MAX_PAIRS> v{};
    if (!series_->evaluate(at, b, v)) return false;
    for (std::size_t i = 0; i < count_; ++i) {
        if (degrees_[i].m == 0) continue;
        // The entry normalises each product; inside the band that changes
        // nothing.
        b[i] = flip_below_[i] * b[i];
        v[i] = flip_[i] * v[i];
        if (!in_band(b[i], radl_) || !in_band(v[i], radl_)) return false;
    }
    std::copy_n(b.begin(), count_, below.begin());
    std::copy_n(v.begin(), count_, value.begin());
    return true;
}

}  // namespace legendre
