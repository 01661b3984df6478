// B-spline basis in one variable, by de Boor's recurrence.
#pragma once

#include <cstddef>
#include <vector>

namespace global {

// The `order` B-splines of order `order` (degree order - 1) that do not vanish
// at `t`, on the non-decreasing `knots`.  With n = knots.size() - order
// splines, `t` must lie in [knots[order - 1], knots[n]] and that interval must
// have positive length; the right end belongs to the last interval.  Writes
// the values of splines first, first + 1, ..., first + order - 1 into
// `values` (order entries) and returns first.  `scratch` holds 2 * order
// entries.
std::size_t bspline_basis(const std::vector<double>& knots, int order, double t, double* values, double* scratch);

}  // namespace global
