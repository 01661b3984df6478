// Dating densities, their normalisation and highest-density intervals.
#include "arven/dating.hpp"

#include "arven/vector_math.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numeric>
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

// Difference of two angles wrapped into (-180, 180], degrees.
double wrapped(double a, double b)
{
    double d = a - b;
    // fmod leaves a difference below a full turn as it is.
    if (!(std::fabs(d) < 360.0)) d = std::fmod(d, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d <= -180.0) d += 360.0;
    return d;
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

// Densities (in place) scaled to unit area; false when their area is zero
// or so small (below the smallest normal double) that the values have lost
// their precision and the scale 1/area may overflow to infinity.
bool normalise(std::vector<double>& p, const std::vector<double>& w)
{
    double area = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) area += w[i] * p[i];
    if (!(area >= std::numeric_limits<double>::min()) || !std::isfinite(area)) return false;
    const double scale = 1.0 / area;
    for (double& v : p) v *= scale;
    return true;
}

// The bin of a density value below the peak: quarter octaves counted down
// from the peak's, read from the bits of the (positive) doubles, whose order
// is the order of the values.  Zero and anything 64 octaves down share the
// last bin.
constexpr std::size_t LEVEL_BINS = 256;

std::size_t level_bin(double value, std::uint64_t peak_key)
{
    const std::uint64_t key = std::bit_cast<std::uint64_t>(value) >> 50;
    const std::uint64_t below = peak_key - key;
    return below < LEVEL_BINS ? static_cast<std::size_t>(below) : LEVEL_BINS - 1;
}

// The level h such that the epochs with density >= h hold `mass` of the
// area.  The densities are first counted into bins of value; whole bins above
// the one where the mass is reached are taken at once, and only the epochs of
// that bin are ordered, as far as the level.  This keeps the work linear in the number of epochs (a
// full sort per density would dominate a batch).
double hpd_level(const std::vector<double>& density, const std::vector<double>& w, double mass,
                 std::vector<std::size_t>& idx)
{
    const double peak = *std::max_element(density.begin(), density.end());
    const std::uint64_t peak_key = std::bit_cast<std::uint64_t>(peak) >> 50;
    std::array<double, LEVEL_BINS> bin_mass{};
    double total = 0.0;
    for (std::size_t i = 0; i < density.size(); ++i) {
        const double m = w[i] * density[i];
        total += m;
        bin_mass[level_bin(density[i], peak_key)] += m;
    }
    double need = mass * total;
    std::size_t bin = 0;
    for (; bin + 1 < LEVEL_BINS && bin_mass[bin] < need; ++bin) need -= bin_mass[bin];
    idx.clear();
    for (std::size_t i = 0; i < density.size(); ++i) {
        if (level_bin(density[i], peak_key) == bin) idx.push_back(i);
    }
    if (idx.empty()) return 0.0;  // rounding left the mass just short: every epoch
    // The bin's epochs from the highest density down, taken from a heap so
    // that only those above the level are ordered.
    const auto lower = [&](std::size_t a, std::size_t b) { return density[a] < density[b]; };
    std::make_heap(idx.begin(), idx.end(), lower);
    double level = density[idx.front()];
    for (auto end = idx.end(); end != idx.begin(); --end) {
        std::pop_heap(idx.begin(), end, lower);
        const std::size_t i = *(end - 1);
        level = density[i];
        need -= w[i] * density[i];
        if (need <= 0.0) break;
    }
    return level;
}

// The runs of consecutive epochs with density >= level, their ends marked
// where they meet the range's.
void runs_at_level(const std::vector<double>& epochs, const std::vector<double>& density, double level,
                   std::vector<Interval>& out)
{
    out.clear();
    const std::size_t last = epochs.size() - 1;
    for (std::size_t i = 0; i < epochs.size(); ++i) {
        if (!(density[i] >= level)) continue;
        if (!out.empty() && i > 0 && density[i - 1] >= level) {
            out.back().to = epochs[i];
        } else {
            out.push_back({epochs[i], epochs[i], i == 0, false});
        }
        out.back().cut_at_end = i == last;
    }
}

// The epoch of the peak and the epoch at half the area (linear within the
// step where the cumulative area passes one half).
void mode_and_median(const std::vector<double>& t, const std::vector<double>& p, Density& d,
                     std::vector<double>& pieces)
{
    d.mode = t[static_cast<std::size_t>(std::max_element(p.begin(), p.end()) - p.begin())];
    // The area of each step, kept for the walk to the median.
    pieces.resize(t.size());
    double total = 0.0;
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        pieces[i] = 0.5 * (t[i + 1] - t[i]) * (p[i] + p[i + 1]);
        total += pieces[i];
    }
    double below = 0.0;
    d.median = t.back();
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        const double piece = pieces[i];
        if (below + piece >= 0.5 * total && piece > 0.0) {
            d.median = t[i] + (t[i + 1] - t[i]) * (0.5 * total - below) / piece;
            break;
        }
        below += piece;
    }
}

}  // namespace

void check_measurement(const Measurement& m)
{
    if (!std::isfinite(m.dec)) throw Error("declination must be a finite number of degrees");
    if (!(m.inc > -90.0 && m.inc < 90.0)) {
        throw Error("inclination must lie strictly between -90 and 90 degrees, got " + fixed(m.inc, 4));
    }
    if (!(m.a95 > 0.0 && m.a95 < 180.0)) {
        throw Error("a95 must lie strictly between 0 and 180 degrees, got " + fixed(m.a95, 4));
    }
}

void check_level(double level)
{
    if (!(level > 0.0 && level < 1.0)) {
        throw Error("the level (probability of the intervals) must lie strictly between 0 and 1, got " +
                    fixed(level, 4));
    }
}

std::vector<Interval> hpd_intervals(const std::vector<double>& epochs, const std::vector<double>& density, double mass)
{
    std::vector<std::size_t> idx;
    std::vector<Interval> out;
    runs_at_level(epochs, density, hpd_level(density, trapezoid_weights(epochs), mass, idx), out);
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
    density.hpd = hpd_intervals(epochs, density.value, level);
    std::vector<double> pieces;
    mode_and_median(epochs, density.value, density, pieces);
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

std::string epoch_text(double epoch, int decimals)
{
    return fixed(epoch, decimals);
}

DatingEpochs dating_epochs(const std::vector<double>& epochs)
{
    if (epochs.size() < 2) throw Error("dating needs at least two epochs");
    DatingEpochs d;
    d.epochs = epochs;
    d.weights = trapezoid_weights(epochs);
    if (!(d.weights.front() > 0.0)) throw Error("dating needs at least two distinct epochs");
    d.decimals = epoch_decimals(epochs[0], epochs[1] - epochs[0]);
    return d;
}

DatingResult date_measurement(const std::vector<Direction>& curve, const Measurement& m, double level)
{
    if (curve.size() < 2) throw Error("dating needs at least two epochs");
    check_level(level);
    std::vector<double> epochs(curve.size());
    SiteCurve columns;
    for (auto* v : {&columns.dec, &columns.inc, &columns.edec, &columns.einc}) v->resize(curve.size());
    for (std::size_t k = 0; k < curve.size(); ++k) {
        epochs[k] = curve[k].epoch;
        columns.dec[k] = curve[k].dec;
        columns.inc[k] = curve[k].inc;
        columns.edec[k] = curve[k].edec;
        columns.einc[k] = curve[k].einc;
    }
    DatingWorkspace work;
    DatingResult r;
    date_curve(dating_epochs(epochs), columns, m, level, work, r);
    return r;
}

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

    // The normalised squared differences and the combined variances; the
    // densities start as the logarithms of their likelihoods without the
    // variance term, which enters as the factor 1/sqrt(v).
    std::vector<double>& p_d = r.dec.value;
    std::vector<double>& p_i = r.inc.value;
    p_d.resize(n);
    p_i.resize(n);
    work.v_d.resize(n);
    work.v_i.resize(n);
    double* v_d = work.v_d.data();
    double* v_i = work.v_i.data();
    const double sigma_i = m.a95 / ALPHA95_PER_SIGMA;
    const double sigma_d = sigma_i / std::cos(m.inc * DEGREE);
    const double var_i = sigma_i * sigma_i;
    const double var_d = sigma_d * sigma_d;
    const double per_sigma2 = 1.0 / (SIGMA_95 * SIGMA_95);
    double min_d = INFINITY, min_i = INFINITY, min_c = INFINITY;
    double top_d = -INFINITY, top_i = -INFINITY;
    for (std::size_t k = 0; k < n; ++k) {
        const double dd = wrapped(m.dec, curve.dec[k]);
        const double di = m.inc - curve.inc[k];
        v_d[k] = var_d + curve.edec[k] * curve.edec[k] * per_sigma2;
        v_i[k] = var_i + curve.einc[k] * curve.einc[k] * per_sigma2;
        const double chi_d = dd * dd / v_d[k];
        const double chi_i = di * di / v_i[k];
        p_d[k] = -0.5 * chi_d;
        p_i[k] = -0.5 * chi_i;
        top_d = std::max(top_d, p_d[k]);
        top_i = std::max(top_i, p_i[k]);
        min_d = std::min(min_d, chi_d);
        min_i = std::min(min_i, chi_i);
        min_c = std::min(min_c, chi_d + chi_i);
    }
    // exp(-chi/2 - top) / sqrt(v): shifted by the largest exponent, so that
    // the values never all underflow, then normalised to unit area.
    const auto normalise_component = [&](std::vector<double>& p, const double* v, double top) {
        for (std::size_t k = 0; k < n; ++k) p[k] -= top;
        exp_all(p.data(), p.data(), n);
        double area = 0.0;
        for (std::size_t k = 0; k < n; ++k) {
            p[k] /= std::sqrt(v[k]);
            area += w[k] * p[k];
        }
        const double scale = 1.0 / area;
        for (std::size_t k = 0; k < n; ++k) p[k] *= scale;
    };
    normalise_component(p_d, v_d, top_d);
    normalise_component(p_i, v_i, top_i);

    // The combined density from the two component densities; when their
    // product underflows everywhere (no epoch near both), from the summed
    // logarithms of the likelihoods.
    std::vector<double>& combined = r.combined.value;
    combined.resize(n);
    for (std::size_t k = 0; k < n; ++k) combined[k] = p_d[k] * p_i[k];
    if (!normalise(combined, w)) {
        for (std::size_t k = 0; k < n; ++k) {
            const double dd = wrapped(m.dec, curve.dec[k]);
            const double di = m.inc - curve.inc[k];
            combined[k] = -0.5 * (dd * dd / v_d[k] + std::log(v_d[k])) - 0.5 * (di * di / v_i[k] + std::log(v_i[k]));
        }
        normalise_logs(combined, w);
    }

    const auto finish = [&](Density& density, double min_chi2, int dof) {
        runs_at_level(r.epochs, density.value, hpd_level(density.value, w, level, work.idx), density.hpd);
        mode_and_median(r.epochs, density.value, density, work.pieces);
        density.min_chi2 = min_chi2;
        density.p_value = chi_square_tail(min_chi2, dof);
    };
    finish(r.dec, min_d, 1);
    finish(r.inc, min_i, 1);
    finish(r.combined, min_c, 2);
}

std::string intervals_text(const std::vector<Interval>& intervals, int decimals)
{
    std::string text;
    for (const Interval& iv : intervals) {
        if (!text.empty()) text += ", ";
        text += epoch_text(iv.from, decimals) + (iv.cut_at_start ? " (range start)" : "") + " - " +
                epoch_text(iv.to, decimals) + " AD" + (iv.cut_at_end ? " (range end)" : "");
    }
    return text;
}

std::string level_text(double level)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.10g", 100.0 * level);
    return buffer;
}

std::vector<std::string> fit_warnings(const DatingResult& result)
{
    std::vector<std::string> lines;
    for (const auto& [density, what, dof] :
         {std::tuple{&result.combined, "direction", 2}, std::tuple{&result.dec, "declination", 1},
          std::tuple{&result.inc, "inclination", 1}}) {
        if (density->p_value >= POOR_FIT_P_VALUE) continue;
        lines.push_back(std::string("the measured ") + what + " is far from the model at every epoch (minimum " +
                        "chi-square " + fixed(density->min_chi2, 2) + ", " + std::to_string(dof) + " degree" +
                        (dof == 1 ? "" : "s") + " of freedom, " + p_value_text(density->p_value) + ")");
    }
    return lines;
}

std::string dating_summary(const Site& site, const Measurement& m, const DatingResult& result)
{
    const int d = result.epoch_decimals;
    std::string s;
    s += "site " + site_text(site.latitude, site.longitude) + "; measured dec " + fixed(m.dec, 2) + ", inc " +
         fixed(m.inc, 2) + ", a95 " + fixed(m.a95, 2) + " degrees; epochs " + epoch_text(result.epochs.front(), d) +
         " to " + epoch_text(result.epochs.back(), d) + " AD\n";
    s += level_text(result.level) + " % highest-density intervals:\n";
    s += "  combined:    " + intervals_text(result.combined.hpd, d) + "\n";
    s += "  declination: " + intervals_text(result.dec.hpd, d) + "\n";
    s += "  inclination: " + intervals_text(result.inc.hpd, d) + "\n";
    s += "combined density: mode " + epoch_text(result.combined.mode, d) + " AD, median " +
         epoch_text(result.combined.median, d) + " AD\n";
    s += "minimum chi-square: combined " + fixed(result.combined.min_chi2, 2) + " (" +
         p_value_text(result.combined.p_value) + ", 2 degrees of freedom), declination " +
         fixed(result.dec.min_chi2, 2) + " (" + p_value_text(result.dec.p_value) + "), inclination " +
         fixed(result.inc.min_chi2, 2) + " (" + p_value_text(result.inc.p_value) + "), 1 degree of freedom each\n";
    for (const std::string& line : fit_warnings(result)) s += "warning: " + line + "\n";
    return s;
}

std::string density_csv(const Provenance& provenance, const Site& site, const Measurement& m,
                        const std::vector<Direction>& curve, const DatingResult& result)
{
    std::string text;
    for (const std::string& line : provenance_header(provenance, "dating densities", &site, "#")) {
        text += line + "\n";
    }
    std::string summary = dating_summary(site, m, result);
    std::size_t start = 0;
    while (start < summary.size()) {
        const std::size_t end = summary.find('\n', start);
        text += "# " + summary.substr(start, end - start) + "\n";
        start = end + 1;
    }
    text += "# densities per year, each normalised to unit area over the epochs\n";
    text += "epoch,dec,inc,edec,einc,p_dec,p_inc,p\n";
    for (std::size_t k = 0; k < curve.size(); ++k) {
        const Direction& c = curve[k];
        char numbers[96];
        std::snprintf(numbers, sizeof numbers, "%.6e,%.6e,%.6e", result.dec.value[k], result.inc.value[k],
                      result.combined.value[k]);
        text += epoch_text(c.epoch, result.epoch_decimals) + "," + fixed(c.dec, 2) + "," + fixed(c.inc, 2) + "," +
                fixed(c.edec, 2) + "," + fixed(c.einc, 2) + "," + numbers + "\n";
    }
    return text;
}

}  // namespace arven
