// Geometry and cap basis: the geodetic and cap frames, the table of real
// degrees of the nine basis functions, and the basis functions themselves.
// Nothing here writes to the console or ends the run: a Legendre value that
// cannot be computed is a geometry::Error (console.hpp has the routines that
// warn on the console and report through the message handler instead).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "legendre/functions.hpp"

namespace geometry {

// A Legendre value the cap basis needs could not be computed (arguments out
// of range); what() says which value and why, on one line.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// The fixed values of the Earth's shape and of angles, shared by every layer
// above.  pi/180: degrees times it give radians, radians divided by it give
// degrees.
inline constexpr double DEGREE = 0.017453292519943295;
// WGS84 ellipsoid: semi-major axis (km) and the first eccentricity squared the
// geodetic conversion uses.
inline constexpr double WGS84_A = 6378.137;
inline constexpr double WGS84_E2 = 0.0066943800229;
// Squared semi-axes (km^2) for the deflection of the vertical in closed form:
// a^2 (the very double of the literal 40680631.59076899) and the square of the
// WGS84 semi-minor axis, as its own literal.
inline constexpr double WGS84_A2 = WGS84_A * WGS84_A;
inline constexpr double WGS84_B2 = 40408299.982815705;
static_assert(WGS84_A2 == 40680631.59076899);

// Geodetic <-> geocentric conversion on the WGS84 ellipsoid.  One object is one
// saved state: GEOPOS records the deflection of the vertical of its point and
// GEOINV applies the latest recorded deflection.  Copying the object keeps the
// recorded rotation.
class GEOCEN {
public:
    // Geodetic latitude (degrees) and height above the ellipsoid (km) in;
    // geocentric latitude (degrees) and radius (km) out.  Records sin and cos
    // of delta = geodetic minus geocentric latitude.
    void GEOPOS(double latitude, double height, double& geocentric_latitude, double& radius);
    // (north, down) components in the local geocentric frame in, the same
    // vector in the local geodetic frame out, by the latest recorded angle
    // ((0, 0) before any GEOPOS).  Defined here so that a caller turning many vectors inlines it.
    void GEOINV(double north, double down, double& north_geodetic, double& down_geodetic) const
    {
        north_geodetic = north * cos_delta_ + down * sin_delta_;
        down_geodetic = down * cos_delta_ - north * sin_delta_;
    }

    double sin_delta() const { return sin_delta_; }
    double cos_delta() const { return cos_delta_; }

private:
    double sin_delta_ = 0.0;
    double cos_delta_ = 0.0;
};

// Geographic <-> cap frame conversion about a cap pole.  One object is one
// saved state: the pole (CAPSET) and the rotation recorded by the latest
// CAPPOS, which CAPINV applies.  Initially the pole is the North Pole and the
// rotation the identity.
class CAPTRN {
public:
    // Pole latitude and longitude, degrees.
    void CAPSET(double pole_latitude, double pole_longitude);
    // Geocentric latitude and longitude (degrees) in; cap latitude (degrees,
    // 90 at the cap pole) and cap longitude (degrees, in [-180, 180)) out.
    void CAPPOS(double latitude, double longitude, double& cap_latitude, double& cap_longitude);
    // (north, east) components in the local cap frame in (north towards the
    // cap pole), the same vector in the local geographic frame out.
    // Defined here so that a caller turning many vectors inlines it.
    void CAPINV(double north_cap, double east_cap, double& north, double& east) const
    {
        north = north_cap * cos_rho_ + east_cap * sin_rho_;
        east = east_cap * cos_rho_ - north_cap * sin_rho_;
    }

    double cos_rho() const { return cos_rho_; }
    double sin_rho() const { return sin_rho_; }

private:
    double pole_latitude_ = 90.0;
    double pole_longitude_ = 0.0;
    double sin_pole_ = 0.0;
    double cos_pole_ = 0.0;
    double cos_rho_ = 1.0;
    double sin_rho_ = 0.0;
};

// The 3 x 3 table of real degrees n_k(m), indexed NK[k][m].
using DegreeTable = std::array<std::array<double, 3>, 3>;

// Fills the degree table of the nine basis functions (all nine entries).
void CAPTAB(DegreeTable& NK);

// One basis function of order m and real degree n at cap colatitude
// `colatitude` (degrees, 0 < colatitude <= 90): the semi-normalised P~_n^m,
// its derivative dP~/dtheta (per radian) and m P~ / sin theta (0 for m = 0).
// `troubles`: as for LEGPNM, for both Legendre values the function needs.
// Throws geometry::Error where LEGPNM does (a colatitude outside (0, 90],
// a negative order, n < 0).
void CAPBAS(std::int32_t m, double n, double colatitude, double& p, double& dp_dtheta, double& m_p_over_sin,
            int& troubles);

// What CAPBAS forms from the two Legendre values it needs at theta =
// pi colatitude / 180 (radians): p_n = P_n^m(cos theta) and p_below =
// P_(n-1)^m(cos theta), both with the factor (-1)^m.
void cap_basis_values(std::int32_t m, double n, double theta, double p_n, double p_below, double& p, double& dp_dtheta,
                      double& m_p_over_sin);

// A cap colatitude as CAPBAS takes it, with what every basis function there
// shares: theta = pi colatitude / 180 (radians), its Legendre terms and its
// sine.
struct CapColatitude {
    explicit CapColatitude(double colatitude);  // degrees
    legendre::ColatitudeTerms terms;            // of theta; terms.x = cos theta
    double sin_theta = 0.0;
};

// Several basis functions at many colatitudes: CAPBAS's values bit for bit,
// with the normalisations formed once and each function's two Legendre
// values from one ladder in ordinary doubles, the functions' series summed
// side by side.  Where a Legendre value would need the extended range it
// gives nothing, and the caller uses CAPBAS (which also counts the trouble).
class CapBasisFunctions {
public:
    static constexpr std::size_t MAX_FUNCTIONS = legendre::FirstKindPairs::MAX_PAIRS;

    struct Function {
        std::int32_t m;  // order >= 0
        double n;        // real degree with n > m, as for CAPBAS
    };

    // At most MAX_FUNCTIONS functions (more never give values).
    explicit CapBasisFunctions(std::span<const Function> functions);

    // True with function i's p, dp_dtheta and m_p_over_sin, as CAPBAS gives
    // them at `at`, in p[i], dp_dtheta[i] and m_p_over_sin[i]; false with
    // nothing written.  Each span holds at least one entry per function.
    bool evaluate(const CapColatitude& at, std::span<double> p, std::span<double> dp_dtheta,
                  std::span<double> m_p_over_sin) const;

private:
    std::size_t count_;
    std::array<Function, MAX_FUNCTIONS> functions_{};
    legendre::FirstKindPairs legendre_;
    std::array<double, MAX_FUNCTIONS> norm_{};        // the semi-normalisation with its phase at degree n
    std::array<double, MAX_FUNCTIONS> norm_below_{};  // the same at degree n - 1
    std::array<double, MAX_FUNCTIONS> f_{};           // sqrt(n^2 - m^2), the weight of degree n - 1 in the derivative
};

// P_n^m(cos theta) of real degree through the Legendre computation (with the
// factor (-1)^m); theta in radians, 0 < theta <= pi/2, degree >= -1, m >= 0.
// A value out of ordinary range is returned as its bare value part and is a
// trouble: `troubles` is raised by one, so that the caller decides what to do
// with it.  Arguments out of range throw geometry::Error.
double LEGPNM(double degree, std::int32_t m, double theta, int& troubles);

// The semi-normalisation factor S(n, m) = sqrt(2 Gamma(n-m+1) / Gamma(n+m+1))
// and its natural logarithm.
void CAPNRM(double n, std::int32_t m, double& log_s, double& s);

// ln Gamma(x) for x > 0 (Lanczos approximation).
double LOGGAM(double x);

}  // namespace geometry
