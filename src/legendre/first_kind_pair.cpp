// Pairs of first-kind values of neighbouring degrees at many colatitudes,
// in ordinary doubles (FirstKindPair).
#include <array>
#include <cmath>
#include <cstdint>

#include "legendre/constants.hpp"
#include "legendre/extended_range.hpp"
#include "legendre/fixed_order.hpp"
#include "legendre/legendre.hpp"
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
    XDFLIPMU(nu, nu, m, m, res, ires);
    factor = res[0];
    return ires[0] == 0;
}

}  // namespace

FirstKindPair::FirstKindPair(double nu, std::int32_t m) : nu_(nu), nu_below_(nu - 1.0), m_(m)
{
    XDSET(0, 0, 0.0, 0);
    radl_ = XDPARAMS().RADL;
    half_pi_ = 2.0 * std::atan(1.0);
    // The entry's own range, and no whole degree (there the series ends on
    // exact zeros and orders above the degree vanish: the entry handles it).
    usable_ = m >= 0 && nu_below_ >= -1.0 && nu <= detail::MAX_DEGREE && remainder_of_one(nu) != 0.0 &&
              remainder_of_one(nu_below_) != 0.0;
    if (usable_ && m > 0) usable_ = flip_factor(nu_below_, m, flip_below_) && flip_factor(nu, m, flip_);
}

bool FirstKindPair::evaluate(const ColatitudeTerms& at, double& below, double& value) const
{
    if (!usable_ || !(at.theta > 0.0 && at.theta <= half_pi_)) return false;
    std::array<double, 2> p{};
    if (!first_kind_pair_in_band(nu_below_, nu_, m_, at, p)) return false;
    if (m_ == 0) {
        below = p[0];
        value = p[1];
        return true;
    }
    // The entry normalises each product; inside the band that changes nothing.
    const double b = flip_below_ * p[0];
    const double v = flip_ * p[1];
    if (!in_band(b, radl_) || !in_band(v, radl_)) return false;
    below = b;
    value = v;
    return true;
}

}  // namespace legendre
