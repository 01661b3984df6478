// A dating's summaries as the Python package hands them over: each density's
// highest-density intervals with their masses, mode, median, minimum
// chi-square and p-value.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fieldwork/dating.hpp"
#include "fieldwork/intensity_dating.hpp"

namespace arven_python {

// The values as a new NumPy array of their own.
inline pybind11::array_t<double> to_array(const std::vector<double>& v)
{
    return pybind11::array_t<double>(static_cast<pybind11::ssize_t>(v.size()), v.data());
}

// The intervals as (start, end) pairs of signed astronomical years.
inline std::vector<std::pair<double, double>> pairs_of(const std::vector<arven::Interval>& intervals)
{
    std::vector<std::pair<double, double>> out;
    for (const arven::Interval& iv : intervals) out.emplace_back(iv.from, iv.to);
    return out;
}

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

// A dating with an intensity (a global model's, or against reference curves)
// as the package hands it over: the epochs, each density present (None for
// a component not dated) and the combined one, their intervals and
// summaries, the level, and the text `summary`.
inline pybind11::dict intensity_dating_dict(const arven::IntensityDatingResult& result, const std::string& summary)
{
    const auto density = [](const std::optional<arven::FieldDensity>& d) {
        return d ? pybind11::object(to_array(d->value)) : pybind11::none();
    };
    const auto intervals = [](const std::optional<arven::FieldDensity>& d) {
        return d ? pairs_of(d->hpd) : std::vector<std::pair<double, double>>{};
    };
    pybind11::dict out;
    out["epochs"] = to_array(result.epochs);
    out["p_dec"] = density(result.dec);
    out["p_inc"] = density(result.inc);
    out["p_f"] = density(result.f);
    out["p"] = to_array(result.combined.value);
    out["intervals"] = pairs_of(result.combined.hpd);
    out["intervals_dec"] = intervals(result.dec);
    out["intervals_inc"] = intervals(result.inc);
    out["intervals_f"] = intervals(result.f);
    out["level"] = result.level;
    put_summary(out, "", result.combined);
    if (result.dec) put_summary(out, "_dec", *result.dec);
    if (result.inc) put_summary(out, "_inc", *result.inc);
    if (result.f) put_summary(out, "_f", *result.f);
    out["summary"] = summary;
    return out;
}

}  // namespace arven_python
