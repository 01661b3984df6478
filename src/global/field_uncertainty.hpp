// The uncertainty of a global model's field from the one-sigma
// uncertainties of its Gauss coefficients.
//
// The field's north, east and down components are linear in the
// coefficients, B = G c, with G the site's design (nT per nT of each
// coefficient).  With independent coefficients of one-sigma s_i the
// components' covariance is C = G diag(s^2) G^T (their variances and the
// covariances between them, which come from the same coefficients).  The
// declination, inclination and intensity errors follow to first order,
// sigma_x^2 = J_x C J_x^T with J_x the gradient of x in (north, east, down),
// and their covariances J_x C J_y^T.
#pragma once

#include <vector>

#include "global/global_model.hpp"

namespace global {

// The change of the field at a site per nT of each Gauss coefficient.
struct SiteDesign {
    int max_degree = 0;
    std::vector<double> north;  // max_degree(max_degree+2) values, nT per nT
    std::vector<double> east;
    std::vector<double> down;
};

// The design of `site` for coefficients up to degree `max_degree` (1 to 120).
SiteDesign site_design(const Site& site, int max_degree);

// One-sigma errors of the field.
struct FieldErrors {
    double north = 0.0;        // nT
    double east = 0.0;         // nT
    double down = 0.0;         // nT
    double declination = 0.0;  // degrees
    double inclination = 0.0;  // degrees
    double intensity = 0.0;    // nT
    // Covariances between the errors of the angles and the intensity, which
    // come from the same coefficients.
    double declination_inclination = 0.0;  // degrees^2
    double declination_intensity = 0.0;    // degrees nT
    double inclination_intensity = 0.0;    // degrees nT
};

// The errors of `field` (the field the design's coefficients give) from the
// coefficients' one-sigma uncertainties `sigmas` (nT, design.max_degree
// (max_degree+2) values).  The declination's error is infinite where the
// horizontal field vanishes (the declination is undefined there).
FieldErrors field_errors(const SiteDesign& design, const Field& field, const double* sigmas);

}  // namespace global
