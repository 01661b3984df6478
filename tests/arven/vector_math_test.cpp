// Arctangents over arrays: close to the standard library's values,
// and each value the same whatever the array's length and its place in it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fieldwork/vector_math.hpp"

namespace {

TEST(VectorMath, AgreeWithTheStandardFunctionsAtEveryPlace)
{
    // Every quadrant, the axes, signed zeros, and values the curves meet.
    const std::vector<double> y{0.0, -0.0, 1.0, -1.0, 3e4, -2.2e4, 1e-300, 5.0, -7.5, 0.0, 1e300};
    const std::vector<double> x{1.0, 1.0, 0.0, -0.0, -1.9e4, 2.6e4, -1.0, -5.0, -7.5, -2.0, 1e-300};
    for (std::size_t n = 0; n <= y.size(); ++n) {
        SCOPED_TRACE(n);
        std::vector<double> a(n), t(n);
        arven::atan2_all(y.data(), x.data(), a.data(), n);
        arven::atan_all(y.data(), t.data(), n);
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_NEAR(a[i], std::atan2(y[i], x[i]), 4e-16 * std::fabs(std::atan2(y[i], x[i]))) << i;
            EXPECT_EQ(std::signbit(a[i]), std::signbit(std::atan2(y[i], x[i]))) << i;
            EXPECT_NEAR(t[i], std::atan(y[i]), 4e-16 * std::fabs(std::atan(y[i]))) << i;
            // The same value when it is computed alone.
            double alone = 0.0;
            arven::atan2_all(&y[i], &x[i], &alone, 1);
            EXPECT_EQ(alone, a[i]) << i;
            arven::atan_all(&y[i], &alone, 1);
            EXPECT_EQ(alone, t[i]) << i;
        }
    }
}

}  // namespace
