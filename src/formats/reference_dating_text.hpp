// The text of a dating against reference curves: the summary for a person
// and the table of densities.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fieldwork/reference_curve.hpp"
#include "fieldwork/relocation.hpp"

namespace arven {

// What a dating against reference curves was asked and did, for its text.
struct ReferenceDatingFacts {
    const ReferenceCurves* curves = nullptr;  // the curves used
    GeoPoint measured_at;                     // the measurement's site, degrees
    std::optional<GeoPoint> curve_site;       // the curves' site, absent when not given
    std::optional<Measurement> direction;     // as measured
    std::optional<IntensityMeasurement> intensity;
    Relocated relocated;  // as dated (at the curves' site)
};

// The summary, lines ending in "\n": the curves (file, rows, span), the
// measurement and its site, how it was moved to the curves' site with the
// relocated values (or that the curves are taken to be at the measurement's
// site), a warning beyond RELOCATION_WARNING_KM, the epochs, the
// highest-density intervals of each density, the combined density's mode and
// median, the best epoch's fit and a warning when it is poor.
std::string reference_dating_summary(const ReferenceDatingFacts& facts, const IntensityDatingResult& result);

// The densities as CSV with the summary as `#` comments: epoch, then the
// curves' dec, inc, f (those used), then p_dec, p_inc, p_f (those dated) and
// p (combined).
std::string reference_density_csv(const std::string& command, const std::string& summary,
                                  const std::vector<FieldPoint>& field, const ReferenceCurves& curves,
                                  const IntensityDatingResult& result);

}  // namespace arven
