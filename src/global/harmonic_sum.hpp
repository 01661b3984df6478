// The spherical harmonic sum of one set of Gauss coefficients at a site.
#pragma once

#include "global/global_model.hpp"

namespace global {

// The field (nT) in the local north, east, down frame at `site` of the
// degree-`degree` Gauss coefficients `gauss` (degree(degree+2) values in nT,
// order g10, g11, h11, g20, ...; Schmidt semi-normalised, reference radius
// REFERENCE_RADIUS).  Linear in the coefficients; no check of finiteness.
void field_components(const Site& site, int degree, const double* gauss, double& north, double& east, double& down);

}  // namespace global
