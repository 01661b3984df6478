// Pairs of first-kind values in ordinary doubles: bit for bit the entry's
// values wherever they are given, and nothing where the entry would need the
// extended range or handles the degree otherwise.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "legendre/legendre.hpp"

namespace {

constexpr double DEGREE = 0.017453292519943295;

// The entry's value of degree nu and order m at theta as a pair.
legendre::ExtendedValue entry(double nu, std::int32_t m, double theta)
{
    return legendre::legendre_p_extended(nu, m, theta);
}

bool same_bits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The cap basis degrees and orders, and a spread of others; colatitudes from
// a hair above the pole to the equator, the cap's 0 to 40 degrees densely.
TEST(FirstKindPair, GivesTheEntrysValuesBitForBit)
{
    struct Request {
        double nu;
        std::int32_t m;
    };
    std::vector<Request> requests = {{2.9322760105133057, 0}, {2.2753965854644775, 1}, {5.012004852294922, 0},
                                     {5.012004852294922, 1},  {4.090468883514404, 2},  {2.9322760105133057, 1}};
    for (double nu : {0.3, 1.5, 3.75, 7.01, 12.2753965854644775}) {
        for (std::int32_t m : {0, 1, 2, 3}) requests.push_back({nu, m});
    }
    std::vector<double> thetas;
    for (int step = 1; step <= 4000; ++step) thetas.push_back(step * 0.01 * DEGREE);
    for (double t = 1e-6; t < 1.5; t *= 1.9) thetas.push_back(t);
    thetas.push_back(2.0 * std::atan(1.0));

    int mismatches = 0;
    int given = 0;
    int cap_refusals = 0;
    for (const Request& r : requests) {
        const legendre::FirstKindPair pair(r.nu, r.m);
        for (double theta : thetas) {
            double below = 0.0, value = 0.0;
            if (!pair.evaluate(legendre::colatitude_terms(theta), below, value)) {
                if (theta <= 40.0 * DEGREE && r.nu > 2.0 && r.m <= 2) ++cap_refusals;
                continue;
            }
            ++given;
            const legendre::ExtendedValue want_below = entry(r.nu - 1.0, r.m, theta);
            const legendre::ExtendedValue want = entry(r.nu, r.m, theta);
            const bool same = want_below.exponent == 0 && want.exponent == 0 && same_bits(below, want_below.value) &&
                              same_bits(value, want.value);
            if (!same && ++mismatches <= 10) {
                ADD_FAILURE() << "nu " << r.nu << " m " << r.m << " theta " << theta << ": " << below << ", " << value
                              << " against " << want_below.value << ", " << want.value;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(given, 80000);
    // Over the cap the basis functions never need the extended range.
    EXPECT_EQ(cap_refusals, 0);
}

TEST(FirstKindPair, GivesNothingWhereTheEntryWouldWorkOtherwise)
{
    const double theta = 20.0 * DEGREE;
    const legendre::ColatitudeTerms at = legendre::colatitude_terms(theta);
    struct Case {
        double nu;
        std::int32_t m;
        double theta;
    };
    const Case cases[] = {
        {3.0, 0, theta},              // whole degree: the series ends on exact zeros
        {-0.2, 0, theta},             // degree - 1 below -1: outside the entry's range
        {250.3, 200, 1e-4},           // values far below the double range
        {4.090468883514404, 2, 0.0},  // no colatitude
        {4.090468883514404, 2, 2.0},  // beyond the equator
    };
    for (const Case& c : cases) {
        const legendre::FirstKindPair pair(c.nu, c.m);
        double below = -7.0, value = -7.0;
        const bool given = pair.evaluate(c.theta == theta ? at : legendre::colatitude_terms(c.theta), below, value);
        EXPECT_FALSE(given) << c.nu << " " << c.m << " " << c.theta;
        EXPECT_EQ(below, -7.0);
        EXPECT_EQ(value, -7.0);
    }
}

}  // namespace
