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
    // The sum of each coefficient alone at 1 nT, laid out once; each sum
    // stops at its coefficient's degree and order, as every term beyond is
    // zero.
    HarmonicSum unit(max_degree);
    std::size_t i = 0;
    for (int n = 1; n <= max_degree; ++n) {
        for (int m = 0; m <= n; ++m) {
            for (int part = m == 0 ? 1 : 0; part < 2; ++part, ++i) {  // g, then h for m > 0
                unit.set(i, 1.0);
                unit.components_up_to(n, m, site, design.north[i], design.east[i], design.down[i]);
                unit.set(i, 0.0);
            }
        }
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
    // J_x C J_y^T for gradients a and b in (north, east, down).
    const auto bilinear = [&](const double* a, const double* b) {
        return a[0] * b[0] * nn + a[1] * b[1] * ee + a[2] * b[2] * dd + (a[0] * b[1] + a[1] * b[0]) * ne +
               (a[0] * b[2] + a[2] * b[0]) * nd + (a[1] * b[2] + a[2] * b[1]) * ed;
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
    // Gradients: D = atan2(east, north) gives dD = (north dE - east dN) / H^2;
    // I = atan2(down, H) gives dI = (H dZ - Z dH) / F^2 with
    // dH = (north dN + east dE) / H; dF = (north dN + east dE + down dZ) / F.
    // Where the horizontal field vanishes D is undefined and I's gradient is
    // taken along the direction of north.
    const double dec_gradient[3] = {h > 0.0 ? -y / h2 : 0.0, h > 0.0 ? x / h2 : 0.0, 0.0};
    const double inc_gradient[3] = {h > 0.0 ? -z * x / (h * f2) : (f > 0.0 ? -1.0 / f : 0.0),
                                    h > 0.0 ? -z * y / (h * f2) : 0.0, f > 0.0 ? h / f2 : 0.0};
    const double f_gradient[3] = {f > 0.0 ? x / f : 0.0, f > 0.0 ? y / f : 0.0, f > 0.0 ? z / f : 0.0};
    const double radian = 1.0 / geometry::DEGREE;  // degrees per radian
    errors.declination = h > 0.0 ? std::sqrt(std::max(0.0, bilinear(dec_gradient, dec_gradient))) * radian
                                 : std::numeric_limits<double>::infinity();
    errors.inclination = std::sqrt(std::max(0.0, bilinear(inc_gradient, inc_gradient))) * radian;
    errors.intensity = std::sqrt(std::max(0.0, bilinear(f_gradient, f_gradient)));
    errors.declination_inclination = bilinear(dec_gradient, inc_gradient) * radian * radian;
    errors.declination_intensity = bilinear(dec_gradient, f_gradient) * radian;
    errors.inclination_intensity = bilinear(inc_gradient, f_gradient) * radian;
    return errors;
}

}  // namespace global
