// Array loops over the model library: one interpolation per run of equal
// epochs, one basis per site; curves as the field-work tool forms them.
#include "field_arrays.hpp"

#include "formats/provenance.hpp"
#include "decimal/fixed_text.hpp"
#include "formats/curve_files.hpp"
#include "formats/dating_text.hpp"
#include "formats/map_csv.hpp"
#include "formats/coastline.hpp"
#include "request/epoch_range.hpp"
#include "request/measurement.hpp"
#include "request/region.hpp"
#include "cli/batch_run.hpp"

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

void field_at_points(const arven::Model& coefficients, std::span<const double> lat, std::span<const double> lon,
                     std::span<const double> epoch, const FieldColumns& out)
{
    model::CoefficientRecord COEF{};
    for (std::size_t i = 0; i < lat.size(); ++i) {
        // A NaN epoch never equals the one before and is refused by check_epoch.
        if (i == 0 || !(epoch[i] == epoch[i - 1])) {
            check_epoch(epoch[i]);
            COEF = coefficients.history().at(epoch[i]);
        }
        const model::SiteBasis site = model::site_basis(lat[i], lon[i]);
        store(out, i, model::direction(model::field(site, COEF), epoch[i]));
    }
}

void curve_at_site(const arven::Model& coefficients, double lat, double lon, std::span<const double> epochs,
                   const FieldColumns& out)
{
    for (double epoch : epochs) check_epoch(epoch);
    const model::SiteBasis site = model::site_basis(lat, lon);
    const std::vector<model::Direction> curve =
        arven::curve_at(site, arven::epoch_table(coefficients, std::vector<double>(epochs.begin(), epochs.end())));
    for (std::size_t i = 0; i < curve.size(); ++i) store(out, i, curve[i]);
}

void grid_at_epoch(const arven::Model& coefficients, double epoch, const GridColumns& out)
{
    check_epoch(epoch);
    const model::CoefficientRecord COEF = coefficients.history().at(epoch);
    std::size_t i = 0;
    for (int longitude = model::GRID_FIRST_LONGITUDE; longitude <= model::GRID_LAST_LONGITUDE; ++longitude) {
        for (int latitude = model::GRID_FIRST_LATITUDE; latitude <= model::GRID_LAST_LATITUDE; ++latitude, ++i) {
            const model::SiteBasis basis = model::site_basis(latitude, longitude);
            const model::Field node = model::field(basis, COEF);
            out.lat[i] = basis.FLAT;
            out.lon[i] = basis.FLON;
            out.dec[i] = node.DEC;
            out.inc[i] = node.INC;
            out.edec[i] = node.EDEC;
            out.einc[i] = node.EINC;
        }
    }
}

}  // namespace arven_python
