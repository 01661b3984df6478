// Relocation through the virtual geomagnetic pole and the virtual axial
// dipole moment, with unit vectors so that no branch of an arcsine decides
// the pole's longitude.
#include "fieldwork/relocation.hpp"

#include <cmath>

#include "geometry/geometry.hpp"
#include "request/number_values.hpp"

namespace arven {
namespace {

constexpr double DEGREE = geometry::DEGREE;  // radians per degree

struct Vec {
    double x, y, z;
};

Vec unit(const GeoPoint& p)
{
    const double lat = p.lat * DEGREE;
    const double lon = p.lon * DEGREE;
    return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

double dot(const Vec& a, const Vec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The local north and east unit vectors at a site.
Vec north_at(const GeoPoint& p)
{
    const double lat = p.lat * DEGREE;
    const double lon = p.lon * DEGREE;
    return {-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon), std::cos(lat)};
}

Vec east_at(const GeoPoint& p)
{
    const double lon = p.lon * DEGREE;
    return {-std::sin(lon), std::cos(lon), 0.0};
}

}  // namespace

double great_circle_km(const GeoPoint& a, const GeoPoint& b)
{
    const Vec u = unit(a);
    const Vec v = unit(b);
    const Vec c{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    // atan2 of the sine and cosine keeps short distances accurate.
    return EARTH_MEAN_RADIUS_KM * std::atan2(std::sqrt(dot(c, c)), dot(u, v));
}

GeoPoint virtual_pole(const GeoPoint& site, double dec, double inc)
{
    // The pole's angular distance p from the site: tan I = 2 cot p.
    const double p = std::atan2(2.0, std::tan(inc * DEGREE));
    const double d = dec * DEGREE;
    const Vec s = unit(site);
    const Vec n = north_at(site);
    const Vec e = east_at(site);
    // From the site, p along the great circle with bearing D.
    const double cp = std::cos(p);
    const double sp = std::sin(p);
    const Vec v{cp * s.x + sp * (std::cos(d) * n.x + std::sin(d) * e.x),
                cp * s.y + sp * (std::cos(d) * n.y + std::sin(d) * e.y),
                cp * s.z + sp * (std::cos(d) * n.z + std::sin(d) * e.z)};
    GeoPoint pole;
    pole.lat = std::atan2(v.z, std::hypot(v.x, v.y)) / DEGREE;
    pole.lon = wrapped_declination(std::atan2(v.y, v.x) / DEGREE);
    return pole;
}

Measurement dipole_direction(const GeoPoint& site, const GeoPoint& pole)
{
    const Vec s = unit(site);
    const Vec v = unit(pole);
    const double cp = dot(s, v);
    const double north = dot(v, north_at(site));
    const double east = dot(v, east_at(site));
    const double sp = std::hypot(north, east);
    Measurement m;
    m.dec = wrapped_declination(std::atan2(east, north) / DEGREE);
    m.inc = std::atan2(2.0 * cp, sp) / DEGREE;
    return m;
}

Relocated relocate(const GeoPoint& from, const GeoPoint& to, const std::optional<Measurement>& direction,
                   const std::optional<IntensityMeasurement>& intensity)
{
    Relocated r;
    r.direction = direction;
    r.intensity = intensity;
    r.distance_km = great_circle_km(from, to);
    if (direction) r.pole = virtual_pole(from, direction->dec, direction->inc);
    if (from.lat == to.lat && from.lon == to.lon) return r;
    if (direction) {
        const Measurement moved = dipole_direction(to, *r.pole);
        r.direction->dec = moved.dec;
        r.direction->inc = moved.inc;
    }
    if (intensity) {
        const double c_old = std::cos((90.0 - from.lat) * DEGREE);
        const double c_new = std::cos((90.0 - to.lat) * DEGREE);
        r.intensity->f = intensity->f * std::sqrt((1.0 + 3.0 * c_new * c_new) / (1.0 + 3.0 * c_old * c_old));
    }
    return r;
}

}  // namespace arven
