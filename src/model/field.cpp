// The field at a site for one coefficient vector: synthesis from the basis,
// rotation back to the geodetic frame, direction and first-order errors.
#include <cmath>

#include "model/model.hpp"

namespace model {
namespace {

// Radians to degrees as the report's angles are formed: times 180, then
// divided by the 15-digit pi.
double to_degrees(double radians)
{
    return radians * 180.0 / ANGLE_PI;
}

}  // namespace

Field field(const SiteBasis& basis, const CoefficientRecord& coefficients)
{
    // The field in the cap frame, then back through the point's cap rotation
    // and deflection of the vertical.
    double Xc = 0.0, Yc = 0.0, Zc = 0.0;
    for (std::size_t j = 0; j < NBASIS; ++j) {
        Xc += coefficients[j] * basis.toward_pole[j];
        Yc += coefficients[j] * basis.along_parallel[j];
        Zc += coefficients[j] * basis.downward[j];
    }
    double Xg = 0.0, Yg = 0.0;
    basis.captrn.CAPINV(Xc, Yc, Xg, Yg);
    double X = 0.0, Z = 0.0;
    basis.geocen.GEOINV(Xg, Zc, X, Z);
    const double Y = Yg;  // the east component is the same in both frames

    // Variances in the cap frame, from the same basis values as the field.
    double VXc = 0.0, VYc = 0.0, VZc = 0.0;
    for (std::size_t j = 0; j < NBASIS; ++j) {
        const double e = coefficients[NBASIS + j];
        const double e2 = e * e;
        VXc += e2 * (basis.toward_pole[j] * basis.toward_pole[j]);
        VYc += e2 * (basis.along_parallel[j] * basis.along_parallel[j]);
        VZc += e2 * (basis.downward[j] * basis.downward[j]);
    }

    // Carried through the cap rotation and then the deflection of the vertical.
    const double c2 = basis.cos2_alpha, s2 = basis.sin2_alpha;
    const double VXg = c2 * VXc + s2 * VYc;
    const double VYg = s2 * VXc + c2 * VYc;
    const double VZg = VZc;
    const double cd = basis.cd, sd = basis.sd;
    const double VX = cd * cd * VXg + sd * sd * VZg;
    const double VZ = sd * sd * VXg + cd * cd * VZg;
    const double VY = VYg;

    Field result;
    result.x = X;
    result.y = Y;
    result.z = Z;

    // The one-argument arctangent: the declination stays in (-90, 90) and does
    // not change when X and Y change sign together.
    result.declination = to_degrees(std::atan(Y / X));
    const double H2 = Y * Y + X * X;
    const double H = std::sqrt(H2);
    result.inclination = -to_degrees(std::atan(Z / H));

    result.declination_error = to_degrees(std::sqrt(X * X * VY + Y * Y * VX) / H2);
    const double VH = (Y * Y * VY + X * X * VX) / H2;
    const double F2 = Z * Z + H2;
    result.inclination_error = to_degrees(std::sqrt(Z * Z * VH + VZ * H2) / F2);
    return result;
}

Direction direction(const Field& f, double epoch)
{
    Direction d;
    d.epoch = epoch;
    const double dec = std::atan2(-f.y, -f.x) / geometry::DEGREE;
    d.dec = dec <= -180.0 ? dec + 360.0 : dec;
    d.inc = f.inclination;
    d.edec = f.declination_error;
    d.einc = f.inclination_error;
    d.north = -f.x;
    d.east = -f.y;
    d.down = -f.z;
    return d;
}

}  // namespace model
