// The field of a global model along a curve of epochs and over a region.
#include "fieldwork/global_curves.hpp"

#include <utility>

namespace arven {

std::vector<FieldPoint> global_curve(const global::GlobalModel& model, const global::Site& site,
                                     const std::vector<double>& epochs)
{
    std::vector<FieldPoint> curve;
    curve.reserve(epochs.size());
    for (const double epoch : epochs) {
        const global::Field f = model.field(site, epoch);
        curve.push_back(
            {epoch, f.declination, f.inclination, f.intensity / NANOTESLA_PER_MICROTESLA, f.north, f.east, f.down});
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
        for (const double lon : map.lons) map.nodes.push_back(model.field(global::make_site(lat, lon), epoch));
    }
    return map;
}

}  // namespace arven
