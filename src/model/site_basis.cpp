// The epoch-independent part of the model at a site: the cap harmonic basis
// values and the rotations that carry the field and its variances back to the
// geodetic frame.
#include <array>
#include <cmath>
#include <cstddef>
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

// The cap frame with the model's pole set, formed once: each site copies it
// and records its own rotation.
const geometry::CAPTRN& cap_frame()
{
    static const geometry::CAPTRN frame = [] {
        geometry::CAPTRN captrn;
        captrn.CAPSET(CAP_POLE_LATITUDE, CAP_POLE_LONGITUDE);
        return captrn;
    }();
    return frame;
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

// The cosine and sine of the geocentric colatitude, which the angle between
// the cap and geographic frames takes from the site's latitude.
struct GeographicColatitude {
    double cos_theta_g = 0.0, sin_theta_g = 0.0;
};

GeographicColatitude geographic_colatitude(const SiteBasis& basis)
{
    const double theta_g = (90.0 - basis.geocentric_latitude) * geometry::DEGREE;
    return {std::cos(theta_g), std::sin(theta_g)};
}

// The epoch-independent part of the error step that depends on the site's
// cap position: the squared cosine and sine of the angle between the cap and
// geographic frames.
void set_frame_angle(SiteBasis& basis, const GeographicColatitude& g)
{
    const double DTOR = geometry::DEGREE;
    // Angle between the cap frame and the geographic frame, by the spherical
    // law of cosines in the triangle point - geographic pole - cap pole.  Only
    // its squared cosine and sine enter, so its sign does not matter.
    const double theta_k = (90.0 - basis.cap_latitude) * DTOR;
    const double cos_alpha =
        (std::cos(POLE_COLATITUDE * DTOR) - std::cos(theta_k) * g.cos_theta_g) / (std::sin(theta_k) * g.sin_theta_g);
    const double alpha = std::acos(cos_alpha);
    basis.cos2_alpha = std::cos(alpha) * std::cos(alpha);
    basis.sin2_alpha = std::sin(alpha) * std::sin(alpha);
}

// The epoch-independent part of the error step that depends on the latitude
// alone: the deflection of the vertical at height 0, in closed form from the
// geodetic colatitude (the same angle the geodetic conversion applies to the
// field).
void set_deflection(SiteBasis& basis)
{
    const double A2 = geometry::WGS84_A2, B2 = geometry::WGS84_B2;
    const double theta = (90.0 - basis.evaluated_latitude) * geometry::DEGREE;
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

// The cap basis functions after the constant one, in the model's basis
// order: k = 1, 2 and m = 0..k.
constexpr std::array<std::array<int, 2>, NFUNCTIONS> FUNCTION_KM = {{{1, 0}, {1, 1}, {2, 0}, {2, 1}, {2, 2}}};

// Real degree of function i.
double function_degree(std::size_t i)
{
    const auto [k, m] = FUNCTION_KM[i];
    return degree_table()[static_cast<std::size_t>(k)][static_cast<std::size_t>(m)];
}

// One cap basis function at a point: P~, dP~/dtheta and m P~ / sin theta.
struct CapValues {
    double p = 0.0, dp = 0.0, mp = 0.0;
};
using FunctionValues = std::array<CapValues, NFUNCTIONS>;

// The radial factors (a / r)^(n + 2) of the functions at geocentric radius
// `rgeo` (km).  Functions of one degree and different orders share theirs,
// so the power is taken once per degree.
std::array<double, NFUNCTIONS> radial_factors(double rgeo)
{
    const double a_over_r = REFRAD / rgeo;
    std::array<double, NFUNCTIONS> F{};
    for (std::size_t i = 0; i < NFUNCTIONS; ++i) {
        const double n = function_degree(i);
        F[i] = i > 0 && n == function_degree(i - 1) ? F[i - 1] : std::pow(a_over_r, n + 2.0);
    }
    return F;
}

// The part of a site's basis that depends on its latitude alone: the
// latitude as given and as evaluated, the geocentric latitude and radius with
// the deflection they record, the cap pole, the constant function and the
// deflection of the error step.
SiteBasis latitude_part(double latitude)
{
    SiteBasis basis;
    basis.latitude = latitude;
    basis.captrn = cap_frame();

    // Keep every point off the cap pole's latitude (and, below, meridian): on
    // the meridian the frame angle of the error step would sit at exactly 0
    // or 180 degrees, where a last-digit error leaves the domain of acos.
    basis.evaluated_latitude = latitude == CAP_POLE_LATITUDE ? 45.001 : latitude;
    basis.geocen.GEOPOS(basis.evaluated_latitude, 0.0, basis.geocentric_latitude, basis.geocentric_radius);

    // The constant basis function: degree 0, Legendre factor 1, vertical only.
    const double a_over_r = REFRAD / basis.geocentric_radius;
    basis.downward[0] = -(a_over_r * a_over_r);
    basis.toward_pole[0] = 0.0;
    basis.along_parallel[0] = 0.0;
    set_deflection(basis);
    return basis;
}

// Places the latitude part `basis` at a longitude (degrees east): the
// longitude as given and as evaluated, and the cap position with the
// rotation it records.
void place_site(SiteBasis& basis, double longitude)
{
    basis.longitude = longitude;
    basis.evaluated_longitude = longitude == CAP_POLE_LONGITUDE ? 8.001 : longitude;
    basis.captrn.CAPPOS(basis.geocentric_latitude, basis.evaluated_longitude, basis.cap_latitude, basis.cap_longitude);
}

// Completes a placed site whose point lies inside the cap: the basis values
// and the frame angle.  `g` and `F` are the latitude's colatitude terms and
// radial factors; values(cap_colatitude, troubles) gives the functions'
// values at the cap colatitude (degrees), counting troubles as CAPBAS does.
template <typename Values>
void complete_site(SiteBasis& basis, const GeographicColatitude& g, const std::array<double, NFUNCTIONS>& F,
                   const Values& values)
{
    const double cap_colatitude = 90.0 - basis.cap_latitude;              // degrees
    const double cap_longitude = basis.cap_longitude * geometry::DEGREE;  // radians
    const FunctionValues v = values(cap_colatitude, basis.troubles);

    // cos(m lambda) and sin(m lambda) by order m, the second ones by the
    // angle-sum formulas.
    const double cos_l = std::cos(cap_longitude);
    const double sin_l = std::sin(cap_longitude);
    const std::array<double, 3> C{1.0, cos_l, cos_l * cos_l - sin_l * sin_l};
    const std::array<double, 3> S{0.0, sin_l, cos_l * sin_l + sin_l * cos_l};

    int NBAS = 1;
    for (std::size_t i = 0; i < NFUNCTIONS; ++i) {
        const int m = FUNCTION_KM[i][1];
        const double n = function_degree(i);
        if (m == 0) {
            NBAS += 1;
            const std::size_t j = static_cast<std::size_t>(NBAS - 1);
            basis.downward[j] = -((n + 1.0) * F[i] * v[i].p);
            basis.toward_pole[j] = F[i] * v[i].dp;
            basis.along_parallel[j] = 0.0;
        } else {
            NBAS += 2;
            const std::size_t j = static_cast<std::size_t>(NBAS - 1);
            const double Cm = C[static_cast<std::size_t>(m)];
            const double Sm = S[static_cast<std::size_t>(m)];
            const double c = -((n + 1.0) * F[i] * v[i].p);
            basis.downward[j - 1] = c * Cm;
            basis.downward[j] = c * Sm;
            basis.toward_pole[j - 1] = F[i] * v[i].dp * Cm;
            basis.toward_pole[j] = F[i] * v[i].dp * Sm;
            basis.along_parallel[j - 1] = F[i] * v[i].mp * Sm;
            basis.along_parallel[j] = -(F[i] * v[i].mp * Cm);
        }
    }
    basis.terms = NBAS;
    set_frame_angle(basis, g);
}

// The values of every function at a cap colatitude through CAPBAS.  A
// Legendre value that cannot be computed (no site inside the cap leads to
// one) is the library's Error.
FunctionValues values_by_capbas(double cap_colatitude, int& troubles)
{
    FunctionValues v;
    try {
        for (std::size_t i = 0; i < NFUNCTIONS; ++i) {
            geometry::CAPBAS(FUNCTION_KM[i][1], function_degree(i), cap_colatitude, v[i].p, v[i].dp, v[i].mp, troubles);
        }
    } catch (const geometry::Error& error) {
        throw Error(error.what());
    }
    return v;
}

// The functions for evaluation at many colatitudes, formed once.
const geometry::CapBasisFunctions& basis_functions()
{
    static const geometry::CapBasisFunctions functions = [] {
        std::array<geometry::CapBasisFunctions::Function, NFUNCTIONS> list{};
        for (std::size_t i = 0; i < NFUNCTIONS; ++i) list[i] = {FUNCTION_KM[i][1], function_degree(i)};
        return geometry::CapBasisFunctions(list);
    }();
    return functions;
}

// The basis at a point known to lie inside the cap.
SiteBasis evaluate_basis(double latitude, double longitude)
{
    SiteBasis basis = latitude_part(latitude);
    place_site(basis, longitude);
    complete_site(basis, geographic_colatitude(basis), radial_factors(basis.geocentric_radius), values_by_capbas);
    return basis;
}

}  // namespace

double cap_distance(double latitude, double longitude)
{
    geometry::GEOCEN geocen;
    double geocentric_latitude = 0.0;
    double radius = 0.0;
    geocen.GEOPOS(latitude, 0.0, geocentric_latitude, radius);
    geometry::CAPTRN captrn = cap_frame();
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

BasisCircle::BasisCircle(double latitude)
    : latitude_(latitude), row_(latitude_part(latitude)), radial_factors_(radial_factors(row_.geocentric_radius))
{
    const GeographicColatitude g = geographic_colatitude(row_);
    cos_theta_g_ = g.cos_theta_g;
    sin_theta_g_ = g.sin_theta_g;
}

SiteBasis BasisCircle::at(double longitude) const
{
    // Anything site_basis refuses goes through it, for its message.
    if (!(latitude_ >= -90.0 && latitude_ <= 90.0) || !(longitude >= -180.0 && longitude <= 180.0)) {
        return site_basis(latitude_, longitude);
    }
    SiteBasis basis = row_;
    place_site(basis, longitude);
    // site_basis checks the point as given; where it evaluates a moved point
    // (on the cap pole's latitude or meridian) that is not the point placed
    // here, so the distance is taken again for the check.
    const bool moved = row_.evaluated_latitude != latitude_ || basis.evaluated_longitude != longitude;
    const double distance = moved ? cap_distance(latitude_, longitude) : 90.0 - basis.cap_latitude;
    if (!(distance <= CAP_HALF_ANGLE)) return site_basis(latitude_, longitude);
    const auto values = [](double cap_colatitude, int& troubles) {
        std::array<double, NFUNCTIONS> p{}, dp{}, mp{};
        if (!basis_functions().evaluate(geometry::CapColatitude(cap_colatitude), p, dp, mp)) {
            return values_by_capbas(cap_colatitude, troubles);
        }
        FunctionValues v;
        for (std::size_t i = 0; i < NFUNCTIONS; ++i) v[i] = {p[i], dp[i], mp[i]};
        return v;
    };
    complete_site(basis, {cos_theta_g_, sin_theta_g_}, radial_factors_, values);
    return basis;
}

}  // namespace model
