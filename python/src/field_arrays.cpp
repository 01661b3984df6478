// Array loops over the model library: one interpolation per run of equal
// epochs, one latitude circle per run of equal latitudes; curves as the
// field-work tool forms them; the grid walked as the grid program walks it.
#include "field_arrays.hpp"

#include <bit>
#include <cstdint>
#include <optional>

#include "formats/provenance.hpp"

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
                     std::span<const double> epoch, const FieldColumns& out)
{
    model::CoefficientRecord coefficients{};
    // The circle of the latitude met last: consecutive points of one latitude
    // (a row of a mesh) share it, and a circle made for a single point still
    // costs less than the basis at that point made alone.
    std::optional<model::BasisCircle> circle;
    double circle_latitude = 0.0;
    for (std::size_t i = 0; i < lat.size(); ++i) {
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
                   const FieldColumns& out)
{
    for (double epoch : epochs) check_epoch(epoch);
    const model::SiteBasis site = model::site_basis(lat, lon);
    const std::vector<model::Direction> curve =
        arven::curve_at(site, arven::placed_epochs(regional, std::vector<double>(epochs.begin(), epochs.end())));
    for (std::size_t i = 0; i < curve.size(); ++i) store(out, i, curve[i]);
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
