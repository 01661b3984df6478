// Dating densities with intensity: per-component log-densities, their
// normalisation and highest-density intervals.
#include "fieldwork/intensity_dating.hpp"

#include <algorithm>
#include <cmath>

#include "request/number_values.hpp"

namespace arven {
namespace {

constexpr double DEGREE = geometry::DEGREE;                     // radians per degree
constexpr double ALPHA95_PER_SIGMA = model::ALPHA95_PER_SIGMA;  // a95 = 2.448 sigma_I

// The density of the squared normalised differences `chi2` over the epochs:
// exp(-chi2 / 2) shifted by its maximum (so that it never underflows
// everywhere), scaled to unit area with the trapezoidal weights `w`, and its
// summaries.
FieldDensity density_of(const std::vector<double>& chi2, int dof, const std::vector<double>& epochs,
                        const std::vector<double>& w, double level)
{
    FieldDensity d;
    const auto best = std::min_element(chi2.begin(), chi2.end());
    // The checked measurements keep every chi-square finite against a model
    // of Earth's field; a model file of absurd intensities could still push
    // all of them beyond double precision, where no density can be formed.
    if (!std::isfinite(*best))
        throw Error(
            "the measurement differs from the model by more than double precision can weigh at every epoch "
            "(a chi-square beyond 1e308); the model's values are out of range");
    d.min_chi2 = *best;
    d.p_value = chi_square_tail(d.min_chi2, dof);
    d.mode = epochs[static_cast<std::size_t>(best - chi2.begin())];
    d.value.resize(chi2.size());
    double area = 0.0;
    for (std::size_t k = 0; k < chi2.size(); ++k) {
        d.value[k] = std::exp(-0.5 * (chi2[k] - d.min_chi2));
        area += w[k] * d.value[k];
    }
    for (double& v : d.value) v /= area;
    double below = 0.0;
    d.median = epochs.back();
    for (std::size_t k = 0; k < chi2.size(); ++k) {
        below += w[k] * d.value[k];
        if (below >= 0.5) {
            d.median = epochs[k];
            break;
        }
    }
    d.hpd = hpd_intervals(epochs, d.value, level);
    return d;
}

}  // namespace

IntensityDatingResult date_with_intensity(const std::vector<FieldPoint>& curve,
                                          const std::optional<Measurement>& direction,
                                          const std::optional<IntensityMeasurement>& intensity, const ModelSigma& sigma,
                                          double level)
{
    if (!direction && !intensity)
        throw Error("dating needs a direction (--dec, --inc, --a95) or an intensity (--f, --f-error)");
    check_level(level);
    if (curve.size() < 2) throw Error("dating needs at least two epochs");
    const std::size_t n = curve.size();
    IntensityDatingResult r;
    r.level = level;
    r.epochs.resize(n);
    for (std::size_t k = 0; k < n; ++k) r.epochs[k] = curve[k].epoch;
    if (!(r.epochs.back() > r.epochs.front())) throw Error("dating needs at least two distinct epochs");
    std::vector<double> w(n, 0.0);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const double half = 0.5 * (r.epochs[k + 1] - r.epochs[k]);
        w[k] += half;
        w[k + 1] += half;
    }

    // The model's sigma is the same at every epoch, so the likelihood's
    // normalising factor 1 / sqrt(variance) is a constant and drops out.
    std::vector<double> total(n, 0.0);
    int components = 0;
    // Each sigma is the hypotenuse of the measurement's and the model's, so
    // that no square of a sigma underflows or overflows on the way.
    const auto add = [&](const auto& difference, double sigma_total) {
        std::vector<double> chi2(n);
        for (std::size_t k = 0; k < n; ++k) {
            const double z = difference(curve[k]) / sigma_total;
            chi2[k] = z * z;
            total[k] += chi2[k];
        }
        ++components;
        return density_of(chi2, 1, r.epochs, w, level);
    };
    if (direction) {
        const double sigma_i = direction->a95 / ALPHA95_PER_SIGMA;
        const double sigma_d = sigma_i / std::cos(direction->inc * DEGREE);
        r.dec = add([&](const FieldPoint& p) { return wrapped_declination(direction->dec - p.dec); },
                    std::hypot(sigma_d, sigma.dec));
        r.inc = add([&](const FieldPoint& p) { return direction->inc - p.inc; }, std::hypot(sigma_i, sigma.inc));
    }
    if (intensity) {
        r.f = add([&](const FieldPoint& p) { return intensity->f - p.f; }, std::hypot(intensity->f_error, sigma.f));
    }
    r.combined = density_of(total, components, r.epochs, w, level);
    return r;
}

}  // namespace arven
