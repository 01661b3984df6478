// Dating densities, their normalisation and highest-density intervals.
#include "fieldwork/dating.hpp"
#include "request/epoch_range.hpp"
#include "request/number_values.hpp"

#include "fieldwork/dating_wide.hpp"
#include "fieldwork/density_exp.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numeric>
#include <string_view>
#include <tuple>

namespace arven {
namespace {

constexpr double DEGREE = geometry::DEGREE;                     // radians per degree
constexpr double SIGMA_95 = model::SIGMA_PER_95;                // a 95 % error is 1.96 sigma
constexpr double ALPHA95_PER_SIGMA = model::ALPHA95_PER_SIGMA;  // a95 = 2.448 sigma_I

// Trapezoidal weights of the epochs: the integral of f is sum w_i f_i.
std::vector<double> trapezoid_weights(const std::vector<double>& t)
{
    std::vector<double> w(t.size(), 0.0);
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        const double half = 0.5 * (t[i + 1] - t[i]);
        w[i] += half;
        w[i + 1] += half;
    }
    return w;
}

// Turns log-densities (in place) into densities: exp of the values shifted
// by their maximum, so that they never all underflow, normalised to unit area.
void normalise_logs(std::vector<double>& p, const std::vector<double>& w)
{
    const double top = *std::max_element(p.begin(), p.end());
    double area = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        p[i] = std::exp(p[i] - top);
        area += w[i] * p[i];
    }
    const double scale = 1.0 / area;
    for (double& v : p) v *= scale;
}

std::vector<double> half_steps_of(const std::vector<double>& t)
{
    std::vector<double> h(t.size(), 0.0);
    for (std::size_t i = 0; i + 1 < t.size(); ++i) h[i] = 0.5 * (t[i + 1] - t[i]);
    return h;
}

}  // namespace

std::vector<Interval> hpd_intervals(const std::vector<double>& epochs, const std::vector<double>& density, double mass)
{
    const std::vector<double> w = trapezoid_weights(epochs);
    const std::vector<double> half = half_steps_of(epochs);
    const SummaryEpochs e{epochs.data(), w.data(), half.data(), epochs.size()};
    SummaryWorkspace work;
    double total = 0.0;
    for (std::size_t k = 0; k < epochs.size(); ++k) total += w[k] * density[k];
    std::vector<Interval> out;
    runs_at_level(e, density.data(), hpd_level(e, density.data(), mass, work), total, true, out);
    return out;
}

double chi_square_tail(double x, int dof)
{
    // A minimum of squared differences is never negative; rounding can leave
    // it a hair below zero, where the closed forms below would take a root of
    // a negative number.
    if (x <= 0.0) x = 0.0;
    switch (dof) {
        case 1:
            return std::erfc(std::sqrt(0.5 * x));
        case 2:
            return std::exp(-0.5 * x);
        case 3:
            return std::erfc(std::sqrt(0.5 * x)) + std::sqrt(2.0 * x / M_PI) * std::exp(-0.5 * x);
        default:
            throw Error("chi-square tails are for 1 to 3 degrees of freedom, got " + std::to_string(dof));
    }
}

void summarise_density(const std::vector<double>& epochs, double level, Density& density)
{
    const std::vector<double> w = trapezoid_weights(epochs);
    const std::vector<double> half = half_steps_of(epochs);
    const SummaryEpochs e{epochs.data(), w.data(), half.data(), epochs.size()};
    SummaryWorkspace work;
    summarise_density_values(e, density.value.data(), level, work, density);
}

int epoch_decimals(double from, double step)
{
    int decimals = 0;
    for (double x : {from, step}) {
        int d = 0;
        double scaled = std::fabs(x);
        while (d < 6 && std::fabs(scaled - std::round(scaled)) > 1e-6 * std::max(1.0, scaled)) {
            scaled *= 10.0;
            ++d;
        }
        decimals = std::max(decimals, d);
    }
    return decimals;
}

DatingEpochs dating_epochs(const std::vector<double>& epochs)
{
    if (epochs.size() < 2) throw Error("dating needs at least two epochs");
    check_ascending_epochs(epochs);
    DatingEpochs d;
    d.epochs = epochs;
    d.weights = trapezoid_weights(epochs);
    d.half_steps = half_steps_of(epochs);
    d.unit_weights = std::all_of(d.weights.begin() + 1, d.weights.end() - 1, [](double w) { return w == 1.0; });
    if (!(d.weights.front() > 0.0)) throw Error("dating needs at least two distinct epochs");
    d.decimals = epoch_decimals(epochs[0], epochs[1] - epochs[0]);
    return d;
}

DatingSummary summary_of(const DatingResult& result)
{
    return DatingSummary{result.level, result.epoch_decimals, result.dec, result.inc, result.combined};
}

DatingResult date_measurement(const std::vector<Direction>& curve, const Measurement& m, double level)
{
    if (curve.size() < 2) throw Error("dating needs at least two epochs");
    check_level(level);
    std::vector<double> epochs(curve.size());
    SiteCurve columns;
    for (auto* v : {&columns.dec, &columns.inc, &columns.var_dec, &columns.var_inc}) v->resize(curve.size());
    const double per_sigma2 = 1.0 / (SIGMA_95 * SIGMA_95);
    for (std::size_t k = 0; k < curve.size(); ++k) {
        epochs[k] = curve[k].epoch;
        columns.dec[k] = curve[k].dec;
        columns.inc[k] = curve[k].inc;
        columns.var_dec[k] = curve[k].edec * curve[k].edec * per_sigma2;
        columns.var_inc[k] = curve[k].einc * curve[k].einc * per_sigma2;
    }
    DatingWorkspace work;
    DatingResult r;
    date_curve(dating_epochs(epochs), columns, m, level, work, r);
    return r;
}

DatingResult date_at_site(const Site& site, const PlacedEpochs& table, const Measurement& m, double level)
{
    check_level(level);
    const DatingEpochs epochs = dating_epochs(table.epochs);
    CurveWorkspace curve_work;
    SiteCurve curve;
    curve_columns(site, table, curve_work, curve, CurveForm::dating);
    DatingWorkspace work;
    DatingResult r;
    date_curve(epochs, curve, m, level, work, r);
    return r;
}

namespace {

// The unnormalised densities of epochs from..n-1 one at a time (the
// four-wide loop's twin, see dating_wide.hpp).
void density_epochs(const wide::DensityInput& in, std::size_t from, std::size_t n, wide::DensityOutput& out)
{
    for (std::size_t k = from; k < n; ++k) {
        const double dd = wrapped_declination(in.dec_measured - in.dec[k]);
        const double di = in.inc_measured - in.inc[k];
        const double vd = in.var_d + in.model_var_d[k];
        const double vi = in.var_i + in.model_var_i[k];
        const double sd = std::sqrt(vd);
        const double si = std::sqrt(vi);
        const double inv = 1.0 / (sd * si);
        const double rd = si * inv;  // 1 / sqrt(vd)
        const double ri = sd * inv;  // 1 / sqrt(vi)
        const double td = dd * rd;
        const double ti = di * ri;
        const double cd = td * td;
        const double ci = ti * ti;
        out.min_d = cd < out.min_d ? cd : out.min_d;
        out.min_i = ci < out.min_i ? ci : out.min_i;
        const double cc = cd + ci;
        out.min_c = cc < out.min_c ? cc : out.min_c;
        const double pd = density_exp(-0.5 * cd + in.shift_d) * rd;
        const double pi = density_exp(-0.5 * ci + in.shift_i) * ri;
        const double pc = pd * pi;
        out.p_d[k] = pd;
        out.p_i[k] = pi;
        out.p_c[k] = pc;
        const std::size_t j = k % 4;
        out.area_d[j] = std::fma(in.w[k], pd, out.area_d[j]);
        out.area_i[j] = std::fma(in.w[k], pi, out.area_i[j]);
        out.area_c[j] = std::fma(in.w[k], pc, out.area_c[j]);
    }
}

// The last epochs from `from` (a multiple of four, fewer than four left)
// through the four-wide loop as one group padded with copies of the last
// epoch at weight zero: a copy adds exactly nothing to its area while its
// densities are finite, and repeats chi-squares the group already holds, so
// the areas, minima and densities are the one-at-a-time loop's.  Returns
// false, leaving `out` as it was, where the loop declines the group or a
// copy's zero weight would not add nothing (areas not all finite).
bool padded_last_group(const wide::DensityInput& in, std::size_t from, std::size_t n, wide::DensityOutput& out)
{
    constexpr std::size_t GROUP = 4;
    double dec[GROUP], inc[GROUP], var_d[GROUP], var_i[GROUP], w[GROUP], p_d[GROUP], p_i[GROUP], p_c[GROUP];
    for (std::size_t j = 0; j < GROUP; ++j) {
        const std::size_t k = std::min(from + j, n - 1);
        dec[j] = in.dec[k];
        inc[j] = in.inc[k];
        var_d[j] = in.model_var_d[k];
        var_i[j] = in.model_var_i[k];
        w[j] = from + j < n ? in.w[k] : 0.0;
    }
    wide::DensityInput group = in;
    group.dec = dec;
    group.inc = inc;
    group.model_var_d = var_d;
    group.model_var_i = var_i;
    group.w = w;
    wide::DensityOutput padded = out;
    padded.p_d = p_d;
    padded.p_i = p_i;
    padded.p_c = p_c;
    if (wide::densities(GROUP, group, padded) != GROUP) return false;
    for (const double* sum : {padded.area_d, padded.area_i, padded.area_c}) {
        if (!std::all_of(sum, sum + GROUP, [](double s) { return std::isfinite(s); })) return false;
    }
    for (std::size_t k = from; k < n; ++k) {
        out.p_d[k] = p_d[k - from];
        out.p_i[k] = p_i[k - from];
        out.p_c[k] = p_c[k - from];
    }
    // The areas and minima the group left, with the caller's densities.
    padded.p_d = out.p_d;
    padded.p_i = out.p_i;
    padded.p_c = out.p_c;
    out = padded;
    return true;
}

// The unnormalised densities of every epoch, four (or eight) at a time
// where allowed.
void density_pass(std::size_t n, bool wide_loops, bool eight_wide, const wide::DensityInput& in,
                  wide::DensityOutput& out)
{
    for (double* sum : {out.area_d, out.area_i, out.area_c}) std::fill(sum, sum + 4, 0.0);
    out.min_d = out.min_i = out.min_c = INFINITY;
    const std::size_t done = wide_loops ? wide::densities(n, in, out, eight_wide) : 0;
    if (done > 0 && done < n && padded_last_group(in, done, n, out)) return;
    density_epochs(in, done, n, out);
}

// Whether every declination of a curve lies in [-180, 180] degrees (a NaN
// does not), as the four-wide density loop needs.
bool within_half_turn(const SiteCurve& curve)
{
    return curve.dec_within_half_turn ||
           std::all_of(curve.dec.begin(), curve.dec.end(), [](double d) { return std::fabs(d) <= 180.0; });
}

// The partial sums joined, the same way whichever loop formed them.
double joined(const double (&sum)[4])
{
    return (sum[0] + sum[1]) + (sum[2] + sum[3]);
}

// An unnormalised density's area that scales it to unit area without loss:
// at least 1 (each value then at least its normalised value, so none has
// lost precision that the normalised one would keep) and far from overflow.
bool precise_area(double area)
{
    return area >= 1.0 && area <= 0x1p1000;
}

// The combined density from the summed logarithms of the likelihoods,
// normalised to unit area, for when the product of the component densities
// has lost its precision (no epoch near both) or overflowed.
void combined_from_logs(const wide::DensityInput& in, const std::vector<double>& w, std::vector<double>& combined)
{
    for (std::size_t k = 0; k < combined.size(); ++k) {
        const double dd = wrapped_declination(in.dec_measured - in.dec[k]);
        const double di = in.inc_measured - in.inc[k];
        const double v_d = in.var_d + in.model_var_d[k];
        const double v_i = in.var_i + in.model_var_i[k];
        combined[k] = -0.5 * (dd * dd / v_d + std::log(v_d)) - 0.5 * (di * di / v_i + std::log(v_i));
    }
    normalise_logs(combined, w);
}

}  // namespace

void date_curve(const DatingEpochs& epochs, const SiteCurve& curve, const Measurement& m, double level,
                DatingWorkspace& work, DatingResult& r)
{
    check_level(level);
    const std::size_t n = epochs.epochs.size();
    const std::vector<double>& w = epochs.weights;
    r.level = level;
    // A result reused over the same epochs keeps them.
    if (r.epochs.size() != n || r.epochs.front() != epochs.epochs.front() || r.epochs.back() != epochs.epochs.back()) {
        r.epochs = epochs.epochs;
    }
    r.epoch_decimals = epochs.decimals;
    // The four-wide loop for a curve whose declinations it can wrap; a
    // curve from site_curve() needs no look at them.
    const bool wide_loops = work.summary.wide_loops && wide::dating_loops_available() && within_half_turn(curve);

    std::vector<double>& p_d = r.dec.value;
    std::vector<double>& p_i = r.inc.value;
    std::vector<double>& p_c = r.combined.value;
    p_d.resize(n);
    p_i.resize(n);
    p_c.resize(n);
    const double sigma_i = m.a95 / ALPHA95_PER_SIGMA;
    const double sigma_d = sigma_i / std::cos(m.inc * DEGREE);
    // The densities without shifting the exponents by their largest first;
    // a measurement far from every epoch (a component's area below 1) is
    // evaluated again with each component's exponents shifted so that the
    // largest is 0.
    wide::DensityInput in{curve.dec.data(),
                          curve.inc.data(),
                          curve.var_dec.data(),
                          curve.var_inc.data(),
                          w.data(),
                          m.dec,
                          m.inc,
                          sigma_d * sigma_d,
                          sigma_i * sigma_i,
                          0.0,
                          0.0};
    wide::DensityOutput out;
    out.p_d = p_d.data();
    out.p_i = p_i.data();
    out.p_c = p_c.data();
    density_pass(n, wide_loops, work.eight_wide_loops, in, out);
    if (!precise_area(joined(out.area_d)) || !precise_area(joined(out.area_i))) {
        // A minimum that is not finite (variances that underflowed) is left
        // unshifted rather than turned into NaN.
        in.shift_d = std::isfinite(out.min_d) ? 0.5 * out.min_d : 0.0;
        in.shift_i = std::isfinite(out.min_i) ? 0.5 * out.min_i : 0.0;
        density_pass(n, wide_loops, work.eight_wide_loops, in, out);
    }
    const double area_c = joined(out.area_c);
    const bool product = precise_area(area_c);
    if (!product) combined_from_logs(in, w, p_c);
    // The densities scaled to unit area on the summaries' pass over them.
    const SummaryEpochs e{r.epochs.data(), w.data(), epochs.half_steps.data(), n, epochs.unit_weights};
    const auto finish = [&](Density& density, double scale, double min_chi2, int dof) {
        summarise_scaled_density(e, density.value.data(), scale, level, work.summary, density);
        density.min_chi2 = min_chi2;
        density.p_value = chi_square_tail(min_chi2, dof);
    };
    finish(r.dec, 1.0 / joined(out.area_d), out.min_d, 1);
    finish(r.inc, 1.0 / joined(out.area_i), out.min_i, 1);
    finish(r.combined, product ? 1.0 / area_c : 1.0, out.min_c, 2);
}

}  // namespace arven
