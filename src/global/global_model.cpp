#include "global/global_model.hpp"

#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/SphericalHarmonic.hpp>

#include <array>
#include <cmath>
#include <cstdio>

#include "geometry/geometry.hpp"
#include "global/bspline.hpp"
#include "global/model_file.hpp"

namespace global {
namespace {

constexpr double DEGREE = geometry::DEGREE;  // radians per degree

std::string value_text(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Index of the (n, m) term in GeographicLib's column-major layout of the
// cosine coefficients for maximum degree `degree`; the sine layout is the
// same less the m = 0 column.
std::size_t cosine_index(int degree, int n, int m)
{
    return static_cast<std::size_t>(m * degree - m * (m - 1) / 2 + n);
}

}  // namespace

Site make_site(double latitude, double longitude)
{
    if (!std::isfinite(latitude) || latitude < -90.0 || latitude > 90.0)
        throw ModelError("latitude " + value_text(latitude) + " is outside [-90, 90] degrees");
    if (!std::isfinite(longitude)) throw ModelError("longitude " + value_text(longitude) + " is not a finite number");
    Site site;
    site.latitude = latitude;
    site.longitude = longitude;
    std::vector<double> rotation(9);
    GeographicLib::Geocentric::WGS84().Forward(latitude, longitude, 0.0, site.x, site.y, site.z, rotation);
    std::copy(rotation.begin(), rotation.end(), site.rotation);
    return site;
}

GlobalModel GlobalModel::load(const std::string& path)
{
    ModelFile file = read_model_file(path);
    GlobalModel model;
    model.path_ = path;
    model.sha256_ = std::move(file.sha256);
    model.header_ = std::move(file.header);
    model.first_epoch_ = file.first_epoch;
    model.last_epoch_ = file.last_epoch;
    model.order_ = file.order;
    model.max_degree_ = file.max_degree;
    model.knots_ = std::move(file.knots);
    model.gauss_ = std::move(file.gauss);
    return model;
}

void GlobalModel::check_epoch(double epoch) const
{
    if (!std::isfinite(epoch) || epoch < first_epoch_ || epoch > last_epoch_)
        throw ModelError("epoch " + value_text(epoch) + " is outside the span of " + shown_path(path_) + ", " +
                         value_text(first_epoch_) + " to " + value_text(last_epoch_) + " (years AD)");
}

void GlobalModel::coefficients_into(double epoch, double* c) const
{
    std::array<double, 2 * ORDER_LIMIT> scratch{};
    std::array<double, ORDER_LIMIT> basis{};
    const std::size_t first = bspline_basis(knots_, order_, epoch, basis.data(), scratch.data());
    const auto per_spline = static_cast<std::size_t>(max_degree_) * static_cast<std::size_t>(max_degree_ + 2);
    std::fill(c, c + per_spline, 0.0);
    for (int j = 0; j < order_; ++j) {
        const double weight = basis[static_cast<std::size_t>(j)];
        const double* block = gauss_.data() + (first + static_cast<std::size_t>(j)) * per_spline;
        for (std::size_t i = 0; i < per_spline; ++i) c[i] += weight * block[i];
    }
}

std::vector<double> GlobalModel::coefficients(double epoch) const
{
    check_epoch(epoch);
    std::vector<double> c(static_cast<std::size_t>(max_degree_) * static_cast<std::size_t>(max_degree_ + 2));
    coefficients_into(epoch, c.data());
    return c;
}

Field GlobalModel::field(const Site& site, double epoch) const
{
    check_epoch(epoch);
    const int degree = max_degree_;
    const std::vector<double> gauss = coefficients(epoch);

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
    const double east = m[0] * bx + m[3] * by + m[6] * bz;
    const double north = m[1] * bx + m[4] * by + m[7] * bz;
    const double up = m[2] * bx + m[5] * by + m[8] * bz;

    Field field;
    field.north = north;
    field.east = east;
    field.down = -up;
    field.declination = std::atan2(east, north) / DEGREE;
    if (field.declination == -180.0) field.declination = 180.0;  // the range is (-180, 180]
    field.inclination = std::atan2(field.down, std::hypot(north, east)) / DEGREE;
    field.intensity = std::hypot(north, east, field.down);
    // Coefficients or knots near the limits of double precision can overflow
    // the sums; such a result is refused rather than handed on.
    if (!std::isfinite(field.intensity) || !std::isfinite(field.declination) || !std::isfinite(field.inclination))
        throw ModelError(shown_path(path_) + ": the field at epoch " + value_text(epoch) +
                         " is not finite: the file's coefficients or knots are out of range");
    if (field.intensity == 0.0)
        throw ModelError(shown_path(path_) + ": the field vanishes at epoch " + value_text(epoch) +
                         ": the file's coefficients are all zero there, so it has no direction");
    return field;
}

}  // namespace global
