// The basis at many sites of one latitude is the basis at each site, bit for
// bit, over the model's whole grid at 0.1 degrees, and it refuses what
// site_basis refuses with the same message.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "model/model.hpp"

namespace {

// Every number the basis holds, the recorded rotations included.
std::vector<double> numbers_of(const model::SiteBasis& b)
{
    std::vector<double> v = {b.latitude,
                             b.longitude,
                             b.FLAT,
                             b.FLON,
                             b.GCLAT,
                             b.RGEO,
                             b.CLAT,
                             b.CLON,
                             b.geocen.sin_delta(),
                             b.geocen.cos_delta(),
                             b.captrn.cos_rho(),
                             b.captrn.sin_rho(),
                             b.cos2_alpha,
                             b.sin2_alpha,
                             b.cd,
                             b.sd,
                             static_cast<double>(b.terms),
                             static_cast<double>(b.troubles)};
    for (const auto* values : {&b.BX, &b.BY, &b.BZ}) v.insert(v.end(), values->begin(), values->end());
    return v;
}

bool same_bits(const model::SiteBasis& a, const model::SiteBasis& b)
{
    const std::vector<double> x = numbers_of(a);
    const std::vector<double> y = numbers_of(b);
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (std::bit_cast<std::uint64_t>(x[i]) != std::bit_cast<std::uint64_t>(y[i])) return false;
    }
    return true;
}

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

}  // namespace
