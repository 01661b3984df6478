// The rules of a dating against reference curves that every face applies:
// which curve files a base name stands for, the curve's site, which
// components a measurement is dated on, and the distance beyond which a
// relocation is warned of, each with its message.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace arven {

// Beyond this distance between the measurement's site and the curve's, km,
// the summary warns that the relocation's own error grows.
inline constexpr double RELOCATION_WARNING_KM = 1000.0;

// The warning for a relocation over `distance_km` (empty up to
// RELOCATION_WARNING_KM), one line without a line end.
std::string relocation_warning(double distance_km);

// The file names --curve BASE may stand for, per component, in the order
// they are tried: BASE_I.ref, BASE_i.ref, BASE_I.REF, BASE_i.REF (and _D,
// _F alike).  `letter` is 'I', 'D' or 'F'.
std::vector<std::string> reference_file_candidates(const std::string& base, char letter);

// The curve files of a request as given: --curve BASE, or one file per
// component (empty when not given).
struct CurveFiles {
    std::string base;
    std::string inc, dec, f;
    bool any() const { return !base.empty() || !inc.empty() || !dec.empty() || !f.empty(); }
};

// Throws arven::Error when --curve is given with --curve-inc, --curve-dec or
// --curve-f, or when no curve is given at all.
void check_curve_files(const CurveFiles& files);

// The curve's site from the values of --curve-site LAT,LON: two values,
// latitude in [-90, 90] and longitude in [-180, 360] (degrees).  Throws
// arven::Error otherwise.
struct CurveSite {
    double lat = 0.0;
    double lon = 0.0;
};
CurveSite curve_site_of(const std::vector<double>& values);

// Throws arven::Error unless -90 <= lat <= 90 and -180 <= lon <= 360
// (degrees); `what` names the site in the message ("the curve's site").
void check_site(double lat, double lon, const std::string& what);

// Which components a dating uses, from the curves present and the
// measurements given: a direction is dated on the declination and the
// inclination curves present, an intensity on the intensity curve.  Throws
// arven::Error when a measurement has no curve to be dated on, or a curve
// named on its own (`explicit_files`: not through --curve BASE) has no
// measurement.
struct UsedComponents {
    bool dec = false, inc = false, f = false;
};
UsedComponents used_components(bool have_dec, bool have_inc, bool have_f, bool direction, bool intensity,
                               bool explicit_files);

}  // namespace arven
