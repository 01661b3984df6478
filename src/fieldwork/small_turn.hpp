// Internal to the site curve: the arctangent of a small turn of the field's
// direction, by a short series, and the bounds within which the curve uses
// it instead of the library's arctangents.
#pragma once

#include <array>

namespace arven {

// The largest tangent of a turn over a record interval for which the
// interval's epochs take the series: its first omitted term, t^13 / 13, is
// below 1e-19 of t there.
inline constexpr double SMALL_TURN = 1.0 / 32.0;

// Declinations at a record beyond this many degrees from north take the
// library's arctangent at the interval's epochs, so that the declination
// plus a turn of at most atan(SMALL_TURN) (1.79 degrees) needs no wrapping
// into (-180, 180].
inline constexpr double SERIES_DECLINATION_LIMIT = 178.0;

// The series atan t = t + t^3 q(t^2), q(s) = -1/3 + s/5 - s^2/7 + s^3/9 - s^4/11:
// q's coefficients from the highest power down.
inline constexpr std::array<double, 5> SMALL_TURN_SERIES{-1.0 / 11.0, 1.0 / 9.0, -1.0 / 7.0, 1.0 / 5.0, -1.0 / 3.0};

// atan(t) (radians) for |t| <= SMALL_TURN (and a little beyond), within an
// ulp or so.  V is a double or a vector of them; fma(a, b, c) = a b + c
// rounded once, mul(a, b) and constant(x) (x in every lane) come from the
// caller, so that the one-at-a-time and the four-wide loops give the same
// bits.
template <typename V, typename Fma, typename Mul, typename Constant>
V small_arctangent(V t, Fma fma, Mul mul, Constant constant)
{
    const V t2 = mul(t, t);
    V q = constant(SMALL_TURN_SERIES[0]);
    for (std::size_t k = 1; k < SMALL_TURN_SERIES.size(); ++k) q = fma(q, t2, constant(SMALL_TURN_SERIES[k]));
    return fma(mul(t, t2), q, t);
}

}  // namespace arven
