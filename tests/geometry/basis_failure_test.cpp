// The cap basis on the Legendre computation alone: the values and troubles
// of the routines that report through the message handler, bit for bit, and
// a Legendre value that cannot be computed as a geometry::Error instead of
// a report that ends the run.
#include "geometry/console.hpp"
#include "geometry/geometry.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double N11 = 2.2753965854644775;  // degree table, k = 1, m = 1
constexpr double N22 = 4.090468883514404;   // k = 2, m = 2

}  // namespace

TEST(CapbasOnTheComputation, GivesTheReportingRoutinesValuesAndTroubles)
{
    for (const double colatitude : {1e-300, 1e-5, 12.5, 40.0, 90.0}) {
        for (const auto& [m, n] : std::vector<std::pair<std::int32_t, double>>{{1, N11}, {2, N22}}) {
            double p = 0.0, dp = 0.0, mp = 0.0, rp = 0.0, rdp = 0.0, rmp = 0.0;
            int troubles = 0, reported_troubles = 0;
            geometry::CAPBAS(m, n, colatitude, p, dp, mp, troubles);
            geometry::CAPBAS(m, n, colatitude, rp, rdp, rmp, &reported_troubles);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(p), std::bit_cast<std::uint64_t>(rp)) << colatitude;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(dp), std::bit_cast<std::uint64_t>(rdp)) << colatitude;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(mp), std::bit_cast<std::uint64_t>(rmp)) << colatitude;
            EXPECT_EQ(troubles, reported_troubles) << colatitude;
        }
    }
    int troubles = 0;
    double p = 0.0, dp = 0.0, mp = 0.0;
    geometry::CAPBAS(2, N22, 1e-300, p, dp, mp, troubles);
    EXPECT_GT(troubles, 0);
}

TEST(CapbasOnTheComputation, ArgumentsOutOfRangeThrow)
{
    struct Case {
        const char* what;
        std::int32_t m;
        double n, colatitude;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"colatitude 0", 1, N11, 0.0, "colatitude outside"},
        {"colatitude below 0", 1, N11, -3.0, "colatitude outside"},
        {"colatitude above 90", 1, N11, 90.5, "colatitude outside"},
        {"colatitude not a number", 1, N11, std::nan(""), "colatitude outside"},
        {"negative order", -1, N11, 30.0, "out of range"},
        {"degree below 0", 0, -0.5, 30.0, "out of range"},
    };
    for (const Case& c : cases) {
        double p = 0.0, dp = 0.0, mp = 0.0;
        int troubles = 0;
        try {
            geometry::CAPBAS(c.m, c.n, c.colatitude, p, dp, mp, troubles);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const geometry::Error& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << c.what << ": " << message;
        }
    }
    // The library's failures are runtime errors.
    int troubles = 0;
    EXPECT_THROW(geometry::LEGPNM(1.0, 0, 0.0, troubles), std::runtime_error);
}
