// A dating against reference curves: the measurement moved to the curves'
// site, the curves interpolated to the epochs, and the densities.
#pragma once

#include <optional>
#include <vector>

#include "fieldwork/dating.hpp"
#include "fieldwork/intensity_dating.hpp"
#include "fieldwork/reference_curve.hpp"
#include "fieldwork/relocation.hpp"

namespace arven {

struct ReferenceDating {
    Relocated relocated;            // the measurement as dated, at the curves' site
    std::vector<FieldPoint> field;  // the curves at the epochs
    IntensityDatingResult result;   // the densities and their summaries
};

// Dates the direction and/or the intensity measured at `measured_at` against
// `curves` (each component present is dated: a direction on the declination
// and inclination curves present, an intensity on the intensity curve; the
// caller leaves out curves it does not date on) over `epochs` (years AD,
// ascending, within every curve present), the measurement first moved to
// `curve_site` (the curves taken to be at the measurement's site when
// absent), with intervals holding `level`.  The curves' one-sigma errors and
// the measurement's combine in quadrature at each epoch.  Throws arven::Error
// as date_with_intensity and reference_field do, and when a measurement
// given has no curve present.
ReferenceDating date_against_curves(const ReferenceCurves& curves, const GeoPoint& measured_at,
                                    const std::optional<GeoPoint>& curve_site,
                                    const std::optional<Measurement>& direction,
                                    const std::optional<IntensityMeasurement>& intensity,
                                    const std::vector<double>& epochs, double level);

// The summaries of a dating of a direction on both the declination and the
// inclination curves, as a batch row or a MagIC row reports them; `decimals`
// is the decimals the epochs print with.  Throws arven::Error when the
// dating lacks either density.
DatingSummary direction_summary(const IntensityDatingResult& result, int decimals);

}  // namespace arven
