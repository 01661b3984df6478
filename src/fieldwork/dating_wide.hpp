// Internal to the dating: its per-epoch loops four epochs at a time, for
// processors with AVX2 and fused multiply-adds (see
// dating_loops_available()).  Each routine handles a leading part of the
// epochs and returns how many it did, the one-at-a-time loops finishing the
// rest; the results are bit for bit those of the one-at-a-time loops (the
// same operations in the same order, fused multiply-adds exactly where those
// call std::fma, sums kept as four partial sums by epoch index modulo four).
#pragma once

#include <cstddef>

namespace arven::wide {

// True when the processor can run these routines.
bool dating_loops_available();

// The measurement against the curve, per epoch k:
//   dd = dec_measured - dec[k] wrapped into (-180, 180], di = inc_measured - inc[k],
//   v_d = var_d + model_var_d[k], v_i likewise,
//   r_d = sqrt(v_i) / (sqrt(v_d) sqrt(v_i)), r_i likewise (the inverse
//   square roots of v_d and v_i with one division for both),
//   chi_d = (dd r_d)^2, chi_i = (di r_i)^2, chi_c = chi_d + chi_i,
// and the unnormalised densities (density_exp.hpp)
//   p_d = density_exp(-0.5 chi_d + shift_d) r_d, p_i likewise,
//   p_c = p_d p_i,
// with their areas (partial sums area[k mod 4] = fma(w[k], p[k], area[k mod 4]))
// and the smallest chi_d, chi_i and chi_c.  The
// four-wide loop needs |dec_measured| <= 360 and every |dec[k]| <= 180
// (every difference then lies within one and a half turns): it checks the
// former itself and does nothing (returns 0, leaving `out` as it was) where
// it fails; the caller sees to the latter.  With `eight_wide`, the leading
// groups of eight go eight at a time where the processor can
// (dating_eight_wide.hpp, the same bits).
struct DensityInput {
    const double *dec, *inc;                  // the curve, degrees
    const double *model_var_d, *model_var_i;  // the model's one-sigma variances, degrees^2
    const double* w;                          // trapezoidal weights, years
    double dec_measured, inc_measured;        // degrees
    double var_d, var_i;                      // the measurement's variances, degrees^2
    double shift_d, shift_i;                  // added to the exponents
};
struct DensityOutput {
    double *p_d = nullptr, *p_i = nullptr, *p_c = nullptr;
    double area_d[4] = {}, area_i[4] = {}, area_c[4] = {};  // updated
    double min_d = 0.0, min_i = 0.0, min_c = 0.0;           // updated
};
std::size_t densities(std::size_t n, const DensityInput& in, DensityOutput& out, bool eight_wide = true);

}  // namespace arven::wide
