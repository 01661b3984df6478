// Dating densities with intensity: per-component log-densities, their
// normalisation and highest-density intervals.
#include "arven/intensity_dating.hpp"

#include <algorithm>
#include <cmath>

#include "arven/output.hpp"

namespace arven {
namespace {

constexpr double DEGREE = 0.017453292519943295;   // radians per degree
// A chi-square at or below 1.96 * 1.96 = 3.8416 marks a single component as within two-sided 95 %
// at that epoch.
constexpr double SIGMA_95 = 1.96;                 // the two-sided 95 % point of one sigma
constexpr double ALPHA95_PER_SIGMA = 2.448;       // a95 = 2.448 sigma_I
// The 95 % points of chi-square with 1, 2 and 3 degrees of freedom.
constexpr double CHI2_95[] = {3.841458820694124, 5.991464547107979, 7.814727903251178};

// Difference of two angles wrapped into (-180, 180], degrees.
double wrapped(double a, double b) {
    // fmod keeps the sign of a - b, so d lies in (-360, 360); the two folds bring it into (-180,
    // 180]. For example, 179 and -179 give 358, which folds to -2.
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d <= -180.0) d += 360.0;
    return d;
}

// One component's squared normalised differences over the epochs.
struct Component {
    std::vector<double> chi2;
    bool compatible = false;
};

// Densities from log-densities: exp of the values shifted by their maximum (so
// they never all underflow), scaled to unit area with the weights `w`.
std::vector<double> density_of_logs(const std::vector<double>& logs, const std::vector<double>& w) {
    // After the shift the largest entry becomes exp(0) = 1. Logs of -1000 and -1001 thus give 1
    // and about 0.37, instead of two zeros.
    const double top = *std::max_element(logs.begin(), logs.end());
    std::vector<double> p(logs.size());
    double area = 0.0;
    for (std::size_t k = 0; k < logs.size(); ++k) {
        p[k] = std::exp(logs[k] - top);
        // With the trapezoid weights from date_with_intensity, area approximates the integral over
        // the epochs, so dividing by it gives unit area.
        area += w[k] * p[k];
    }
    for (double& v : p) v /= area;
    return p;
}

Density density_of(const std::vector<double>& chi2, bool compatible, const std::vector<double>& epochs,
                   const std::vector<double>& w) {
    std::vector<double> logs(chi2.size());
    // -chi2 / 2 is the log of a Gaussian likelihood up to a constant, and the normalisation
    // removes that constant.
    for (std::size_t k = 0; k < chi2.size(); ++k) logs[k] = -0.5 * chi2[k];
    Density d;
    d.value = density_of_logs(logs, w);
    d.compatible = compatible;
    // Intervals are computed only for a compatible density; otherwise hpd is left as
    // default-constructed.
    if (compatible) d.hpd = hpd_intervals(epochs, d.value, HPD_MASS);
    return d;
}

}  // namespace

void check_intensity(const IntensityMeasurement& m) {
    // The negated tests also reject NaN values.
    if (!(std::isfinite(m.f) && m.f > 0.0)) throw Error("the intensity --f must be a positive number of microtesla, got " + fixed(m.f, 4));
    if (!(std::isfinite(m.f_error) && m.f_error > 0.0)) {
        throw Error("the intensity error --f-error must be a positive number of microtesla (one sigma), got " +
                    fixed(m.f_error, 4));
    }
}

void check_model_sigma(const ModelSigma& sigma) {
    // A sigma of zero is accepted, adding nothing to that component's variance.
    for (const double s : {sigma.dec, sigma.inc, sigma.f}) {
        if (!(std::isfinite(s) && s >= 0.0)) {
            throw Error("--model-sigma takes three sigmas DEC,INC,F (degrees, degrees, microtesla), none negative, got " +
                        fixed(sigma.dec, 4) + "," + fixed(sigma.inc, 4) + "," + fixed(sigma.f, 4));
        }
    }
}

IntensityDatingResult date_with_intensity(const std::vector<FieldPoint>& curve,
                                          const std::optional<Measurement>& direction,
                                          const std::optional<IntensityMeasurement>& intensity,
                                          const ModelSigma& sigma) {
    if (!direction && !intensity) throw Error("dating needs a direction (--dec, --inc, --a95) or an intensity (--f, --f-error)");
    if (curve.size() < 2) throw Error("dating needs at least two epochs");
    const std::size_t n = curve.size();
    IntensityDatingResult r;
    r.epochs.resize(n);
    for (std::size_t k = 0; k < n; ++k) r.epochs[k] = curve[k].epoch;
    std::vector<double> w(n, 0.0);
    // These are trapezoid weights: epochs 0, 10 and 30 give w = 5, 15 and 10, which sum to the
    // span of 30.
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const double half = 0.5 * (r.epochs[k + 1] - r.epochs[k]);
        w[k] += half;
        w[k + 1] += half;
    }
    // Rejects a curve whose last epoch is not after its first.
    if (!(r.epochs.back() > r.epochs.front())) throw Error("dating needs at least two distinct epochs");

    std::vector<double> total(n, 0.0);
    int components = 0;
    // Each call adds its chi-square into total and counts one component. So total ends as the sum
    // over the components used, and components ends as 1, 2 or 3.
    const auto add = [&](const auto& difference, double variance) {
        Component c;
        c.chi2.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            const double d = difference(curve[k]);
            c.chi2[k] = d * d / variance;
            total[k] += c.chi2[k];
            // A component counts as compatible if at least one epoch lies within 1.96 sigma.
            c.compatible = c.compatible || c.chi2[k] <= SIGMA_95 * SIGMA_95;
        }
        ++components;
        return density_of(c.chi2, c.compatible, r.epochs, w);
    };
    if (direction) {
        const double sigma_i = direction->a95 / ALPHA95_PER_SIGMA;
        // The declination error widens as the inclination steepens. For example, a95 = 2.448 and
        // inc = 60 give sigma_i = 1 and sigma_d = 2 degrees.
        const double sigma_d = sigma_i / std::cos(direction->inc * DEGREE);
        r.dec = add([&](const FieldPoint& p) { return wrapped(direction->dec, p.dec); },
                    sigma_d * sigma_d + sigma.dec * sigma.dec);
        r.inc = add([&](const FieldPoint& p) { return direction->inc - p.inc; },
                    sigma_i * sigma_i + sigma.inc * sigma.inc);
    }
    if (intensity) {
        r.f = add([&](const FieldPoint& p) { return intensity->f - p.f; },
                  intensity->f_error * intensity->f_error + sigma.f * sigma.f);
    }
    // The component count sets the degrees of freedom: 1 for intensity alone, 2 for a direction, 3
    // for both.
    const double limit = CHI2_95[components - 1];
    const bool compatible = std::any_of(total.begin(), total.end(), [&](double c) { return c <= limit; });
    r.combined = density_of(total, compatible, r.epochs, w);
    return r;
}

}  // namespace arven
