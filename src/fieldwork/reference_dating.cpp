/*
 * Dates a measurement against reference curves and reduces the resulting densities to summaries.
 * date_against_curves checks that each measurement given has a curve, moves the measurement to the
 * curves' site, and interpolates the curves at the epochs. It then runs date_with_intensity on the
 * moved values. direction_summary copies the summaries of the dec, inc and combined densities,
 * leaving out their value arrays.
 */
#include "fieldwork/reference_dating.hpp"

#include "request/error.hpp"

namespace arven {

ReferenceDating date_against_curves(const ReferenceCurves& curves, const GeoPoint& measured_at,
                                    const std::optional<GeoPoint>& curve_site,
                                    const std::optional<Measurement>& direction,
                                    const std::optional<IntensityMeasurement>& intensity,
                                    const std::vector<double>& epochs, double level)
{
    // A direction needs only one of the two angle curves; DirectionParts then leaves out the
    // missing angle's density.
    if (direction && !curves.dec && !curves.inc) throw Error("a direction needs a declination or inclination curve");
    if (intensity && !curves.f) throw Error("an intensity needs an intensity curve");
    ReferenceDating out;
    // With no curve site the target is the measured site itself, so relocate returns the
    // measurement unchanged.
    out.relocated = relocate(measured_at, curve_site.value_or(measured_at), direction, intensity);
    out.field = reference_field(curves, epochs);
    // ModelSigma{} adds no stated uncertainty; the curves' own errors reach the dating as the
    // points' sigma fields.
    out.result = date_with_intensity(out.field, out.relocated.direction, out.relocated.intensity, ModelSigma{}, level,
                                     DirectionParts{curves.dec.has_value(), curves.inc.has_value()});
    return out;
}

namespace {

DensitySummary summary_of(const FieldDensity& d)
{
    DensitySummary s;
    s.hpd = d.hpd;
    s.mode = d.mode;
    s.median = d.median;
    s.min_chi2 = d.min_chi2;
    s.p_value = d.p_value;
    return s;
}

}  // namespace

DatingSummary direction_summary(const IntensityDatingResult& result, int decimals)
{
    // Both angles are required, so a dating on one angle curve alone cannot be summarised here.
    if (!result.dec || !result.inc) throw Error("a direction's summary needs its declination and inclination");
    DatingSummary s;
    s.level = result.level;
    s.epoch_decimals = decimals;
    s.dec = summary_of(*result.dec);
    s.inc = summary_of(*result.inc);
    s.combined = summary_of(result.combined);
    return s;
}

}  // namespace arven
