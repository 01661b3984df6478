// Published reference curves as a dating reads them: one series per field
// component (inclination, declination, intensity), each a value with its
// one-sigma error at ascending epochs, valid at the curve's reference site.
//
// Between two rows a value and its sigma are interpolated linearly in the
// epoch; a declination the short way round the circle (from 179 to -179
// through 180, not through 0).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fieldwork/intensity_dating.hpp"

namespace arven {

// The components a reference curve may give.
enum class FieldComponent { Dec, Inc, F };

// One component's curve.
struct ReferenceSeries {
    FieldComponent component = FieldComponent::Inc;
    std::string source;          // where it was read from, for messages and summaries
    std::vector<double> epochs;  // years AD (negative before 1 AD), strictly ascending, at least one
    std::vector<double> values;  // degrees (dec east of north, inc positive down) or microtesla
    std::vector<double> sigmas;  // one-sigma errors, same units, each > 0
};

// The curves a dating uses; any of them may be absent.
struct ReferenceCurves {
    std::optional<ReferenceSeries> dec, inc, f;
};

// The span of epochs every curve present covers, years AD.
struct EpochSpan {
    double first = 0.0;
    double last = 0.0;
};

// Throws arven::Error when no curve is present or the curves share no epoch.
EpochSpan common_span(const ReferenceCurves& curves);

// The series' value and sigma at `epoch` (within its span), interpolated
// linearly between the rows around it, a declination the short way round
// and wrapped into (-180, 180].  Throws arven::Error outside the span.
struct SeriesValue {
    double value = 0.0;
    double sigma = 0.0;
};
SeriesValue series_at(const ReferenceSeries& series, double epoch);

// The curves at `epochs` as the dating reads a model's field: dec, inc, f and
// their sigmas from the curves present (zero for a component absent, which
// the dating must not use); no covariances and no field components.  Throws
// arven::Error for an epoch outside a curve present.
std::vector<FieldPoint> reference_field(const ReferenceCurves& curves, const std::vector<double>& epochs);

}  // namespace arven
