// The field of a global model along a curve of epochs and over a region.
#include "fieldwork/global_curves.hpp"

#include <utility>

#include "global/epoch_field.hpp"

namespace arven {

FieldPoint field_point(double epoch, const global::Field& f)
{
    // Intensity is divided by NANOTESLA_PER_MICROTESLA, as are the intensity errors in
    // global_curve. The error members keep their defaults.
    return {epoch, f.declination, f.inclination, f.intensity / NANOTESLA_PER_MICROTESLA, f.north, f.east, f.down};
}

std::vector<FieldPoint> global_curve(const global::GlobalModel& model, const global::Site& site,
                                     const std::vector<double>& epochs)
{
    std::vector<FieldPoint> curve;
    // Returning early here is required because the EpochField below needs a first epoch.
    if (epochs.empty()) return curve;
    curve.reserve(epochs.size());
    // One prepared epoch moved along the curve: no allocation per epoch.
    global::EpochField at(model, epochs.front());
    // Without uncertainties only the field is evaluated, so each point's error members stay at
    // their defaults.
    if (!model.has_uncertainty()) {
        for (const double epoch : epochs) {
            at.set_epoch(epoch);
            curve.push_back(field_point(epoch, at.field(site)));
        }
        return curve;
    }
    // The site is fixed along the curve, so its design is built once and reused at every epoch.
    const global::SiteDesign design = global::site_design(site, model.max_degree());
    for (const double epoch : epochs) {
        at.set_epoch(epoch);
        global::FieldErrors e;
        const global::Field f = at.field(site, design, e);
        // The intensity error and both covariances that involve intensity get the same division as
        // the intensity itself. The declination-inclination covariance is left unscaled.
        curve.push_back({epoch, f.declination, f.inclination, f.intensity / NANOTESLA_PER_MICROTESLA, f.north, f.east,
                         f.down, e.declination, e.inclination, e.intensity / NANOTESLA_PER_MICROTESLA,
                         e.declination_inclination, e.declination_intensity / NANOTESLA_PER_MICROTESLA,
                         e.inclination_intensity / NANOTESLA_PER_MICROTESLA});
    }
    return curve;
}

GlobalMap global_map(const global::GlobalModel& model, const Region& region, double epoch, double spacing)
{
    // The epoch is checked against the model's own span, not the fixed range that field_map uses.
    check_map_epoch(epoch, model.first_epoch(), model.last_epoch());
    MapLattice lattice = map_lattice(region, spacing);
    GlobalMap map;
    map.epoch = epoch;
    map.lats = std::move(lattice.lats);
    map.lons = std::move(lattice.lons);
    map.nodes.reserve(map.lats.size() * map.lons.size());
    // Reserved only with uncertainty, so errors stays empty otherwise and, when filled, matches
    // nodes index by index.
    if (model.has_uncertainty()) map.errors.reserve(map.nodes.capacity());
    // The epoch prepared once for every node.
    const global::EpochField at(model, epoch);
    global::SiteMaker make_site;
    // Latitude outer and longitude inner gives node (i, j) at i * lons.size() + j.
    for (const double lat : map.lats) {
        for (const double lon : map.lons) {
            const global::Site site = make_site(lat, lon);
            if (!model.has_uncertainty()) {
                map.nodes.push_back(at.field(site));
                continue;
            }
            global::FieldErrors e;
            // A design is built per node because each node is a different site.
            map.nodes.push_back(at.field(site, global::site_design(site, model.max_degree()), e));
            map.errors.push_back(e);
        }
    }
    return map;
}

}  // namespace arven
