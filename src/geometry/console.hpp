// The cap basis routines as the programs call them: the Legendre values come
// from the Legendre entry that reports its failures through the message
// handler (which with its fixed settings ends the run), and a value out of
// ordinary range may be warned about on the console.
#pragma once

#include <cstdint>

#include "geometry/geometry.hpp"

namespace geometry {

// P_n^m(cos theta) as LEGPNM(degree, m, theta, int&) gives it, but with
// arguments out of range reported through the message handler.  A value out
// of ordinary range: with `troubles` null the console warning
// "WARNING:TROUBLES IN COMPUTATION!" is written, otherwise *troubles is
// raised by one and nothing is written.
double LEGPNM(double degree, std::int32_t m, double theta, int* troubles = nullptr);

// CAPBAS(m, n, colatitude, ..., int&) with its two Legendre values from the
// LEGPNM above, `troubles` as there.
void CAPBAS(std::int32_t m, double n, double colatitude, double& p, double& dp_dtheta, double& m_p_over_sin,
            int* troubles = nullptr);

}  // namespace geometry
