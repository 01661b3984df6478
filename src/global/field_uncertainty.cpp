#include "global/field_uncertainty.hpp"

#include <cmath>
#include <limits>

#include "geometry/geometry.hpp"
#include "global/harmonic_sum.hpp"

namespace global {

SiteDesign site_design(const Site& site, int max_degree)
{
    const auto terms = static_cast<std::size_t>(max_degree) * static_cast<std::size_t>(max_degree + 2);
    SiteDesign design;
    design.max_degree = max_degree;
    design.north.resize(terms);
    design.east.resize(terms);
    design.down.resize(terms);
    std::vector<double> unit(terms, 0.0);
    for (std::size_t i = 0; i < terms; ++i) {
        unit[i] = 1.0;
        field_components(site, max_degree, unit.data(), design.north[i], design.east[i], design.down[i]);
        unit[i] = 0.0;
    }
    return design;
}

FieldErrors field_errors(const SiteDesign& design, const Field& field, const double* sigmas)
{
    // Covariance of (north, east, down), nT^2.
    double nn = 0.0, ee = 0.0, dd = 0.0, ne = 0.0, nd = 0.0, ed = 0.0;
    for (std::size_t i = 0; i < design.north.size(); ++i) {
        const double v = sigmas[i] * sigmas[i];
        const double n = design.north[i], e = design.east[i], d = design.down[i];
        nn += v * n * n;
        ee += v * e * e;
        dd += v * d * d;
        ne += v * n * e;
        nd += v * n * d;
        ed += v * e * d;
    }
    const auto quadratic = [&](double a, double b, double c) {
        return a * a * nn + b * b * ee + c * c * dd + 2.0 * (a * b * ne + a * c * nd + b * c * ed);
    };
    const double x = field.north, y = field.east, z = field.down;
    const double h2 = x * x + y * y;
    const double h = std::sqrt(h2);
    const double f2 = h2 + z * z;
    const double f = std::sqrt(f2);

    FieldErrors errors;
    errors.north = std::sqrt(nn);
    errors.east = std::sqrt(ee);
    errors.down = std::sqrt(dd);
    // D = atan2(east, north): dD = (north dE - east dN) / H^2.
    errors.declination = h > 0.0 ? std::sqrt(std::max(0.0, quadratic(-y / h2, x / h2, 0.0))) / geometry::DEGREE
                                 : std::numeric_limits<double>::infinity();
    // I = atan2(down, H): dI = (H dZ - Z dH) / F^2, dH = (north dN + east dE) / H.
    errors.inclination =
        h > 0.0 ? std::sqrt(std::max(0.0, quadratic(-z * x / (h * f2), -z * y / (h * f2), h / f2))) / geometry::DEGREE
                : std::sqrt(std::max(0.0, (nn + ee) / 2.0)) / std::max(f, std::numeric_limits<double>::min()) /
                      geometry::DEGREE;
    // F: dF = (north dN + east dE + down dZ) / F.
    errors.intensity = f > 0.0 ? std::sqrt(std::max(0.0, quadratic(x / f, y / f, z / f))) : 0.0;
    return errors;
}

}  // namespace global
