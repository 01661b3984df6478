/*
 * Loads global models and evaluates their field. A model comes either from a B-spline coefficient
 * file or from a tabulated list recast as a linear spline. To evaluate, the epoch is checked
 * against the span, and each coefficient is interpolated as the weighted sum of the blocks whose
 * splines are non-zero there. field_components then sums the north, east and down components, and
 * finished_field derives declination, inclination and intensity and refuses non-finite or zero
 * results. Uncertainty blocks share the coefficient layout and are interpolated the same way.
 */
#include "global/global_model.hpp"

#include <GeographicLib/Geocentric.hpp>

#include <array>
#include <cmath>
#include <cstdio>

#include "geometry/geometry.hpp"
#include "global/bspline.hpp"
#include "global/field_uncertainty.hpp"
#include "global/harmonic_sum.hpp"
#include "global/model_file.hpp"
#include "model/model.hpp"
#include "global/tabulated_file.hpp"

namespace global {
namespace {

constexpr double DEGREE = geometry::DEGREE;  // radians per degree

// %.17g prints enough significant digits to round-trip a double, so a message shows the exact
// offending value; 40 characters hold the longest such text.
std::string value_text(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

}  // namespace

Site make_site(double latitude, double longitude)
{
    // A temporary SiteMaker allocates its rotation buffer on each call; reusing one SiteMaker
    // avoids that.
    return SiteMaker()(latitude, longitude);
}

Site SiteMaker::operator()(double latitude, double longitude)
{
    // isfinite is needed because NaN compares false against both bounds and would otherwise pass
    // the range check.
    if (!std::isfinite(latitude) || latitude < -90.0 || latitude > 90.0)
        throw ModelError("latitude " + value_text(latitude) + " is outside [-90, 90] degrees");
    if (!std::isfinite(longitude)) throw ModelError("longitude " + value_text(longitude) + " is not a finite number");
    Site site;
    site.latitude = latitude;
    site.longitude = longitude;
    // Height 0 on the WGS84 ellipsoid; the 3x3 east/north/up-to-geocentric matrix lands in
    // rotation_ and is copied into the Site's fixed array.
    GeographicLib::Geocentric::WGS84().Forward(latitude, longitude, 0.0, site.x, site.y, site.z, rotation_);
    std::copy(rotation_.begin(), rotation_.end(), site.rotation);
    return site;
}

GlobalModel GlobalModel::load(const std::string& path)
{
    // read_model_file parses and validates; load only moves the results across. sigma_ stays
    // empty, so such a model has no uncertainties.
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
        throw ModelError("epoch " + value_text(epoch) + " is outside the span of " + model::shown_text(path_) + ", " +
                         value_text(first_epoch_) + " to " + value_text(last_epoch_) + " (years AD)");
}

GlobalModel GlobalModel::load_tabulated(const TabulatedFiles& files)
{
    // Scales the files' microtesla to nT, so the stored values match those of a coefficient file.
    constexpr double NANOTESLA_PER_MICROTESLA = 1000.0;
    TabulatedModel table = read_tabulated_model(files, NANOTESLA_PER_MICROTESLA);
    GlobalModel model;
    model.path_ = files.coefficients;
    model.header_ = "tabulated model: epochs " + files.epochs + ", coefficients " + files.coefficients +
                    ", uncertainties " + files.sigmas + " (microtesla), interpolated linearly";
    model.first_epoch_ = table.epochs.front();
    model.last_epoch_ = table.epochs.back();
    // Linear interpolation is the spline of order 2 whose knots are the
    // epochs, the first and last doubled; its i-th coefficient block is the
    // i-th epoch's.
    model.order_ = 2;
    model.max_degree_ = table.max_degree;
    // Epochs 1900, 1950 and 2000 give the knots 1900, 1900, 1950, 2000, 2000: three order-2 hat
    // splines peaking at one epoch each. At 1925 the basis is 0.5 and 0.5 on the first two blocks.
    model.knots_.reserve(table.epochs.size() + 2);
    model.knots_.push_back(table.epochs.front());
    model.knots_.insert(model.knots_.end(), table.epochs.begin(), table.epochs.end());
    model.knots_.push_back(table.epochs.back());
    model.gauss_ = std::move(table.gauss);
    model.sigma_ = std::move(table.sigma);
    return model;
}

void GlobalModel::interpolate_into(const std::vector<double>& blocks, double epoch, double* c) const
{
    // bspline_basis writes order_ values and needs 2 * order_ scratch entries, so order_ must not
    // exceed ORDER_LIMIT; fixed arrays avoid allocating.
    std::array<double, 2 * ORDER_LIMIT> scratch{};
    std::array<double, ORDER_LIMIT> basis{};
    const std::size_t first = bspline_basis(knots_, order_, epoch, basis.data(), scratch.data());
    const auto per_spline = static_cast<std::size_t>(max_degree_) * static_cast<std::size_t>(max_degree_ + 2);
    std::fill(c, c + per_spline, 0.0);
    for (int j = 0; j < order_; ++j) {
        const double weight = basis[static_cast<std::size_t>(j)];
        // Spline first + j owns block first + j; for degree 13 each block holds 13 * 15 = 195
        // values.
        const double* block = blocks.data() + (first + static_cast<std::size_t>(j)) * per_spline;
        for (std::size_t i = 0; i < per_spline; ++i) c[i] += weight * block[i];
    }
}

void GlobalModel::interpolate_in_one_pass(const std::vector<double>& blocks, double epoch, double* c) const
{
    if (order_ != 4 && order_ != 2) {
        interpolate_into(blocks, epoch, c);
        return;
    }
    std::array<double, 2 * ORDER_LIMIT> scratch{};
    std::array<double, ORDER_LIMIT> basis{};
    const std::size_t first = bspline_basis(knots_, order_, epoch, basis.data(), scratch.data());
    const auto per_spline = static_cast<std::size_t>(max_degree_) * static_cast<std::size_t>(max_degree_ + 2);
    // Each coefficient is the same sum as interpolate_into()'s,
    // 0 + w0 b0 + w1 b1 + ..., added in the same order, so the same bits; the
    // zero it starts from is kept, as it turns a sum of -0 into +0.
    const double* b0 = blocks.data() + first * per_spline;
    const double* b1 = b0 + per_spline;
    const double w0 = basis[0], w1 = basis[1];
    if (order_ == 2) {
        for (std::size_t i = 0; i < per_spline; ++i) c[i] = 0.0 + w0 * b0[i] + w1 * b1[i];
        return;
    }
    const double* b2 = b1 + per_spline;
    const double* b3 = b2 + per_spline;
    const double w2 = basis[2], w3 = basis[3];
    for (std::size_t i = 0; i < per_spline; ++i) c[i] = 0.0 + w0 * b0[i] + w1 * b1[i] + w2 * b2[i] + w3 * b3[i];
}

std::vector<double> GlobalModel::coefficient_sigmas(double epoch) const
{
    // The uncertainty check precedes the epoch check, so a model without uncertainties reports
    // that even for an epoch outside its span.
    if (sigma_.empty()) throw ModelError(path_ + ": the model gives no uncertainty of its coefficients");
    check_epoch(epoch);
    std::vector<double> s(static_cast<std::size_t>(max_degree_) * static_cast<std::size_t>(max_degree_ + 2));
    interpolate_into(sigma_, epoch, s.data());
    return s;
}

void GlobalModel::check_errors_wanted(const SiteDesign& design) const
{
    if (sigma_.empty()) throw ModelError(path_ + ": the model gives no uncertainty of its coefficients");
    // A design of another degree has arrays of another length from the sigmas, and field_errors
    // indexes both by the design's length.
    if (design.max_degree != max_degree_)
        throw ModelError(path_ + ": the site's design is for degree " + std::to_string(design.max_degree) +
                         ", the model's degree is " + std::to_string(max_degree_));
}

Field GlobalModel::field(const Site& site, double epoch, const SiteDesign& design, FieldErrors& errors) const
{
    // Throws first for a missing uncertainty or a bad epoch, before the design's degree is
    // checked.
    const std::vector<double> sigmas = coefficient_sigmas(epoch);
    check_errors_wanted(design);
    const Field result = field(site, epoch);
    errors = field_errors(design, result, sigmas.data());
    return result;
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
    // Checks the epoch again and allocates a new vector on each call; EpochField avoids both.
    const std::vector<double> gauss = coefficients(epoch);

    double north = 0.0, east = 0.0, down = 0.0;
    field_components(site, degree, gauss.data(), north, east, down);
    return finished_field(north, east, down, epoch);
}

Field GlobalModel::finished_field(double north, double east, double down, double epoch) const
{
    Field field;
    field.north = north;
    field.east = east;
    field.down = down;
    field.declination = std::atan2(east, north) / DEGREE;
    // atan2 returns -pi for east = -0 with negative north, which becomes -180; folding it keeps
    // the range (-180, 180].
    if (field.declination == -180.0) field.declination = 180.0;  // the range is (-180, 180]
    field.inclination = std::atan2(field.down, std::hypot(north, east)) / DEGREE;
    field.intensity = std::hypot(north, east, field.down);
    // Coefficients or knots near the limits of double precision can overflow
    // the sums; such a result is refused rather than handed on.
    if (!std::isfinite(field.intensity) || !std::isfinite(field.declination) || !std::isfinite(field.inclination))
        throw ModelError(model::shown_text(path_) + ": the field at epoch " + value_text(epoch) +
                         " is not finite: the file's coefficients or knots are out of range");
    // Only finite values reach here; zero intensity means all three components are zero, where
    // atan2(0, 0) would give a meaningless direction.
    if (field.intensity == 0.0)
        throw ModelError(model::shown_text(path_) + ": the field vanishes at epoch " + value_text(epoch) +
                         ": the file's coefficients are all zero there, so it has no direction");
    return field;
}

}  // namespace global
