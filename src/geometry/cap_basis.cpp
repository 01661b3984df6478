// One cap basis function and its derivatives at a point (CAPBAS), and the
// Legendre value it is built from (LEGPNM).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "geometry/constants.hpp"
#include "geometry/geometry.hpp"
#include "legendre/functions.hpp"

namespace geometry {

namespace {

// A decimal that reads back as `value`, for messages.
std::string shortest(double value)
{
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.17g", value);
    return text.data();
}

// The failure of the Legendre value of `degree` and order m at theta
// (radians), as a geometry::Error; kept out of line, away from the values.
[[noreturn, gnu::cold, gnu::noinline]] void throw_legendre_failure(double degree, std::int32_t m, double theta,
                                                                   legendre::Status status)
{
    throw Error("cannot compute the Legendre function of degree " + shortest(degree) + " and order " +
                std::to_string(m) + " at colatitude " + shortest(theta) +
                " rad: " + std::string(legendre::describe(status)));
}

}  // namespace

// P_degree^m(cos theta), theta in radians (0 < theta <= pi/2), degree >= -1,
// m >= 0, with the factor (-1)^m.  A value outside the ordinary double range
// is a trouble and is returned as its bare value part, without its binary
// exponent: the caller carries on with it rather than stopping.
double LEGPNM(double degree, std::int32_t m, double theta, int& troubles)
{
    std::array<double, 1> res{};
    std::array<std::int32_t, 1> ires{};
    const legendre::Status status =
        legendre::associated_functions(degree, 0, m, m, theta, detail::LEGENDRE_FIRST_KIND_POSITIVE_ORDER, res, ires);
    if (legendre::failed(status)) throw_legendre_failure(degree, m, theta, status);
    if (ires[0] != 0) ++troubles;
    return res[0];
}

namespace {

// The semi-normalised function of order m > 0: S(n, m) (-1)^m P_n^m, which
// removes the phase factor the Legendre entry carries.
double semi_normalised(double n, std::int32_t m, double p)
{
    double log_s = 0.0;
    double s = 0.0;
    CAPNRM(n, m, log_s, s);
    const double phase = (m % 2 == 0) ? 1.0 : -1.0;
    return phase * s * p;
}

// The weight of the degree n - 1 function in the derivative of order m:
// sqrt(n^2 - m^2), n itself for m = 0.
double derivative_weight(std::int32_t m, double n)
{
    return (m == 0) ? n : std::sqrt(n * n - static_cast<double>(m * m));
}

}  // namespace

// m: order >= 0; n: real degree with n > m (the normalisation of the degree
// n - 1 function needs n - m > 0); colatitude: cap colatitude, degrees,
// 0 < colatitude <= 90.
void CAPBAS(std::int32_t m, double n, double colatitude, double& p, double& dp_dtheta, double& m_p_over_sin,
            int& troubles)
{
    const double theta = std::acos(-1.0) * colatitude / 180.0;
    const double p_n = LEGPNM(n, m, theta, troubles);
    const double p_below = LEGPNM(n - 1.0, m, theta, troubles);
    cap_basis_values(m, n, theta, p_n, p_below, p, dp_dtheta, m_p_over_sin);
}

// p: P~_n^m, semi-normalised, without the (-1)^m phase (P~ = P_n for m = 0);
// dp_dtheta: dP~/dtheta per radian; m_p_over_sin: m P~ / sin theta, exactly 0
// for m = 0.  The derivative comes from the degree n - 1 function through
// sin theta dP~_n/dtheta = n cos theta P~_n - sqrt(n^2 - m^2) P~_(n-1),
// exact for real n with this normalisation.
void cap_basis_values(std::int32_t m, double n, double theta, double p_n, double p_below, double& p, double& dp_dtheta,
                      double& m_p_over_sin)
{
    p = p_n;
    if (m != 0) p = semi_normalised(n, m, p);
    const double n_below = n - 1.0;
    double q = p_below;
    if (m != 0) q = semi_normalised(n_below, m, q);

    const double f = derivative_weight(m, n);
    const double sin_theta = std::sin(theta);
    dp_dtheta = (n * std::cos(theta) * p - f * q) / sin_theta;
    m_p_over_sin = (m == 0) ? 0.0 : m * p / sin_theta;
}

CapColatitude::CapColatitude(double colatitude)
    : terms(legendre::colatitude_terms(std::acos(-1.0) * colatitude / 180.0)), sin_theta(std::sin(terms.theta))
{
}

namespace {

// The Legendre degrees and orders of `functions`, as many as fit.
std::array<legendre::FirstKindPairs::Degree, CapBasisFunctions::MAX_FUNCTIONS> degrees_of(
    std::span<const CapBasisFunctions::Function> functions)
{
    std::array<legendre::FirstKindPairs::Degree, CapBasisFunctions::MAX_FUNCTIONS> degrees{};
    for (std::size_t i = 0; i < functions.size() && i < degrees.size(); ++i) {
        degrees[i] = {functions[i].n, functions[i].m};
    }
    return degrees;
}

}  // namespace

// The normalisations are CAPBAS's applied to a unit value: its phase is
// exact, so (phase s) P equals what semi_normalised forms, bit for bit.
CapBasisFunctions::CapBasisFunctions(std::span<const Function> functions)
    : count_(functions.size()),
      legendre_(std::span<const legendre::FirstKindPairs::Degree>(degrees_of(functions))
                    .first(std::min(count_, MAX_FUNCTIONS)))
{
    for (std::size_t i = 0; i < count_ && i < MAX_FUNCTIONS; ++i) {
        const auto [m, n] = functions[i];
        functions_[i] = functions[i];
        f_[i] = derivative_weight(m, n);
        norm_[i] = norm_below_[i] = 1.0;
        if (m != 0) {
            norm_[i] = semi_normalised(n, m, 1.0);
            norm_below_[i] = semi_normalised(n - 1.0, m, 1.0);
        }
    }
}

bool CapBasisFunctions::evaluate(const CapColatitude& at, std::span<double> p, std::span<double> dp_dtheta,
                                 std::span<double> m_p_over_sin) const
{
    if (count_ > MAX_FUNCTIONS || p.size() < count_ || dp_dtheta.size() < count_ || m_p_over_sin.size() < count_)
        return false;
    std::array<double, MAX_FUNCTIONS> q{};
    std::array<double, MAX_FUNCTIONS> v{};
    if (!legendre_.evaluate(at.terms, q, v)) return false;
    for (std::size_t i = 0; i < count_; ++i) {
        const auto [m, n] = functions_[i];
        if (m != 0) {
            v[i] = norm_[i] * v[i];
            q[i] = norm_below_[i] * q[i];
        }
        p[i] = v[i];
        dp_dtheta[i] = (n * at.terms.x * v[i] - f_[i] * q[i]) / at.sin_theta;
        m_p_over_sin[i] = (m == 0) ? 0.0 : m * v[i] / at.sin_theta;
    }
    return true;
}

}  // namespace geometry
