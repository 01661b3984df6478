#include "global/harmonic_sum.hpp"

#include <GeographicLib/SphericalHarmonic.hpp>

#include <vector>

namespace global {
namespace {

// Index of the (n, m) term in GeographicLib's column-major layout of the
// cosine coefficients for maximum degree `degree`; the sine layout is the
// same less the m = 0 column.
std::size_t cosine_index(int degree, int n, int m)
{
    return static_cast<std::size_t>(m * degree - m * (m - 1) / 2 + n);
}

}  // namespace

void field_components(const Site& site, int degree, const double* gauss, double& north, double& east, double& down)
{
    // Cosine (g) and sine (h) coefficients in GeographicLib's layout; the
    // degree 0 term stays zero.
    std::vector<double> cosine(static_cast<std::size_t>((degree + 1) * (degree + 2) / 2), 0.0);
    std::vector<double> sine(static_cast<std::size_t>(degree * (degree + 1) / 2), 0.0);
    std::size_t at = 0;
    for (int n = 1; n <= degree; ++n) {
        cosine[cosine_index(degree, n, 0)] = gauss[at++];
        for (int m = 1; m <= n; ++m) {
            cosine[cosine_index(degree, n, m)] = gauss[at++];
            sine[cosine_index(degree, n, m) - static_cast<std::size_t>(degree + 1)] = gauss[at++];
        }
    }

    // The sum is a^-1 times the potential V = a sum (a/r)^(n+1) (g cos + h sin) P;
    // the field is -grad V.
    const GeographicLib::SphericalHarmonic harmonic(cosine, sine, degree, REFERENCE_RADIUS,
                                                    GeographicLib::SphericalHarmonic::SCHMIDT);
    double gx = 0.0, gy = 0.0, gz = 0.0;
    harmonic(site.x, site.y, site.z, gx, gy, gz);
    const double bx = -REFERENCE_RADIUS * gx;
    const double by = -REFERENCE_RADIUS * gy;
    const double bz = -REFERENCE_RADIUS * gz;

    // Geocentric to local east, north, up: the transpose of the site's rotation.
    const double* m = site.rotation;
    east = m[0] * bx + m[3] * by + m[6] * bz;
    north = m[1] * bx + m[4] * by + m[7] * bz;
    down = -(m[2] * bx + m[5] * by + m[8] * bz);
}

}  // namespace global
