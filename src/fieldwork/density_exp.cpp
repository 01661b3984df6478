// The densities' scaled exponential, one value at a time.
#include "fieldwork/density_exp.hpp"

#include <cmath>

namespace arven {

double density_exp(double x)
{
    using namespace density_exp_constants;
    if (!(x >= DENSITY_EXP_ZERO)) return x < DENSITY_EXP_ZERO ? 0.0 : x;
    const double t = std::fma(x, LOG2E, SHIFTER);
    const double k = t - SHIFTER;
    double r = std::fma(k, -LN2_HI, x);
    r = std::fma(k, -LN2_LO, r);
    double q = POLYNOMIAL[DEGREE];
    for (int j = DEGREE - 1; j >= 0; --j) q = std::fma(q, r, POLYNOMIAL[j]);
    // Exact while the result is normal; rounded once where it is subnormal.
    return std::ldexp(q, static_cast<int>(k) + DENSITY_EXP_SCALE);
}

}  // namespace arven
