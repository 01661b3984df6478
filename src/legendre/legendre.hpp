// The Legendre functions as the programs call them: the computation of
// functions.hpp with each failure reported through the message handler,
// which with its fixed settings ends the run.
#pragma once

#include <cstdint>
#include <span>

#include "legendre/functions.hpp"

namespace legendre {

// associated_functions() as the programs call it: the same request and
// results, with a failure reported through the message handler once the
// results are zeroed: error 1 for the degree, orders, family or room, error 2
// for THETA (after the console line "THETA: " and its value), and the
// extended range's exponent overflow.
void XDLEGF(double DNU1, std::int32_t NUDIFF, std::int32_t MU1, std::int32_t MU2, double THETA, std::int32_t ID,
            std::span<double> RES, std::span<std::int32_t> IRES);

// P^m_nu(cos theta): the associated Legendre function of the first kind
// (Ferrers function) of real degree nu >= -1 and integer order m >= 0 at the
// colatitude theta in radians, 0 < theta <= pi/2, including the factor
// (-1)^m, so that P^1_1(cos theta) = -sin theta; 0 when nu is a whole number
// below m (degree -1 counting as degree 0).
// Arguments outside these ranges are reported through the message handler,
// which ends the run.
ExtendedValue legendre_p_extended(double nu, std::int32_t m, double theta);

// The same value as a double: it overflows to an infinity or underflows to
// zero where the value lies outside the double range (for example large
// orders near the pole; use legendre_p_extended there).
double legendre_p(double nu, std::int32_t m, double theta);

}  // namespace legendre
