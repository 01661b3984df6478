// The densities' scaled exponential against a long double exponential: at
// most one unit in the last place where the result is normal, one unit of
// the smallest subnormal below, exact zeros below DENSITY_EXP_ZERO.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "fieldwork/density_exp.hpp"

namespace {

// 2^DENSITY_EXP_SCALE e^x in long double (64-bit significand).
long double reference(double x)
{
    return std::ldexp(std::exp(static_cast<long double>(x)), arven::DENSITY_EXP_SCALE);
}

TEST(DensityExp, WithinOneUnitInTheLastPlaceOverTheDomain)
{
    std::vector<double> xs;
    std::mt19937_64 random(14);
    std::uniform_real_distribution<double> anywhere(arven::DENSITY_EXP_NORMAL, 0.0), near_zero(-2.0, 0.0);
    for (int i = 0; i < 400000; ++i) xs.push_back(anywhere(random));
    for (int i = 0; i < 100000; ++i) xs.push_back(near_zero(random));
    // Where the reduction switches from k to k + 1 (x near (k + 1/2) ln 2),
    // the ends of the domain and tiny arguments.
    for (int k = -1468; k <= 0; ++k) {
        const double edge = (k - 0.5) * 0.6931471805599453;
        for (double x = std::nextafter(edge, -1e9), n = 0; n < 4; x = std::nextafter(x, 0.0), ++n) {
            if (x >= arven::DENSITY_EXP_NORMAL && x <= 0.0) xs.push_back(x);
        }
    }
    for (double x : {0.0, -0.0, -1e-300, -5e-324, -1e-17, arven::DENSITY_EXP_NORMAL}) xs.push_back(x);
    double worst = 0.0, worst_x = 0.0;
    for (double x : xs) {
        const double got = arven::density_exp(x);
        ASSERT_TRUE(std::isnormal(got)) << x;
        const long double want = reference(x);
        int exponent = 0;
        std::frexp(static_cast<double>(want), &exponent);
        const double ulps = static_cast<double>(std::fabs(got - want) / std::ldexp(1.0L, exponent - 53));
        if (ulps > worst) {
            worst = ulps;
            worst_x = x;
        }
    }
    RecordProperty("worst_ulps", std::to_string(worst));
    EXPECT_LT(worst, 1.0) << "at x = " << worst_x;
    EXPECT_EQ(arven::density_exp(0.0), std::ldexp(1.0, arven::DENSITY_EXP_SCALE));
}

TEST(DensityExp, SubnormalZeroAndNotANumber)
{
    // Between the two thresholds the result falls to the subnormals, off by
    // less than one unit in its last place (at least the smallest subnormal).
    const double smallest = std::numeric_limits<double>::denorm_min();
    int subnormal = 0;
    for (double x = arven::DENSITY_EXP_ZERO; x < arven::DENSITY_EXP_NORMAL; x += 1.0 / 64.0) {
        const double got = arven::density_exp(x);
        int exponent = 0;
        std::frexp(got, &exponent);
        const double ulp = std::max(smallest, std::ldexp(1.0, exponent - 53));
        EXPECT_LT(std::fabs(got - reference(x)), ulp) << x;
        if (got < std::numeric_limits<double>::min()) ++subnormal;
    }
    EXPECT_GT(subnormal, 2000);
    // Below the zero threshold, down to minus infinity: exactly +0.
    for (double x : {std::nextafter(arven::DENSITY_EXP_ZERO, -1e9), -1100.0, -1e5, -1e300, -HUGE_VAL}) {
        EXPECT_EQ(arven::density_exp(x), 0.0) << x;
        EXPECT_FALSE(std::signbit(arven::density_exp(x))) << x;
        EXPECT_EQ(reference(x) < static_cast<long double>(smallest) / 2, true) << x;
    }
    EXPECT_TRUE(std::isnan(arven::density_exp(std::nan(""))));
}

}  // namespace
