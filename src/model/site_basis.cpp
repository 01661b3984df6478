// The epoch-independent part of the model at a site: the cap harmonic basis
// values and the rotations that carry the field and its variances back to the
// geodetic frame.
#include <cmath>
#include <cstdio>

#include "model/model.hpp"

namespace model {
namespace {

// Reference radius of the model, km.
constexpr double REFRAD = 6371.0087714;

// Colatitude of the cap pole, degrees.
constexpr double POLE_COLATITUDE = 90.0 - CAP_POLE_LATITUDE;

// The real degrees of the basis functions; they never change.
const geometry::DegreeTable& degree_table()
{
    static const geometry::DegreeTable NK = [] {
        geometry::DegreeTable table{};
        geometry::CAPTAB(table);
        return table;
    }();
    return NK;
}

// x with `decimals` decimals, never a minus sign on a zero, for messages.
std::string decimal(double x, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, x);
    std::string s = text;
    if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

// The epoch-independent part of the error step: the squared cosine and sine of
// the angle between the cap and geographic frames, and the deflection of the
// vertical in closed form.
void set_variance_rotations(SiteBasis& basis)
{
    const double DTOR = geometry::DEGREE;
    // Angle between the cap frame and the geographic frame, by the spherical
    // law of cosines in the triangle point - geographic pole - cap pole.  Only
    // its squared cosine and sine enter, so its sign does not matter.
    const double theta_g = (90.0 - basis.GCLAT) * DTOR;
    const double theta_k = (90.0 - basis.CLAT) * DTOR;
    const double cos_alpha = (std::cos(POLE_COLATITUDE * DTOR) - std::cos(theta_k) * std::cos(theta_g)) /
                             (std::sin(theta_k) * std::sin(theta_g));
    const double alpha = std::acos(cos_alpha);
    basis.cos2_alpha = std::cos(alpha) * std::cos(alpha);
    basis.sin2_alpha = std::sin(alpha) * std::sin(alpha);

    // Deflection of the vertical at height 0, in closed form from the geodetic
    // colatitude: the same angle the geodetic conversion applies to the field.
    const double A2 = geometry::WGS84_A2, B2 = geometry::WGS84_B2;
    const double theta = (90.0 - basis.FLAT) * DTOR;
    const double st = std::sin(theta);
    const double ct = std::cos(theta);
    const double st2 = st * st;
    const double ct2 = ct * ct;
    const double rho2 = A2 * st2 + B2 * ct2;
    const double rho = std::sqrt(rho2);
    const double r_prime = std::sqrt((A2 * A2 * st2 + B2 * B2 * ct2) / rho2);
    basis.cd = rho / r_prime;
    basis.sd = (A2 - B2) * st * ct / (rho * r_prime);
}

// The basis at a point known to lie inside the cap.
SiteBasis evaluate_basis(double latitude, double longitude)
{
    const geometry::DegreeTable& NK = degree_table();
    SiteBasis basis;
    basis.latitude = latitude;
    basis.longitude = longitude;
    basis.captrn.CAPSET(CAP_POLE_LATITUDE, CAP_POLE_LONGITUDE);

    // Keep every point off the cap pole's latitude and meridian: on the
    // meridian the frame angle of the error step would sit at exactly 0 or
    // 180 degrees, where a last-digit error leaves the domain of acos.
    basis.FLAT = latitude == CAP_POLE_LATITUDE ? 45.001 : latitude;
    basis.FLON = longitude == CAP_POLE_LONGITUDE ? 8.001 : longitude;

    basis.geocen.GEOPOS(basis.FLAT, 0.0, basis.GCLAT, basis.RGEO);
    basis.captrn.CAPPOS(basis.GCLAT, basis.FLON, basis.CLAT, basis.CLON);

    const double a_over_r = REFRAD / basis.RGEO;
    const double cap_colatitude = 90.0 - basis.CLAT;             // degrees
    const double cap_longitude = basis.CLON * geometry::DEGREE;  // radians

    // The constant basis function: degree 0, Legendre factor 1, vertical only.
    int NBAS = 1;
    basis.BZ[0] = -(a_over_r * a_over_r);
    basis.BX[0] = 0.0;
    basis.BY[0] = 0.0;

    // cos(m lambda) and sin(m lambda) by order m; those of order k are formed
    // when k is reached, the second ones by the angle-sum formulas.
    std::array<double, 3> C{1.0, 0.0, 0.0};
    std::array<double, 3> S{0.0, 0.0, 0.0};
    for (int k = 1; k <= 2; ++k) {
        if (k == 1) {
            C[1] = std::cos(cap_longitude);
            S[1] = std::sin(cap_longitude);
        } else {
            S[2] = C[1] * std::sin(cap_longitude) + S[1] * std::cos(cap_longitude);
            C[2] = C[1] * std::cos(cap_longitude) - S[1] * std::sin(cap_longitude);
        }
        for (int m = 0; m <= k; ++m) {
            const double n = NK[static_cast<std::size_t>(k)][static_cast<std::size_t>(m)];
            double p = 0.0, dp = 0.0, mp = 0.0;
            geometry::CAPBAS(m, n, cap_colatitude, p, dp, mp, &basis.troubles);
            const double F = std::pow(a_over_r, n + 2.0);
            if (m == 0) {
                NBAS += 1;
                const std::size_t j = static_cast<std::size_t>(NBAS - 1);
                basis.BZ[j] = -((n + 1.0) * F * p);
                basis.BX[j] = F * dp;
                basis.BY[j] = 0.0;
            } else {
                NBAS += 2;
                const std::size_t j = static_cast<std::size_t>(NBAS - 1);
                const double Cm = C[static_cast<std::size_t>(m)];
                const double Sm = S[static_cast<std::size_t>(m)];
                const double c = -((n + 1.0) * F * p);
                basis.BZ[j - 1] = c * Cm;
                basis.BZ[j] = c * Sm;
                basis.BX[j - 1] = F * dp * Cm;
                basis.BX[j] = F * dp * Sm;
                basis.BY[j - 1] = F * mp * Sm;
                basis.BY[j] = -(F * mp * Cm);
            }
        }
    }
    basis.terms = NBAS;
    set_variance_rotations(basis);
    return basis;
}

}  // namespace

double cap_distance(double latitude, double longitude)
{
    geometry::GEOCEN geocen;
    double geocentric_latitude = 0.0;
    double radius = 0.0;
    geocen.GEOPOS(latitude, 0.0, geocentric_latitude, radius);
    geometry::CAPTRN captrn;
    captrn.CAPSET(CAP_POLE_LATITUDE, CAP_POLE_LONGITUDE);
    double cap_latitude = 0.0;
    double cap_longitude = 0.0;
    captrn.CAPPOS(geocentric_latitude, longitude, cap_latitude, cap_longitude);
    return 90.0 - cap_latitude;
}

SiteBasis site_basis(double latitude, double longitude)
{
    if (!(latitude >= -90.0 && latitude <= 90.0)) {
        throw Error("latitude must lie in [-90, 90] degrees, got " + decimal(latitude, 4));
    }
    if (!(longitude >= -180.0 && longitude <= 180.0)) {
        throw Error("longitude must lie in [-180, 180] degrees, got " + decimal(longitude, 4));
    }
    const double distance = cap_distance(latitude, longitude);
    if (!(distance <= CAP_HALF_ANGLE)) {
        throw Error("site (" + decimal(latitude, 4) + ", " + decimal(longitude, 4) + ") lies " + decimal(distance, 2) +
                    " degrees from the cap pole (" + decimal(CAP_POLE_LATITUDE, 0) + " N, " +
                    decimal(CAP_POLE_LONGITUDE, 0) + " E); the model covers only sites within " +
                    decimal(CAP_HALF_ANGLE, 0) + " degrees of it");
    }
    return evaluate_basis(latitude, longitude);
}

}  // namespace model
