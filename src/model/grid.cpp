// The walk over the grid of the model's region, shared by the grid program's
// report and the Python package's grid.
#include <cstddef>
#include <vector>

#include "model/model.hpp"

namespace model {

void walk_grid(const CoefficientRecord& coefficients, const std::function<void(const SiteBasis&, const Field&)>& visit)
{
    // Latitude is the inner loop, so every longitude meets every latitude:
    // each latitude's circle is made once, before the walk.
    std::vector<BasisCircle> circles;
    circles.reserve(GRID_LAST_LATITUDE - GRID_FIRST_LATITUDE + 1);
    for (int latitude = GRID_FIRST_LATITUDE; latitude <= GRID_LAST_LATITUDE; ++latitude) circles.emplace_back(latitude);
    for (int longitude = GRID_FIRST_LONGITUDE; longitude <= GRID_LAST_LONGITUDE; ++longitude) {
        for (const BasisCircle& circle : circles) {
            const SiteBasis basis = circle.at(longitude);
            visit(basis, field(basis, coefficients));
        }
    }
}

}  // namespace model
