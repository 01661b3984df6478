// Associated Legendre functions of real degree and integer order at a
// colatitude, computed with extended-range numbers (a double and a binary
// exponent) so that no intermediate overflows or underflows.  Every failure
// comes back as a Status with the results; nothing here prints or ends the
// run (legendre.hpp has the routines that report through the message
// handler).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "legendre/machint.hpp"
#include "legendre/status.hpp"

namespace legendre {

// The full computation.  Request: degrees DNU1, DNU1 + 1, ..., DNU1 + NUDIFF
// (DNU1 >= -1) or orders MU1..MU2 (0 <= MU1 <= MU2; an order run needs
// NUDIFF = 0), colatitude THETA in radians (0 < THETA <= pi/2, evaluated at
// x = cos THETA), family ID: 1 = P^(-mu), 2 = Q^(mu), 3 = P^(mu) (with the
// factor (-1)^mu), 4 = normalised first kind (whole degrees only).
// Results: NRES = MU2 - MU1 + NUDIFF + 1 extended-range pairs, the value being
// RES[i] * 2^IRES[i]; IRES[i] = 0 whenever the value is an ordinary double.
// Entry i belongs to degree DNU1 + i (a degree run or a single value) or to
// order MU1 + i (an order run).  RES and IRES must hold at least NRES entries.
// The first kind at whole degree -1 has the values of degree 0.
// Returns Status::ok, or the first failure, with every result zeroed (as far
// as the spans reach): Status::invalid_request for the degree, orders, family
// or room (also a degree that is not finite, a last degree above 1e6, and
// family 2 at DNU1 = -1), checked in that order except that THETA
// (Status::colatitude_out_of_range) is checked after the orders and before
// the family; Status::exponent_overflow where a value leaves the extended
// range (the second kind very near the pole).
Status associated_functions(double DNU1, std::int32_t NUDIFF, std::int32_t MU1, std::int32_t MU2, double THETA,
                            std::int32_t ID, std::span<double> RES, std::span<std::int32_t> IRES);

// A number that may lie outside the double range: value * 2^exponent, with
// exponent 0 whenever the number is an ordinary double (value is then the
// number itself).
struct ExtendedValue {
    double value = 0.0;
    std::int32_t exponent = 0;
};

// A colatitude THETA (radians) with the terms that every first-kind value
// there is built from: x = cos THETA, s = sin^2(THETA/2), t = tan(THETA/2).
struct ColatitudeTerms {
    double theta = 0.0;
    double x = 0.0, s = 0.0, t = 0.0;
};

// The terms of `theta`, formed as the entry forms them.
ColatitudeTerms colatitude_terms(double theta);

// The pairs' series and ladders prepared for many colatitudes (internal to
// the package, see fixed_order.hpp).
class PairsInBand;

// Pairs P^m_(nu-1), P^m_nu of several orders m and real degrees nu at many
// colatitudes: per pair one series and one ladder in ordinary doubles, the
// pairs' series summed side by side, with what depends on nu and m alone
// formed once.  Where it gives values they are, bit for bit,
// legendre_p_extended(nu - 1, m, theta) and legendre_p_extended(nu, m, theta)
// (with the factor (-1)^m and exponent 0).  It gives none where a value
// would leave the double range on the way, and none ever for a whole
// degree, a degree outside the entry's range or more than MAX_PAIRS pairs;
// the caller then asks the entry itself.
class FirstKindPairs {
public:
    static constexpr std::size_t MAX_PAIRS = 8;

    struct Degree {
        double nu;       // real degree
        std::int32_t m;  // order >= 0
    };

    explicit FirstKindPairs(std::span<const Degree> degrees);

    // At the colatitude of `at` (0 < theta <= pi/2): true with the values of
    // pair i in below[i] (degree nu - 1) and value[i] (degree nu), or false
    // and nothing written.  Both spans hold at least one entry per pair.
    bool evaluate(const ColatitudeTerms& at, std::span<double> below, std::span<double> value) const;

private:
    std::size_t count_ = 0;
    bool usable_ = false;
    double half_pi_ = 0.0;
    double radl_ = 0.0;  // half-width of the ordinary band of the extended range
    std::array<Degree, MAX_PAIRS> degrees_{};
    // The change to positive order, (-1)^m Gamma(nu+m+1) / Gamma(nu-m+1),
    // at each degree of each pair.
    std::array<double, MAX_PAIRS> flip_below_{};
    std::array<double, MAX_PAIRS> flip_{};
    // The pairs' series and ladders, prepared once (null when not usable).
    std::shared_ptr<const PairsInBand> series_;
};

}  // namespace legendre
