// ln Gamma and the semi-normalisation factor S(n, m), against exact values
// (reference.py for S).

#include "geometry/geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

TEST(Loggam, MatchesGammaAtKnownPoints)
{
    // The Lanczos approximation is good to about 2e-10.
    struct Case {
        double x, ln_gamma, tolerance;
    };
    const Case cases[] = {
        {0.5, 0.5 * std::log(std::numbers::pi), 1e-10},
        {1.0, 0.0, 1e-12},
        {2.0, 0.0, 1e-10},
        {5.0, std::log(24.0), 1e-10},
        {3.2753965854644775, std::lgamma(3.2753965854644775), 1e-10},
        {7.090468883514404, std::lgamma(7.090468883514404), 1e-10},
    };
    for (const Case& c : cases) EXPECT_NEAR(geometry::LOGGAM(c.x), c.ln_gamma, c.tolerance) << "x " << c.x;
}

TEST(Capnrm, MatchesTheGammaRatio)
{
    struct Case {
        double n;
        std::int32_t m;
        double log_s, s;
    };
    // From reference.py.
    const Case cases[] = {
        {2.2753965854644775, 1, -0.65772306824283280306, 0.51802951051312393104},
        {4.090468883514404, 2, -2.6389651310095010849, 0.071435157346869972009},
        {5.012004852294922, 1, -1.3562235518004433316, 0.25763187558029430374},
        {1.5, 1, -0.31430432971118706887, 0.73029674334022148461},
    };
    for (const Case& c : cases) {
        double log_s = 0.0, s = 0.0;
        // CAPNRM returns both results through its reference arguments, and they start at zero, so
        // a call that left either one unwritten would fail the checks below.
        geometry::CAPNRM(c.n, c.m, log_s, s);
        EXPECT_NEAR(log_s, c.log_s, 5e-10) << "n " << c.n << ", m " << c.m;
        // The tolerance on s is relative; for the second case it is 5e-10 times 0.0714, about
        // 3.6e-11.
        EXPECT_NEAR(s, c.s, 5e-10 * c.s) << "n " << c.n << ", m " << c.m;
        // Exact equality, not closeness: s must be precisely the exponential of the log_s that the
        // same call returned.
        EXPECT_EQ(s, std::exp(log_s));
    }
}

}  // namespace
