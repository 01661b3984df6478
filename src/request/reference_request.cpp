/*
 * Checks a request to date against reference curves and words its problems. Each check throws
 * model::Error or FieldError with the text to show, and relocation_warning returns an empty string
 * when nothing is wrong. check_curve_files judges how the curve files were named. used_components
 * decides, from the curves present and the measurements given, which components the dating uses.
 */
#include "request/reference_request.hpp"

#include <cmath>
#include <cstdio>

#include "model/model.hpp"
#include "request/field_problem.hpp"

namespace arven {

std::string relocation_warning(double distance_km)
{
    // Negated test: NaN gives no warning, and exactly 1000 km gives none.
    if (!(distance_km > RELOCATION_WARNING_KM)) return {};
    char text[200];
    std::snprintf(text, sizeof text,
                  "warning: the measurement was moved %.0f km to the curve's site; beyond about 1,000 km the "
                  "relocation's own error grows and the intervals are less reliable",
                  distance_km);
    return text;
}

std::vector<std::string> reference_file_candidates(const std::string& base, char letter)
{
    const char upper = letter;
    // Lower case is found by offset from 'A', so `letter` must be an upper-case ASCII letter: 'D'
    // gives 'd'.
    const char lower = static_cast<char>(letter - 'A' + 'a');
    std::vector<std::string> names;
    // The extension is the outer loop: base "x" with 'D' yields x_D.ref, x_d.ref, x_D.REF,
    // x_d.REF, in that order.
    for (const char* extension : {".ref", ".REF"}) {
        for (const char c : {upper, lower}) names.push_back(base + "_" + c + extension);
    }
    return names;
}

void check_curve_files(const CurveFiles& files)
{
    if (!files.base.empty() && (!files.inc.empty() || !files.dec.empty() || !files.f.empty())) {
        throw model::Error(
            "--curve BASE takes BASE_I.ref, BASE_D.ref and BASE_F.ref; leave out --curve-inc, --curve-dec and "
            "--curve-f, or give each curve file without --curve");
    }
    if (!files.any()) {
        throw model::Error("dating against reference curves needs --curve BASE or --curve-inc/--curve-dec/--curve-f");
    }
}

void check_site(double lat, double lon, const std::string& what)
{
    // Written negated so that a NaN latitude is refused as out of range.
    if (!(std::fabs(lat) <= 90.0)) throw model::Error(what + " latitude must lie within [-90, 90]");
    // Values up to 360 are allowed, so an east longitude in the [0, 360) convention passes as it
    // is.
    if (!(lon >= -180.0 && lon <= 360.0)) throw model::Error(what + " longitude must lie within [-180, 360]");
}

CurveSite curve_site_of(const std::vector<double>& values)
{
    if (values.size() != 2) throw model::Error("--curve-site takes two values LAT,LON (degrees)");
    check_site(values[0], values[1], "the curve's site");
    return {values[0], values[1]};
}

UsedComponents used_components(bool have_dec, bool have_inc, bool have_f, bool direction, bool intensity,
                               bool explicit_files)
{
    if (direction && !have_dec && !have_inc) {
        throw FieldError(Field::Curves,
                         "a direction is dated on a declination or an inclination curve; give --curve-dec or "
                         "--curve-inc, or date the intensity alone",
                         "A direction is dated on a declination or an inclination curve: choose one, or date the "
                         "intensity alone");
    }
    if (intensity && !have_f) {
        throw FieldError(Field::Curves,
                         "an intensity is dated on an intensity curve; give --curve-f, or leave out --f and --f-error",
                         "An intensity is dated on an intensity curve: choose one, or leave the intensity and its "
                         "error empty");
    }
    // Only files named one by one are checked for a missing measurement. With --curve BASE, a
    // component's curve that has no measurement is quietly left out by the result below.
    if (explicit_files) {
        if ((have_dec || have_inc) && !direction) {
            throw FieldError(Field::Curves, "--curve-dec and --curve-inc date a direction; give --dec, --inc and --a95",
                             "A declination or an inclination curve dates a direction: give the declination, the "
                             "inclination and the alpha95, or leave the curve out");
        }
        if (have_f && !intensity) {
            throw FieldError(Field::Curves, "--curve-f dates an intensity; give --f and --f-error",
                             "An intensity curve dates an intensity: give the intensity and its error, or leave the "
                             "curve out");
        }
    }
    // A component counts only when both its measurement and its curve are present. For example, a
    // direction without an intensity, with all three curves found through BASE, gives {true, true,
    // false}.
    return {direction && have_dec, direction && have_inc, intensity && have_f};
}

}  // namespace arven
