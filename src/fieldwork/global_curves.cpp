// The field of a global model along a curve of epochs and over a region.
#include "fieldwork/global_curves.hpp"

#include <utility>

namespace arven {

std::vector<FieldPoint> global_curve(const global::GlobalModel& model, const global::Site& site,
                                     const std::vector<double>& epochs)
{
    std::vector<FieldPoint> curve;
    curve.reserve(epochs.size());
    if (!model.has_uncertainty()) {
        for (const double epoch : epochs) {
            const global::Field f = model.field(site, epoch);
            curve.push_back(
                {epoch, f.declination, f.inclination, f.intensity / NANOTESLA_PER_MICROTESLA, f.north, f.east, f.down});
        }
        return curve;
    }
    const global::SiteDesign design = global::site_design(site, model.max_degree());
    for (const double epoch : epochs) {
        global::FieldErrors e;
        const global::Field f = model.field(site, epoch, design, e);
        curve.push_back({epoch, f.declination, f.inclination, f.intensity / NANOTESLA_PER_MICROTESLA, f.north, f.east,
                         f.down, e.declination, e.inclination, e.intensity / NANOTESLA_PER_MICROTESLA,
                         e.declination_inclination, e.declination_intensity / NANOTESLA_PER_MICROTESLA,
                         e.inclination_intensity / NANOTESLA_PER_MICROTESLA});
    }
    return curve;
}

GlobalMap global_map(const global::GlobalModel& model, const Region& region, double epoch, double spacing)
{
    check_map_epoch(epoch, model.first_epoch(), model.last_epoch());
    MapLattice lattice = map_lattice(region, spacing);
    GlobalMap map;
    map.epoch = epoch;
    map.lats = std::move(lattice.lats);
    map.lons = std::move(lattice.lons);
    map.nodes.reserve(map.lats.size() * map.lons.size());
    for (const double lat : map.lats) {
        for (const double lon : map.lons) {
            const global::Site site = global::make_site(lat, lon);
            if (!model.has_uncertainty()) {
                map.nodes.push_back(model.field(site, epoch));
                continue;
            }
            global::FieldErrors e;
            map.nodes.push_back(model.field(site, epoch, global::site_design(site, model.max_degree()), e));
            map.errors.push_back(e);
        }
    }
    return map;
}

}  // namespace arven
