/*
 * Builds the two texts of a dating against reference curves: a summary for a person, and a CSV
 * table of densities. reference_dating_summary assembles its lines from the facts (curves,
 * measurement, whether and how it was moved to the curves' site) and from the dating result.
 * reference_density_csv then takes that summary and writes each of its lines as a `#` comment
 * above a table with one row per point of `field`, so the summary is built first. The helpers in
 * the unnamed namespace format years, sites and one line per curve.
 */
#include "formats/reference_dating_text.hpp"

#include <cmath>

#include "decimal/fixed_text.hpp"
#include "formats/dating_text.hpp"
#include "fieldwork/dating.hpp"
#include "formats/global_text.hpp"
#include "formats/reference_curve_file.hpp"
#include "request/reference_request.hpp"

namespace arven {
namespace {

// A year for people, whole years without decimals: "1230 AD", "637 BC".
std::string person_year(double t)
{
    // Whole years print without decimals and fractional ones with two: 1230.0 gives
    // year_text(1230, 0), and 1230.5 gives two decimals.
    return year_text(t, t == std::floor(t) ? 0 : 2);
}

std::string place_text(const GeoPoint& p)
{
    return fixed(p.lat, 4) + ", " + fixed(p.lon, 4);
}

std::string series_text(const ReferenceSeries& s)
{
    // Reads the first and last epochs, so the series needs at least one row.
    return std::string(component_name(s.component)) + " " + s.source + " (" + std::to_string(s.epochs.size()) +
           " rows, " + person_year(s.epochs.front()) + " to " + person_year(s.epochs.back()) + ")";
}

}  // namespace

std::string reference_dating_summary(const ReferenceDatingFacts& facts, const IntensityDatingResult& result)
{
    std::string s = "reference curves:";
    // Lists the curves in the order inclination, declination, intensity and skips the absent ones;
    // facts.curves must point at the curves.
    for (const std::optional<ReferenceSeries>* c : {&facts.curves->inc, &facts.curves->dec, &facts.curves->f}) {
        if (*c) s += "\n  " + series_text(**c);
    }
    s += "\nmeasured at " + place_text(facts.measured_at) + ":";
    if (facts.direction) {
        s += " dec " + fixed(facts.direction->dec, 2) + ", inc " + fixed(facts.direction->inc, 2) + ", a95 " +
             fixed(facts.direction->a95, 2) + " degrees";
    }
    // The ";" separates the two measured parts only when both are present.
    if (facts.direction && facts.intensity) s += ";";
    if (facts.intensity) {
        s += " F " + fixed(facts.intensity->f, 2) + " +/- " + fixed(facts.intensity->f_error, 2) +
             " microtesla (one sigma)";
    }
    s += "\n";
    if (!facts.curve_site) {
        s += "no curve site given (--curve-site): the curves are taken to be at the measurement's site, and the "
             "measurement is not moved\n";
    } else {
        // The relocated values are read only on this branch, where a curve site was given.
        const Relocated& r = facts.relocated;
        s += "curve site " + place_text(*facts.curve_site) + ", " + fixed(r.distance_km, 0) +
             " km from the measurement's site; the measurement is moved there before dating:\n";
        if (facts.direction) {
            // r.pole and r.direction are dereferenced only when a direction was measured, so the
            // relocation must have filled them in that case.
            s += "  direction by conversion via the pole (virtual geomagnetic pole " + place_text(*r.pole) + "): dec " +
                 fixed(r.direction->dec, 2) + ", inc " + fixed(r.direction->inc, 2) + " degrees, a95 unchanged\n";
        }
        if (facts.intensity) {
            s += "  intensity by the virtual axial dipole moment: F " + fixed(r.intensity->f, 2) +
                 " microtesla, error unchanged\n";
        }
        // An empty warning adds nothing, not even a blank line.
        const std::string warning = relocation_warning(r.distance_km);
        if (!warning.empty()) s += warning + "\n";
    }
    s += "epochs " + person_year(result.epochs.front()) + " to " + person_year(result.epochs.back()) +
         " (BC year = 1 - astronomical year: astronomical 0 = 1 BC)\n";
    s += "densities: the normal likelihood with the curve's one-sigma error and the measurement's combined in "
         "quadrature\n";
    // The intervals come before the mode and median, and the fit text after them.
    const DensitiesText densities = densities_text(result);
    s += densities.intervals;
    s += "combined density: mode " + person_year(result.combined.mode) + ", median " +
         person_year(result.combined.median) + "\n";
    s += densities.fit;
    if (result.combined.p_value < POOR_FIT_P_VALUE) {
        s += "warning: the measurement is far from the curves at every epoch (p < 0.05 at the best epoch)\n";
    }
    return s;
}

std::string reference_density_csv(const std::string& command, const std::string& summary,
                                  const std::vector<FieldPoint>& field, const ReferenceCurves& curves,
                                  const IntensityDatingResult& result)
{
    std::string text =
        "# arven " ARVEN_VERSION ": dating densities against reference curves\n# command: " + command + "\n";
    // Each line of the summary that ends in "\n" becomes one "# " comment line, and no empty
    // comment follows the last one.
    std::size_t start = 0;
    while (start < summary.size()) {
        const std::size_t end = summary.find('\n', start);
        text += "# " + summary.substr(start, end - start) + "\n";
        start = end + 1;
    }
    text += "# densities per year, each normalised to unit area over the epochs\nepoch";
    if (curves.dec) text += ",dec";
    if (curves.inc) text += ",inc";
    if (curves.f) text += ",f";
    // The densities are gathered in the same order as their header columns, so each row's values
    // line up with the header.
    std::vector<const FieldDensity*> densities;
    if (result.dec) {
        text += ",p_dec";
        densities.push_back(&*result.dec);
    }
    if (result.inc) {
        text += ",p_inc";
        densities.push_back(&*result.inc);
    }
    if (result.f) {
        text += ",p_f";
        densities.push_back(&*result.f);
    }
    text += ",p\n";
    // The combined density is always present and always the last column, "p".
    densities.push_back(&result.combined);
    // Row k pairs field[k] with value[k] of each density, so every density must have one value per
    // point of `field`.
    for (std::size_t k = 0; k < field.size(); ++k) {
        // Whole epochs print without decimals and fractional ones with two, as in the summary.
        text += epoch_text(field[k].epoch, field[k].epoch == std::floor(field[k].epoch) ? 0 : 2);
        if (curves.dec) text += "," + fixed(field[k].dec, 3);
        if (curves.inc) text += "," + fixed(field[k].inc, 3);
        if (curves.f) text += "," + fixed(field[k].f, 3);
        for (const FieldDensity* d : densities) {
            // The buffer starts with the comma; the number is written right after it and the comma
            // and the number are appended together.
            char value[SCIENTIFIC_ROOM + 1] = {','};
            text.append(value, write_general(value + 1, d->value[k], 6));
        }
        text += "\n";
    }
    return text;
}

}  // namespace arven
