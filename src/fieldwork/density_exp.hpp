// Internal to the dating: the exponential its densities are formed with,
// scaled by a fixed power of two, one value at a time.  The dating's
// four-wide loops evaluate the same formula (see dating_wide.hpp) and call
// this routine for the values whose result is subnormal, so that both give
// the same bits.
//
// The argument is reduced as x = k ln2 + r with k = round(x / ln2) and
// |r| <= ln2 / 2 (ln2 split in two parts, fused multiply-adds), e^r is a
// polynomial of degree 11 in Horner form (fused multiply-adds), and the
// result is e^r 2^(k + DENSITY_EXP_SCALE),
// exact while normal.  The error is at most one unit in the last place of
// the result over the whole domain (measured against a long double
// exponential in the tests).
#pragma once

namespace arven {

// The dating's densities are formed as 2^DENSITY_EXP_SCALE e^x: a measured
// direction up to about 620 squared sigmas from every epoch keeps densities
// of full precision without first finding its closest epoch, and the product
// of two such densities stays far below the largest double.
inline constexpr int DENSITY_EXP_SCALE = 448;

// For x at or above DENSITY_EXP_NORMAL the result is a normal double (the
// four-wide formula builds the power of two from the bits of k).
inline constexpr double DENSITY_EXP_NORMAL = -1018.0;

// Below DENSITY_EXP_ZERO the result is exactly zero (also for minus infinity).
inline constexpr double DENSITY_EXP_ZERO = -1057.0;

// The formula's constants, shared with the four-wide loops.
namespace density_exp_constants {
inline constexpr double LOG2E = 1.4426950408889634;  // 1 / ln 2
// 1.5 2^52 plus the exponent bias and the scale: adding it rounds x / ln2 to
// an integer k and leaves k + 1023 + DENSITY_EXP_SCALE in the low bits.
inline constexpr double SHIFTER = 0x1.8p52 + (1023 + DENSITY_EXP_SCALE);
inline constexpr double LN2_HI = 0x1.62e42fefa39efp-1;   // ln 2 rounded to double
inline constexpr double LN2_LO = 0x1.abc9e3b39803fp-56;  // ln 2 - LN2_HI
// e^r ~ 1 + r + r^2 (c2 + c3 r + ... + c11 r^9) on |r| <= ln2 / 2: the
// bracket interpolates (e^r - 1 - r) / r^2 at the ten Chebyshev nodes of the
// interval (relative error of the polynomial 1.7e-17, below a sixth of a
// unit in the last place); scripts/density-exp-coefficients.py derives them.
inline constexpr double POLYNOMIAL[12] = {1.0,
                                          1.0,
                                          0x1.0000000000001p-1,
                                          0x1.5555555555556p-3,
                                          0x1.5555555553d68p-5,
                                          0x1.11111111109b5p-7,
                                          0x1.6c16c17889ef1p-10,
                                          0x1.a01a01a7c2efep-13,
                                          0x1.a019b9149a41cp-16,
                                          0x1.71de0db2f6b19p-19,
                                          0x1.28917c89a43a7p-22,
                                          0x1.af389ecfc4b9cp-26};
inline constexpr int DEGREE = 11;
}  // namespace density_exp_constants

// 2^DENSITY_EXP_SCALE e^x for x <= 0: zero below DENSITY_EXP_ZERO, subnormal
// between it and DENSITY_EXP_NORMAL (rounded once), NaN for NaN.
double density_exp(double x);

}  // namespace arven
