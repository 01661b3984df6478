// The computation on its own: this test links the Legendre computation and
// nothing else (no record layer, no message handler), so every failure must
// come back as a status with the results, and the process must go on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "legendre/extended_arithmetic.hpp"
#include "legendre/functions.hpp"

using legendre::Status;

namespace {

const double halfpi = 2.0 * std::atan(1.0);
const double theta = std::numbers::pi / 3;
const double inf = std::numeric_limits<double>::infinity();

struct Request {
    double dnu1;
    std::int32_t nudiff, mu1, mu2;
    double theta;
    std::int32_t id;
    std::size_t room;
};

}  // namespace

// Each failing request gives its status, in the checking order, with the
// results zeroed as far as the room reaches and nothing beyond it touched.
TEST(LegendreStatus, FailuresComeBackWithZeroedResults)
{
    struct Case {
        const char* what;
        Request r;
        Status status;
    };
    const std::vector<Case> cases = {
        {"NUDIFF < 0", {1.0, -1, 0, 0, theta, 3, 1}, Status::invalid_request},
        {"DNU1 not a number", {std::nan(""), 0, 0, 0, theta, 3, 1}, Status::invalid_request},
        {"last degree above 1e6", {999999.5, 1, 0, 0, theta, 1, 2}, Status::invalid_request},
        {"MU1 < 0", {1.0, 0, -1, 0, theta, 3, 2}, Status::invalid_request},
        {"THETA = 0", {1.0, 0, 0, 0, 0.0, 3, 1}, Status::colatitude_out_of_range},
        {"THETA above HALFPI", {1.0, 0, 0, 0, std::nextafter(halfpi, inf), 3, 1}, Status::colatitude_out_of_range},
        {"ID = 5", {1.0, 0, 0, 0, theta, 5, 1}, Status::invalid_request},
        {"fewer entries than results", {1.0, 2, 0, 0, theta, 3, 2}, Status::invalid_request},
        {"degree before colatitude", {-2.0, 0, 0, 0, 0.0, 9, 1}, Status::invalid_request},
        {"colatitude before family", {1.0, 0, 0, 0, 0.0, 9, 1}, Status::colatitude_out_of_range},
        // Computed, then failed: the second kind overflows near the pole.
        {"second kind at 1e-206", {0.0, 0, 0, 3, 1e-206, 2, 4}, Status::exponent_overflow},
        {"second kind at 1e-310", {0.5, 0, 1, 1, 1e-310, 2, 1}, Status::exponent_overflow},
    };
    for (const Case& c : cases) {
        std::vector<double> res(c.r.room + 1, -99.0);
        std::vector<std::int32_t> ires(c.r.room + 1, -99);
        const Status status =
            legendre::associated_functions(c.r.dnu1, c.r.nudiff, c.r.mu1, c.r.mu2, c.r.theta, c.r.id,
                                           std::span(res).first(c.r.room), std::span(ires).first(c.r.room));
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_FALSE(legendre::describe(status).empty()) << c.what;
        const std::int64_t nres = std::int64_t{c.r.mu2} - c.r.mu1 + c.r.nudiff + 1;
        for (std::size_t i = 0; i <= c.r.room; ++i) {
            const bool zeroed = i < c.r.room && static_cast<std::int64_t>(i) < nres;
            EXPECT_EQ(res[i], zeroed ? 0.0 : -99.0) << c.what << " entry " << i;
            EXPECT_EQ(ires[i], zeroed ? 0 : -99) << c.what << " entry " << i;
        }
    }
}

// A valid request after failed ones: the values, and an extended pair where
// the value lies beyond the double range.
TEST(LegendreStatus, ValidRequestsGiveTheirValues)
{
    std::vector<double> res(3);
    std::vector<std::int32_t> ires(3);
    ASSERT_EQ(legendre::associated_functions(0.0, 2, 0, 0, theta, 3, res, ires), Status::ok);
    EXPECT_NEAR(res[0], 1.0, 1e-15);
    EXPECT_NEAR(res[1], 0.5, 1e-15);
    EXPECT_NEAR(res[2], (3 * 0.25 - 1) / 2, 1e-15);
    EXPECT_EQ(ires, (std::vector<std::int32_t>{0, 0, 0}));

    // P^(200) of degree 0.5 at 90 degrees is far beyond the double range.
    ASSERT_EQ(legendre::associated_functions(0.5, 0, 200, 200, halfpi, 3, res, ires), Status::ok);
    EXPECT_NE(ires[0], 0);
}

// The extended-range operations report an exponent leaving its range, and a
// value that is not finite, as a status.
TEST(LegendreStatus, ArithmeticFailuresAreStatuses)
{
    ASSERT_EQ(legendre::set_up_extended_range(0, 0, 0.0, 0), Status::ok);
    const std::int32_t KMAX = legendre::XDPARAMS().KMAX;
    double x = std::ldexp(1.0, 600);
    std::int32_t ix = KMAX;
    EXPECT_EQ(legendre::adjust(x, ix), Status::exponent_overflow);
    x = 1.0;
    ix = 0;
    EXPECT_EQ(legendre::adjust(x, ix), Status::ok);
    double z = 0.0;
    std::int32_t iz = 0;
    EXPECT_EQ(legendre::add(inf, 0, 1.0, 0, z, iz), Status::exponent_overflow);
    EXPECT_EQ(legendre::add(1.0, 0, 2.0, 0, z, iz), Status::ok);
    EXPECT_EQ(z, 3.0);
    double nan = std::nan("");
    EXPECT_EQ(legendre::fold(nan, ix), Status::exponent_overflow);
}
