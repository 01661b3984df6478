// Internal to the dating: its per-epoch loops four epochs at a time, for
// processors with AVX2 (see dating_loops_available()).  Each routine handles
// a leading part of the epochs and returns how many it did, the one-at-a-time
// loops finishing the rest; the results are bit for bit those of the
// one-at-a-time loops (the same operations in the same order, no fused
// multiply-adds, sums in the order the loops form them).
#pragma once

#include <cstddef>
#include <cstdint>

namespace arven::wide {

// True when the processor can run these routines.
bool dating_loops_available();

// Below this exponent the exponential is exactly zero in double, so a group of
// four epochs all below it needs no evaluation.
inline constexpr double EXP_ZERO_BELOW = -745.2;

// The measurement against the curve, per epoch: the combined variances
//   v_d = var_d + (edec edec) per_sigma2, v_i likewise,
// and the normalised squared differences chi_d = dd dd / v_d (dd the
// declination difference wrapped into (-180, 180]), chi_i = di di / v_i; and
// the smallest chi_d, chi_i and chi_d + chi_i.  The four-wide loop needs
// |dec| <= 180 (every difference then lies within a full turn).
struct ChiInput {
    const double *dec, *inc, *edec, *einc;  // the curve, degrees
    double dec_measured, inc_measured;      // degrees
    double var_d, var_i;                    // the measurement's variances, degrees^2
    double per_sigma2;                      // 1 / 1.96^2
};
struct ChiOutput {
    double *v_d, *v_i, *chi_d, *chi_i;
    double min_d, min_i, min_c;  // running minima, updated
};
std::size_t direction_chi(std::size_t n, const ChiInput& in, ChiOutput& out);

// A component's density p[k] = exp(-0.5 chi[k] - top) / sqrt(v[k]), with
// area += w[k] p[k] in epoch order and the largest p so far in peak.
struct ComponentDensity {
    const double *chi, *v;
    double top;
    double* p;
    double area, peak;  // updated
};
// Both components' densities over the epochs.
std::size_t component_densities(std::size_t n, const double* w, ComponentDensity& d, ComponentDensity& i);

// p_d[k] *= scale_d, p_i[k] *= scale_i, c[k] = p_d[k] p_i[k], area += w[k]
// c[k] in epoch order; the largest p_d and p_i so far in peak_d, peak_i.
std::size_t scaled_product(std::size_t n, const double* w, double scale_d, double scale_i, double* p_d, double* p_i,
                           double* c, double& area, double& peak_d, double& peak_i);

// p[k] *= scale; the largest so far in peak.
std::size_t scaled(std::size_t n, double scale, double* p, double& peak);

}  // namespace arven::wide
