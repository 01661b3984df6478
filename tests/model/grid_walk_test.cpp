// The walk over the model's grid gives every node, in the report's order,
// with site_basis's basis and the field of that basis, bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "basis_bits.hpp"
#include "model/model.hpp"

namespace {

bool same_field(const model::Field& a, const model::Field& b)
{
    for (const auto member :
         {&model::Field::x, &model::Field::y, &model::Field::z, &model::Field::declination, &model::Field::inclination,
          &model::Field::declination_error, &model::Field::inclination_error}) {
        if (std::bit_cast<std::uint64_t>(a.*member) != std::bit_cast<std::uint64_t>(b.*member)) return false;
    }
    return true;
}

// The plain reference: site_basis at each whole-degree node, longitude outer,
// latitude inner; the grid holds latitude 45 and longitude 8, which the
// basis moves, and both cross at one node.
TEST(GridWalk, GivesTheSiteBasisAndItsFieldAtEveryNodeInOrder)
{
    const model::CoefficientHistory history =
        model::CoefficientHistory::load(std::string(ARVEN_DATA_DIR) + "/ARV_coeff_00.inp");
    for (const double epoch : {0.0, 1500.0, 1712.5}) {
        const model::CoefficientRecord coefficients = history.at(epoch);
        constexpr int latitudes = model::GRID_LAST_LATITUDE - model::GRID_FIRST_LATITUDE + 1;
        int node = 0;
        int mismatches = 0;
        model::walk_grid(coefficients, [&](const model::SiteBasis& basis, const model::Field& field) {
            const int longitude = model::GRID_FIRST_LONGITUDE + node / latitudes;
            const int latitude = model::GRID_FIRST_LATITUDE + node % latitudes;
            ++node;
            const model::SiteBasis reference = model::site_basis(latitude, longitude);
            if (!basis_bits::same_bits(basis, reference) || !same_field(field, model::field(reference, coefficients))) {
                if (++mismatches <= 10)
                    ADD_FAILURE() << "epoch " << epoch << ", node " << latitude << ", " << longitude;
            }
        });
        EXPECT_EQ(node, model::GRID_NODES);
        EXPECT_EQ(mismatches, 0);
    }
}

// The grid program stops the walk from its visit (the basis-count stop).
TEST(GridWalk, AnExceptionFromTheVisitEndsTheWalk)
{
    const model::CoefficientRecord coefficients{};
    int visits = 0;
    EXPECT_THROW(model::walk_grid(coefficients,
                                  [&](const model::SiteBasis&, const model::Field&) {
                                      if (++visits == 3) throw std::runtime_error("stop");
                                  }),
                 std::runtime_error);
    EXPECT_EQ(visits, 3);
}

}  // namespace
