// The walk over the model's grid gives every node, in the report's order,
// with site_basis's basis and the field of that basis, bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "model/model.hpp"

namespace {

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Every number of the basis that the field and the report use.
bool same_basis(const model::SiteBasis& a, const model::SiteBasis& b)
{
    bool same = same_bits(a.latitude, b.latitude) && same_bits(a.longitude, b.longitude) &&
                same_bits(a.FLAT, b.FLAT) && same_bits(a.FLON, b.FLON) && same_bits(a.GCLAT, b.GCLAT) &&
                same_bits(a.RGEO, b.RGEO) && same_bits(a.CLAT, b.CLAT) && same_bits(a.CLON, b.CLON) &&
                same_bits(a.geocen.sin_delta(), b.geocen.sin_delta()) &&
                same_bits(a.geocen.cos_delta(), b.geocen.cos_delta()) &&
                same_bits(a.captrn.cos_rho(), b.captrn.cos_rho()) &&
                same_bits(a.captrn.sin_rho(), b.captrn.sin_rho()) && same_bits(a.cos2_alpha, b.cos2_alpha) &&
                same_bits(a.sin2_alpha, b.sin2_alpha) && same_bits(a.cd, b.cd) && same_bits(a.sd, b.sd) &&
                a.terms == b.terms && a.troubles == b.troubles;
    for (int j = 0; j < model::NBASIS; ++j) {
        const auto k = static_cast<std::size_t>(j);
        same = same && same_bits(a.BX[k], b.BX[k]) && same_bits(a.BY[k], b.BY[k]) && same_bits(a.BZ[k], b.BZ[k]);
    }
    return same;
}

bool same_field(const model::Field& a, const model::Field& b)
{
    return same_bits(a.X, b.X) && same_bits(a.Y, b.Y) && same_bits(a.Z, b.Z) && same_bits(a.DEC, b.DEC) &&
           same_bits(a.INC, b.INC) && same_bits(a.EDEC, b.EDEC) && same_bits(a.EINC, b.EINC);
}

// The plain reference: site_basis at each whole-degree node, longitude outer,
// latitude inner; the grid holds latitude 45 and longitude 8, which the
// basis moves, and both cross at one node.
TEST(GridWalk, GivesTheSiteBasisAndItsFieldAtEveryNodeInOrder)
{
    const model::CoefficientHistory history =
        model::CoefficientHistory::load(std::string(ARVEN_DATA_DIR) + "/ARV_coeff_00.inp");
    for (const double epoch : {0.0, 1500.0, 1712.5}) {
        const model::CoefficientRecord COEF = history.at(epoch);
        constexpr int latitudes = model::GRID_LAST_LATITUDE - model::GRID_FIRST_LATITUDE + 1;
        int node = 0;
        int mismatches = 0;
        model::walk_grid(COEF, [&](const model::SiteBasis& basis, const model::Field& field) {
            const int longitude = model::GRID_FIRST_LONGITUDE + node / latitudes;
            const int latitude = model::GRID_FIRST_LATITUDE + node % latitudes;
            ++node;
            const model::SiteBasis reference = model::site_basis(latitude, longitude);
            if (!same_basis(basis, reference) || !same_field(field, model::field(reference, COEF))) {
                if (++mismatches <= 10) ADD_FAILURE() << "epoch " << epoch << ", node " << latitude << ", " << longitude;
            }
        });
        EXPECT_EQ(node, model::GRID_NODES);
        EXPECT_EQ(mismatches, 0);
    }
}

// The grid program stops the walk from its visit (the basis-count stop).
TEST(GridWalk, AnExceptionFromTheVisitEndsTheWalk)
{
    const model::CoefficientRecord COEF{};
    int visits = 0;
    EXPECT_THROW(model::walk_grid(COEF,
                                  [&](const model::SiteBasis&, const model::Field&) {
                                      if (++visits == 3) throw std::runtime_error("stop");
                                  }),
                 std::runtime_error);
    EXPECT_EQ(visits, 3);
}

}  // namespace
