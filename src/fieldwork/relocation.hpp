// Moving a measurement to a reference curve's site before dating.
//
// A direction is moved by conversion via the pole: the virtual geomagnetic
// pole of the measured direction at its site, then the direction at the
// curve's site of the dipole whose pole that is (tan I = 2 cot p, with p the
// angular distance from the site to the pole, and the declination the
// bearing of the pole).  An intensity is moved by the virtual axial dipole
// moment: F' = F sqrt((1 + 3 cos^2 p') / (1 + 3 cos^2 p)) with p and p' the
// geographic colatitudes of the two sites.  The alpha95 and the intensity's
// error are carried along unchanged, as the field does.  Sites are
// geographic latitude and longitude on a sphere.
#pragma once

#include <optional>

#include "request/measurement.hpp"

namespace arven {

inline constexpr double EARTH_MEAN_RADIUS_KM = 6371.0;  // for distances between sites

// A place on the sphere: latitude in [-90, 90], longitude, degrees.
struct GeoPoint {
    double lat = 0.0;
    double lon = 0.0;
};

// The great-circle distance between two places, km.
double great_circle_km(const GeoPoint& a, const GeoPoint& b);

// The virtual geomagnetic pole of the direction (dec, inc in degrees, inc
// strictly within (-90, 90)) measured at `site`: latitude in [-90, 90],
// longitude in (-180, 180].
GeoPoint virtual_pole(const GeoPoint& site, double dec, double inc);

// The direction at `site` of the dipole whose pole is `pole`: dec in
// (-180, 180], inc in degrees (a95 zero).
Measurement dipole_direction(const GeoPoint& site, const GeoPoint& pole);

// A measurement as moved to another site.
struct Relocated {
    std::optional<Measurement> direction;           // at the new site, alpha95 unchanged
    std::optional<IntensityMeasurement> intensity;  // at the new site, error unchanged
    std::optional<GeoPoint> pole;                   // the direction's virtual geomagnetic pole
    double distance_km = 0.0;                       // from the measurement's site to the new one
};

// The direction and the intensity measured at `from` moved to `to`.  A
// measurement at the curve's own site (the same latitude and longitude) is
// returned unchanged.
Relocated relocate(const GeoPoint& from, const GeoPoint& to, const std::optional<Measurement>& direction,
                   const std::optional<IntensityMeasurement>& intensity);

}  // namespace arven
