// A dating's summaries as the Python package hands them over: each density's
// highest-density intervals with their masses, mode, median, minimum
// chi-square and p-value.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "fieldwork/dating.hpp"

namespace arven_python {

// The intervals as (start, end, mass, cut_at_start, cut_at_end) tuples:
// signed astronomical years, the fraction of the density's area.
inline pybind11::list intervals_list(const std::vector<arven::Interval>& intervals)
{
    pybind11::list out;
    for (const arven::Interval& iv : intervals) {
        out.append(pybind11::make_tuple(iv.from, iv.to, iv.mass, iv.cut_at_start, iv.cut_at_end));
    }
    return out;
}

// The summaries of one density (anything with hpd, mode, median, min_chi2
// and p_value) into `out` under `suffix` ("" for the combined density,
// "_dec", "_inc", "_f").
template <class Density>
void put_summary(pybind11::dict& out, const std::string& suffix, const Density& d)
{
    out[("hpd" + suffix).c_str()] = intervals_list(d.hpd);
    out[("mode" + suffix).c_str()] = d.mode;
    out[("median" + suffix).c_str()] = d.median;
    out[("min_chi2" + suffix).c_str()] = d.min_chi2;
    out[("p_value" + suffix).c_str()] = d.p_value;
}

}  // namespace arven_python
