// Archaeomagnetic dating against a global model's curve at a site, with a
// measured intensity, a measured direction, or both.
//
// For each epoch t the model gives D(t), I(t) and F(t) and, for a model that
// gives its coefficients' uncertainties, its own one-sigma errors m_c(t)
// (zero for a model without).  The model's sigma s_c(t) combines them with
// the uncertainty the user states (ModelSigma, zero when none is stated) in
// quadrature: s_c(t)^2 = m_c(t)^2 + stated_c^2.  The measurement's sigma_I =
// A95 / 2.448, sigma_D = A95 / (2.448 cos I), and sigma_F is the stated one
// sigma of F.  For each component c given,
//   p_c(t) ~ exp(-(c - c(t))^2 / (2 v_c(t))) / sqrt(v_c(t)),
//   v_c(t) = sigma_c^2 + s_c(t)^2
// (declination differences wrapped into (-180, 180]), and the combined
// density is the product of the components given; each density has unit area
// over the epochs (trapezoidal rule; unit: per year).  With a model that
// gives its own errors, the errors of D, I and F are correlated (they come
// from the same coefficients): each component's density uses its own
// variance as above, and the combined density is the joint normal density of
// the components given, with covariance diag(sigma_c^2 + stated_c^2) plus the
// model's own covariance at t (its chi-square d^T S^-1 d, its normalising
// factor 1 / sqrt(det S)).
#pragma once

#include <optional>
#include <vector>

#include "fieldwork/dating.hpp"
#include "request/measurement.hpp"

namespace arven {

inline constexpr double NANOTESLA_PER_MICROTESLA = 1000.0;

// The field of a global model at a site and epoch, as the dating uses it.
struct FieldPoint {
    double epoch = 0.0;  // years AD, negative before 1 AD
    double dec = 0.0;    // degrees east of north, (-180, 180]
    double inc = 0.0;    // degrees, positive down
    double f = 0.0;      // total intensity, microtesla
    double north = 0.0;  // components, nT (geodetic north, east, down)
    double east = 0.0;
    double down = 0.0;
    // The model's own one-sigma errors, zero for a model that gives none.
    double sigma_dec = 0.0;  // degrees
    double sigma_inc = 0.0;  // degrees
    double sigma_f = 0.0;    // microtesla
    // Covariances of the model's own errors (they share the coefficients).
    double cov_dec_inc = 0.0;  // degrees^2
    double cov_dec_f = 0.0;    // degrees microtesla
    double cov_inc_f = 0.0;    // degrees microtesla
};

// One density over the epochs with its summaries.
struct FieldDensity {
    std::vector<double> value;  // per year, unit area over the epochs
    std::vector<Interval> hpd;  // highest-density intervals holding the level, in time order
    double mode = 0.0;          // epoch of the highest density, years AD
    double median = 0.0;        // first epoch at which the area reaches one half, years AD
    double min_chi2 = 0.0;      // smallest sum of squared normalised differences over the epochs
    double p_value = 1.0;       // P(chi-square >= min_chi2), one degree of freedom per component
};

struct IntensityDatingResult {
    std::vector<double> epochs;       // years AD
    double level = 0.95;              // probability held by the intervals
    std::optional<FieldDensity> dec;  // present when a direction was given
    std::optional<FieldDensity> inc;
    std::optional<FieldDensity> f;  // present when an intensity was given
    FieldDensity combined;
};

// Which angles of a direction a dating uses: both, or one of them alone (as
// against a reference curve that gives only one); the other still sets the
// declination's sigma.
struct DirectionParts {
    bool dec = true;
    bool inc = true;
};

// Dates a direction and/or an intensity (at least one of them) against
// `curve` (at least two distinct epochs, ascending) with intervals holding
// the probability `level` in (0, 1).  No epoch is rejected: a measurement far
// from the model still gets its densities and intervals, and the minimum
// chi-square with its p-value says how far it is.  Throws arven::Error for
// fewer than two distinct epochs, a level outside (0, 1), or when neither
// measurement is given.  With `parts` leaving out an angle of the direction,
// its density is absent and the combined density is the others'.
IntensityDatingResult date_with_intensity(const std::vector<FieldPoint>& curve,
                                          const std::optional<Measurement>& direction,
                                          const std::optional<IntensityMeasurement>& intensity, const ModelSigma& sigma,
                                          double level = 0.95, DirectionParts parts = {});

}  // namespace arven
