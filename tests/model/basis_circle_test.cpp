// The basis at many sites of one latitude is the basis at each site, bit for
// bit, over the model's whole grid at 0.1 degrees, and it refuses what
// site_basis refuses with the same message.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <string>
#include <vector>

#include "basis_bits.hpp"
#include "model/model.hpp"

namespace {

using basis_bits::same_bits;

// The map's nodes: latitude 35 + i 0.1, longitude -15 + j 0.1, as the map
// forms them; the rows include latitude 45 and the columns longitude 8,
// which the basis moves.
TEST(BasisCircle, IsTheSiteBasisBitForBitOverTheGrid)
{
    int mismatches = 0;
    for (int i = 0; i <= 250; ++i) {
        const double latitude = 35.0 + static_cast<double>(i) * 0.1;
        const model::BasisCircle circle(latitude);
        for (int j = 0; j <= 450; ++j) {
            const double longitude = -15.0 + static_cast<double>(j) * 0.1;
            if (!same_bits(circle.at(longitude), model::site_basis(latitude, longitude)) && ++mismatches <= 10) {
                ADD_FAILURE() << "site " << latitude << ", " << longitude;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Sites beyond the grid: rows that leave the cap, the cap pole's latitude
// and meridian, the cap edge, and what is refused.
TEST(BasisCircle, AgreesWithTheSiteBasisEverywhereElse)
{
    for (const double latitude : {5.2, 10.0, 44.999, 45.0, 45.001, 72.0, 84.9, 90.0, -90.0, 95.0, std::nan("")}) {
        const model::BasisCircle circle(latitude);
        for (const double longitude : {-180.5, -180.0, -40.0, -20.0, 7.999, 8.0, 8.001, 50.0, 100.0, 180.0}) {
            SCOPED_TRACE(testing::Message() << "site " << latitude << ", " << longitude);
            std::string want;
            model::SiteBasis reference;
            try {
                reference = model::site_basis(latitude, longitude);
            } catch (const model::Error& error) {
                want = error.what();
            }
            try {
                const model::SiteBasis got = circle.at(longitude);
                EXPECT_EQ(want, "") << "accepted";
                EXPECT_TRUE(same_bits(got, reference));
            } catch (const model::Error& error) {
                EXPECT_EQ(std::string(error.what()), want);
            }
        }
    }
}

// The last double before `outside` whose point (latitude, longitude) lies
// within the cap, from `inside` (which does), along the latitude when
// `along_latitude`, else along the longitude's meridian.
double cap_edge(double fixed, double inside, double outside, bool along_latitude)
{
    const auto within = [&](double x) {
        const double d = along_latitude ? model::cap_distance(fixed, x) : model::cap_distance(x, fixed);
        return d <= model::CAP_HALF_ANGLE;
    };
    while (std::nextafter(inside, outside) != outside) {
        const double middle = inside + (outside - inside) / 2.0;
        (within(middle) ? inside : outside) = middle;
    }
    return inside;
}

// On the cap pole's latitude and meridian the point evaluated is moved, but
// site_basis accepts or refuses the point as given: at the cap's edge along
// latitude 45 and along longitude 8, the circle accepts and refuses exactly
// the doubles site_basis does, with its bits.
TEST(BasisCircle, MovedPointsAtTheCapEdgeAreAcceptedAsTheSiteBasisAcceptsThem)
{
    struct Edge {
        double latitude, longitude;
    };
    std::vector<Edge> edges;
    for (const double outside : {-180.0, 180.0}) {
        const double longitude = cap_edge(model::CAP_POLE_LATITUDE, model::CAP_POLE_LONGITUDE, outside, true);
        edges.push_back({model::CAP_POLE_LATITUDE, longitude});
        edges.push_back({model::CAP_POLE_LATITUDE, std::nextafter(longitude, outside)});
    }
    for (const double outside : {-90.0, 90.0}) {
        const double latitude = cap_edge(model::CAP_POLE_LONGITUDE, model::CAP_POLE_LATITUDE, outside, false);
        edges.push_back({latitude, model::CAP_POLE_LONGITUDE});
        edges.push_back({std::nextafter(latitude, outside), model::CAP_POLE_LONGITUDE});
    }
    for (const Edge& edge : edges) {
        SCOPED_TRACE(testing::Message() << std::setprecision(17) << "site " << edge.latitude << ", " << edge.longitude);
        const model::BasisCircle circle(edge.latitude);
        std::string want, got;
        model::SiteBasis reference, basis;
        try {
            reference = model::site_basis(edge.latitude, edge.longitude);
        } catch (const model::Error& error) {
            want = error.what();
        }
        try {
            basis = circle.at(edge.longitude);
        } catch (const model::Error& error) {
            got = error.what();
        }
        EXPECT_EQ(got, want);
        EXPECT_TRUE(same_bits(basis, reference));
    }
}

}  // namespace
