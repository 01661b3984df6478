// Interpolation of reference curves to the epochs of a dating.
#include "fieldwork/reference_curve.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "request/error.hpp"
#include "request/number_values.hpp"

namespace arven {

EpochSpan common_span(const ReferenceCurves& curves)
{
    EpochSpan span;
    bool any = false;
    // Only the curves present count, and the span is the intersection of their ends: dec over
    // -1000 to 1900 and f over 0 to 2000 give 0 to 1900.
    for (const std::optional<ReferenceSeries>* c : {&curves.dec, &curves.inc, &curves.f}) {
        if (!*c) continue;
        const ReferenceSeries& s = **c;
        if (s.epochs.empty()) throw Error("the reference curve " + s.source + " has no row");
        if (!any) {
            span = {s.epochs.front(), s.epochs.back()};
            any = true;
        } else {
            span.first = std::max(span.first, s.epochs.front());
            span.last = std::min(span.last, s.epochs.back());
        }
    }
    if (!any) throw Error("dating against reference curves needs at least one curve");
    // Equal ends are kept, so curves that touch at one epoch give a one-epoch span.
    if (span.first > span.last) throw Error("the reference curves given share no epoch");
    return span;
}

SeriesValue series_at(const ReferenceSeries& series, double epoch)
{
    const std::vector<double>& t = series.epochs;
    // The negated range test also rejects a NaN epoch, which fails both comparisons.
    if (t.empty() || !(epoch >= t.front() && epoch <= t.back())) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", epoch);
        throw Error(std::string("the epoch ") + text + " lies outside the reference curve " + series.source);
    }
    // The first row at or after the epoch.
    const std::size_t hi = static_cast<std::size_t>(std::lower_bound(t.begin(), t.end(), epoch) - t.begin());
    // An epoch on a row returns that row unchanged. This also covers the first row, where hi is
    // zero and hi - 1 would wrap around.
    if (t[hi] == epoch) return {series.values[hi], series.sigmas[hi]};
    const std::size_t lo = hi - 1;
    // w runs from 0 at the lower row to 1 at the upper. The divisor is positive because the epochs
    // are strictly ascending.
    const double w = (epoch - t[lo]) / (t[hi] - t[lo]);
    // The sigma is interpolated the same way for every component, before the declination branch.
    const double sigma = series.sigmas[lo] + w * (series.sigmas[hi] - series.sigmas[lo]);
    if (series.component == FieldComponent::Dec) {
        // Wrapping the step first makes the interpolation go the short way: from 179 to -179 the
        // step is 2, not -358, so halfway gives 180.
        const double turn = wrapped_declination(series.values[hi] - series.values[lo]);
        return {wrapped_declination(series.values[lo] + w * turn), sigma};
    }
    return {series.values[lo] + w * (series.values[hi] - series.values[lo]), sigma};
}

std::vector<FieldPoint> reference_field(const ReferenceCurves& curves, const std::vector<double>& epochs)
{
    // Each point fills only the components whose curve is present. The rest stay zero, and the
    // covariances and north, east and down are never set.
    std::vector<FieldPoint> field(epochs.size());
    for (std::size_t k = 0; k < epochs.size(); ++k) {
        FieldPoint& p = field[k];
        p.epoch = epochs[k];
        if (curves.dec) {
            const SeriesValue v = series_at(*curves.dec, p.epoch);
            p.dec = v.value;
            p.sigma_dec = v.sigma;
        }
        if (curves.inc) {
            const SeriesValue v = series_at(*curves.inc, p.epoch);
            p.inc = v.value;
            p.sigma_inc = v.sigma;
        }
        if (curves.f) {
            const SeriesValue v = series_at(*curves.f, p.epoch);
            p.f = v.value;
            p.sigma_f = v.sigma;
        }
    }
    return field;
}

}  // namespace arven
