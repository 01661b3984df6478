// Array loops over the model library: one interpolation per run of equal
// epochs, one latitude circle per run of equal latitudes; curves as the
// field-work tool forms them; the grid walked as the grid program walks it.
#include "field_arrays.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>

#include "decimal/fixed_text.hpp"

namespace arven_python {
namespace {

void store(const FieldColumns& out, std::size_t i, const model::Direction& d)
{
    out.dec[i] = d.dec;
    out.inc[i] = d.inc;
    out.edec[i] = d.edec;
    out.einc[i] = d.einc;
    out.north[i] = d.north;
    out.east[i] = d.east;
    out.down[i] = d.down;
}

}  // namespace

void check_epoch(double epoch)
{
    if (!(epoch >= model::FIRST_EPOCH && epoch <= model::LAST_EPOCH)) {
        throw model::Error("the epoch must lie in [0, 1900] years AD, got " + arven::fixed(epoch, 2));
    }
}

void field_at_points(const arven::Model& regional, std::span<const double> lat, std::span<const double> lon,
                     std::span<const double> epoch, const FieldColumns& out, const Poll& poll)
{
    model::CoefficientRecord coefficients{};
    // The circle of the latitude met last: consecutive points of one latitude
    // (a row of a mesh) share it, and a circle made for a single point still
    // costs less than the basis at that point made alone.
    std::optional<model::BasisCircle> circle;
    double circle_latitude = 0.0;
    for (std::size_t i = 0; i < lat.size(); ++i) {
        if (poll && i % POLL_SPACING == POLL_SPACING - 1) poll();
        // A NaN epoch never equals the one before and is refused by check_epoch.
        if (i == 0 || !(epoch[i] == epoch[i - 1])) {
            check_epoch(epoch[i]);
            coefficients = regional.history().at(epoch[i]);
        }
        // The same bits, not merely an equal value: -0.0 is a latitude of its own.
        if (!circle || std::bit_cast<std::uint64_t>(lat[i]) != std::bit_cast<std::uint64_t>(circle_latitude)) {
            circle.emplace(lat[i]);
            circle_latitude = lat[i];
        }
        const model::SiteBasis site = circle->at(lon[i]);
        store(out, i, model::direction(model::field(site, coefficients), epoch[i]));
    }
}

void curve_at_site(const arven::Model& regional, double lat, double lon, std::span<const double> epochs,
                   const FieldColumns& out, const Poll& poll)
{
    for (double epoch : epochs) check_epoch(epoch);
    const model::SiteBasis site = model::site_basis(lat, lon);
    // Each epoch's value depends on that epoch alone, so the curve is formed
    // in parts of POLL_SPACING epochs with a poll between them.
    for (std::size_t from = 0; from < epochs.size(); from += POLL_SPACING) {
        if (poll && from > 0) poll();
        const std::span<const double> part = epochs.subspan(from, std::min(POLL_SPACING, epochs.size() - from));
        const std::vector<model::Direction> curve =
            arven::curve_at(site, arven::placed_epochs(regional, std::vector<double>(part.begin(), part.end())));
        for (std::size_t i = 0; i < curve.size(); ++i) store(out, from + i, curve[i]);
    }
}

arven::DatingResult date_with_polls(const arven::Model& regional, const model::SiteBasis& site,
                                    std::span<const double> epochs, const arven::Measurement& m, double level,
                                    const Poll& poll)
{
    const arven::DatingEpochs dating_epochs = arven::dating_epochs(std::vector<double>(epochs.begin(), epochs.end()));
    arven::CurveWorkspace work;
    arven::SiteCurve curve, part;
    for (std::size_t from = 0; from < epochs.size(); from += POLL_SPACING) {
        if (poll && from > 0) poll();
        const std::span<const double> some = epochs.subspan(from, std::min(POLL_SPACING, epochs.size() - from));
        arven::curve_columns(site, arven::placed_epochs(regional, std::vector<double>(some.begin(), some.end())), work,
                             part, arven::CurveForm::dating);
        for (auto [whole, piece] : {std::pair{&curve.dec, &part.dec}, std::pair{&curve.inc, &part.inc},
                                    std::pair{&curve.var_dec, &part.var_dec}, std::pair{&curve.var_inc, &part.var_inc}})
            whole->insert(whole->end(), piece->begin(), piece->end());
    }
    // Every part's declinations lie in [-180, 180], as a whole curve's do.
    curve.dec_within_half_turn = true;
    arven::DatingWorkspace dating_work;
    arven::DatingResult result;
    arven::date_curve(dating_epochs, curve, m, level, dating_work, result);
    return result;
}

void grid_at_epoch(const arven::Model& regional, double epoch, const GridColumns& out)
{
    check_epoch(epoch);
    const model::CoefficientRecord coefficients = regional.history().at(epoch);
    std::size_t i = 0;
    model::walk_grid(coefficients, [&](const model::SiteBasis& basis, const model::Field& node) {
        out.lat[i] = basis.evaluated_latitude;
        out.lon[i] = basis.evaluated_longitude;
        out.dec[i] = node.declination;
        out.inc[i] = node.inclination;
        out.edec[i] = node.declination_error;
        out.einc[i] = node.inclination_error;
        ++i;
    });
}

}  // namespace arven_python
