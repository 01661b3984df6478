// Dating densities with intensity: per-component log-densities, their
// normalisation and highest-density intervals.
#include "fieldwork/intensity_dating.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "request/number_values.hpp"

namespace arven {
namespace {

constexpr double DEGREE = geometry::DEGREE;                     // radians per degree
constexpr double ALPHA95_PER_SIGMA = model::ALPHA95_PER_SIGMA;  // a95 = 2.448 sigma_I

// The density of the squared normalised differences `chi2` over the epochs,
// with `log_variance` the sum of the logarithms of the variances at each
// epoch (empty when they are the same at every epoch, where the factor drops
// out): exp(-(chi2 + log_variance) / 2) shifted by its maximum (so that it
// never underflows everywhere), scaled to unit area with the trapezoidal
// weights `w`, and its summaries.
FieldDensity density_of(const std::vector<double>& chi2, const std::vector<double>& log_variance, int dof,
                        const std::vector<double>& epochs, const std::vector<double>& w, double level)
{
    FieldDensity d;
    std::vector<double> exponent = chi2;
    if (!log_variance.empty()) {
        for (std::size_t k = 0; k < exponent.size(); ++k) exponent[k] += log_variance[k];
    }
    const auto best = std::min_element(exponent.begin(), exponent.end());
    const double lowest = *best;
    // The checked measurements keep every chi-square finite against a model
    // of Earth's field; a model file of absurd intensities could still push
    // all of them beyond double precision, where no density can be formed.
    if (!std::isfinite(lowest))
        throw Error(
            "the measurement differs from the model by more than double precision can weigh at every epoch "
            "(a chi-square beyond 1e308); the model's values are out of range");
    d.min_chi2 = *std::min_element(chi2.begin(), chi2.end());
    d.p_value = chi_square_tail(d.min_chi2, dof);
    d.mode = epochs[static_cast<std::size_t>(best - exponent.begin())];
    d.value.resize(chi2.size());
    double area = 0.0;
    for (std::size_t k = 0; k < chi2.size(); ++k) {
        d.value[k] = std::exp(-0.5 * (exponent[k] - lowest));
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

// The squared Mahalanobis distance d^T S^-1 d and log det S of the m x m
// (m <= 3) covariance S, by Cholesky's factorisation; S is the sum of
// positive measurement variances on the diagonal and a model covariance, so
// positive definite.
struct JointNormal {
    double chi2 = 0.0;
    double log_determinant = 0.0;
};

JointNormal joint_normal(const double (&s)[3][3], const double* d, std::size_t m)
{
    double l[3][3] = {};
    JointNormal out;
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t j = 0; j <= i; ++j) {
            double sum = s[i][j];
            for (std::size_t k = 0; k < j; ++k) sum -= l[i][k] * l[j][k];
            if (i == j) {
                if (!(sum > 0.0)) throw Error("the model's error covariance is not positive definite");
                l[i][i] = std::sqrt(sum);
                out.log_determinant += 2.0 * std::log(l[i][i]);
            } else {
                l[i][j] = sum / l[j][j];
            }
        }
    }
    double y[3];
    for (std::size_t i = 0; i < m; ++i) {
        double sum = d[i];
        for (std::size_t k = 0; k < i; ++k) sum -= l[i][k] * y[k];
        y[i] = sum / l[i][i];
        out.chi2 += y[i] * y[i];
    }
    return out;
}

}  // namespace

IntensityDatingResult date_with_intensity(const std::vector<FieldPoint>& curve,
                                          const std::optional<Measurement>& direction,
                                          const std::optional<IntensityMeasurement>& intensity, const ModelSigma& sigma,
                                          double level, DirectionParts parts)
{
    if ((!direction || (!parts.dec && !parts.inc)) && !intensity)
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

    // With the model's own errors the variance changes from epoch to epoch
    // and the likelihood's normalising factor 1 / sqrt(variance) is kept;
    // without them it is a constant and drops out.
    const bool own_errors = std::any_of(curve.begin(), curve.end(), [](const FieldPoint& p) {
        return p.sigma_dec != 0.0 || p.sigma_inc != 0.0 || p.sigma_f != 0.0;
    });
    std::vector<double> total(n, 0.0);
    std::vector<double> total_log_variance(own_errors ? n : 0, 0.0);
    int components = 0;
    const auto add = [&](const auto& difference, double fixed_variance, const auto& own_sigma) {
        std::vector<double> chi2(n);
        std::vector<double> log_variance(own_errors ? n : 0);
        for (std::size_t k = 0; k < n; ++k) {
            const double d = difference(curve[k]);
            const double own = own_sigma(curve[k]);
            const double variance = fixed_variance + own * own;
            chi2[k] = d * d / variance;
            total[k] += chi2[k];
            if (own_errors) {
                log_variance[k] = std::log(variance);
                total_log_variance[k] += log_variance[k];
            }
        }
        ++components;
        return density_of(chi2, log_variance, 1, r.epochs, w, level);
    };
    // The components given: their differences, fixed variances and the
    // model's own covariance, for the joint density.
    struct Given {
        std::function<double(const FieldPoint&)> difference;
        double fixed_variance;
        int index;  // 0 dec, 1 inc, 2 f
    };
    std::vector<Given> given;
    if (direction && (parts.dec || parts.inc)) {
        const double sigma_i = direction->a95 / ALPHA95_PER_SIGMA;
        const double sigma_d = sigma_i / std::cos(direction->inc * DEGREE);
        if (parts.dec) {
            given.push_back({[&](const FieldPoint& p) { return wrapped_declination(direction->dec - p.dec); },
                             sigma_d * sigma_d + sigma.dec * sigma.dec, 0});
            r.dec = add([&](const FieldPoint& p) { return wrapped_declination(direction->dec - p.dec); },
                        sigma_d * sigma_d + sigma.dec * sigma.dec, [](const FieldPoint& p) { return p.sigma_dec; });
        }
        if (parts.inc) {
            given.push_back({[&](const FieldPoint& p) { return direction->inc - p.inc; },
                             sigma_i * sigma_i + sigma.inc * sigma.inc, 1});
            r.inc = add([&](const FieldPoint& p) { return direction->inc - p.inc; },
                        sigma_i * sigma_i + sigma.inc * sigma.inc, [](const FieldPoint& p) { return p.sigma_inc; });
        }
    }
    if (intensity) {
        given.push_back({[&](const FieldPoint& p) { return intensity->f - p.f; },
                         intensity->f_error * intensity->f_error + sigma.f * sigma.f, 2});
        r.f = add([&](const FieldPoint& p) { return intensity->f - p.f; },
                  intensity->f_error * intensity->f_error + sigma.f * sigma.f,
                  [](const FieldPoint& p) { return p.sigma_f; });
    }
    if (own_errors && given.size() > 1) {
        for (std::size_t k = 0; k < n; ++k) {
            const FieldPoint& p = curve[k];
            const double own[3][3] = {{p.sigma_dec * p.sigma_dec, p.cov_dec_inc, p.cov_dec_f},
                                      {p.cov_dec_inc, p.sigma_inc * p.sigma_inc, p.cov_inc_f},
                                      {p.cov_dec_f, p.cov_inc_f, p.sigma_f * p.sigma_f}};
            double d[3];
            double s[3][3];
            const std::size_t m = given.size();
            for (std::size_t i = 0; i < m; ++i) {
                d[i] = given[i].difference(p);
                for (std::size_t j = 0; j < m; ++j) {
                    s[i][j] = own[given[i].index][given[j].index] + (i == j ? given[i].fixed_variance : 0.0);
                }
            }
            const JointNormal joint = joint_normal(s, d, m);
            total[k] = joint.chi2;
            total_log_variance[k] = joint.log_determinant;
        }
    }
    r.combined = density_of(total, total_log_variance, components, r.epochs, w, level);
    return r;
}

}  // namespace arven
