#include "global/bspline.hpp"

#include <algorithm>

namespace global {

std::size_t bspline_basis(const std::vector<double>& knots, int order, double t, double* values, double* scratch)
{
    const auto k = static_cast<std::size_t>(order);
    const std::size_t n = knots.size() - k;
    // The knot interval [knots[i], knots[i+1]) holding t, with the span's
    // right end closed so that the last epoch is inside.
    std::size_t i =
        static_cast<std::size_t>(
            std::upper_bound(knots.begin(), knots.begin() + static_cast<std::ptrdiff_t>(n) + 1, t) - knots.begin()) -
        1;
    if (i >= n) {
        i = n - 1;
        while (knots[i] == knots[i + 1]) --i;
    }
    // Cox-de Boor recurrence on the splines of rising order that are non-zero
    // on the interval; every divisor spans the interval and so is positive.
    double* left = scratch;
    double* right = scratch + k;
    values[0] = 1.0;
    for (std::size_t j = 1; j < k; ++j) {
        left[j] = t - knots[i + 1 - j];
        right[j] = knots[i + j] - t;
        double saved = 0.0;
        for (std::size_t r = 0; r < j; ++r) {
            const double term = values[r] / (right[r + 1] + left[j - r]);
            values[r] = saved + right[r + 1] * term;
            saved = left[j - r] * term;
        }
        values[j] = saved;
    }
    return i + 1 - k;
}

}  // namespace global
