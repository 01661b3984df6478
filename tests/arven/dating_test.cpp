// Dating: synthetic measurements taken from the model are dated to intervals
// holding their epoch, and drawn with their errors they are covered as often
// as the level says; a direction no epoch fits still gets its intervals and
// a warning; densities have unit area; the highest-density region is the
// smallest one.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>

#include "fieldwork/dating.hpp"
#include "decimal/fixed_text.hpp"
#include "formats/dating_text.hpp"
#include "request/epoch_range.hpp"
#include "request/measurement.hpp"
#include "scratch.hpp"

namespace {

std::vector<arven::Direction> model_curve(double lat, double lon, arven::EpochRange range)
{
    const arven::PlacedEpochs table = arven::placed_epochs(arven_test::bundled_model(), arven::epochs_of(range));
    return arven::curve_at(arven::make_site(lat, lon), table);
}

double area(const std::vector<double>& t, const std::vector<double>& p)
{
    double sum = 0.0;
    for (std::size_t i = 0; i + 1 < t.size(); ++i) sum += 0.5 * (t[i + 1] - t[i]) * (p[i] + p[i + 1]);
    return sum;
}

bool inside(const std::vector<arven::Interval>& intervals, double t)
{
    for (const auto& iv : intervals) {
        if (iv.from <= t && t <= iv.to) return true;
    }
    return false;
}

TEST(Dating, MeasurementFromTheModelIsDatedToItsEpoch)
{
    struct Case {
        double lat, lon, epoch, a95;
        arven::EpochRange range;
    };
    const Case cases[] = {
        {48.85, 2.35, 1300, 2.0, {0, 1900, 1}},
        {41.9, 12.5, 250, 3.0, {0, 1900, 1}},
        {52.5, 13.4, 1750, 1.5, {0, 1900, 1}},
        {37.98, 23.73, 802.5, 2.5, {500, 1200, 2.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.epoch);
        const auto curve = model_curve(c.lat, c.lon, c.range);
        const arven::Site site = arven::make_site(c.lat, c.lon);
        const arven::Direction truth =
            arven::direction_at(site, arven_test::bundled_model().history().at(c.epoch), c.epoch);
        const arven::DatingResult r = arven::date_measurement(curve, {truth.dec, truth.inc, c.a95});
        for (const arven::Density* d : {&r.combined, &r.dec, &r.inc}) {
            EXPECT_TRUE(inside(d->hpd, c.epoch)) << arven::intervals_text(d->hpd, r.epoch_decimals);
            EXPECT_GT(d->p_value, 0.9);
            EXPECT_NEAR(area(r.epochs, d->value), 1.0, 1e-12);
        }
        // The combined region is narrower than the whole range.
        double width = 0.0;
        for (const auto& iv : r.combined.hpd) width += iv.to - iv.from;
        EXPECT_LT(width, 0.8 * (c.range.to - c.range.from));
    }
}

// The densities follow their formulas: a hand-made curve whose declination
// lies across the 180-degree line from the measurement's, so that the
// difference must be wrapped.
TEST(Dating, DensitiesFollowTheirFormulas)
{
    std::vector<arven::Direction> curve;
    for (int k = 0; k <= 20; ++k) {
        arven::Direction d;
        d.epoch = 100.0 + 10.0 * k;
        d.dec = 175.0 + 0.5 * k;  // wraps past 180 at k = 10
        if (d.dec > 180.0) d.dec -= 360.0;
        d.inc = 50.0 + 0.3 * k;
        d.edec = 1.0 + 0.05 * k;
        d.einc = 2.0 - 0.05 * k;
        curve.push_back(d);
    }
    const arven::Measurement m{-178.0, 54.0, 3.0};
    const arven::DatingResult r = arven::date_measurement(curve, m);
    const double si = m.a95 / 2.448;
    const double sd = si / std::cos(m.inc * 0.017453292519943295);
    // Normal densities with the summed variances, normalising factor included.
    const auto log_dec = [&](const arven::Direction& c) {
        const double diff = 182.0 - (c.dec < 0 ? c.dec + 360.0 : c.dec);  // measurement at 182 = -178
        const double v = sd * sd + std::pow(c.edec / 1.96, 2);
        return -diff * diff / (2 * v) - 0.5 * std::log(v);
    };
    const auto log_inc = [&](const arven::Direction& c) {
        const double v = si * si + std::pow(c.einc / 1.96, 2);
        return -std::pow(m.inc - c.inc, 2) / (2 * v) - 0.5 * std::log(v);
    };
    for (int k = 1; k <= 20; ++k) {
        const auto& a = curve[0];
        const auto& b = curve[static_cast<std::size_t>(k)];
        EXPECT_NEAR(std::log(r.dec.value[k] / r.dec.value[0]), log_dec(b) - log_dec(a), 1e-9) << k;
        EXPECT_NEAR(std::log(r.inc.value[k] / r.inc.value[0]), log_inc(b) - log_inc(a), 1e-9) << k;
        EXPECT_NEAR(std::log(r.combined.value[k] / r.combined.value[0]),
                    log_dec(b) + log_inc(b) - log_dec(a) - log_inc(a), 1e-9)
            << k;
    }
    EXPECT_NEAR(area(r.epochs, r.dec.value), 1.0, 1e-12);
    EXPECT_NEAR(area(r.epochs, r.combined.value), 1.0, 1e-12);
    // The declination peaks where the curve passes 182 = -178 degrees (k = 14).
    EXPECT_EQ(std::max_element(r.dec.value.begin(), r.dec.value.end()) - r.dec.value.begin(), 14);
}

// No hard rejection: a direction far from every epoch still gets densities
// and intervals, with the minimum chi-square, its p-value and a warning.
TEST(Dating, FarOffDirectionGetsIntervalsAndAWarning)
{
    const auto curve = model_curve(48.85, 2.35, {0, 1900, 1});
    const arven::Measurement far{150.0, -30.0, 2.0};
    const arven::DatingResult r = arven::date_measurement(curve, far);
    for (const arven::Density* d : {&r.combined, &r.dec, &r.inc}) {
        EXPECT_FALSE(d->hpd.empty());
        EXPECT_NEAR(area(r.epochs, d->value), 1.0, 1e-12);
        EXPECT_LT(d->p_value, 0.05);
    }
    const std::string summary = arven::dating_summary(arven::make_site(48.85, 2.35), far, r);
    EXPECT_NE(summary.find("\nwarning: the measured direction is far from the model at every epoch (minimum "
                           "chi-square "),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("p < 1e-15"), std::string::npos) << summary;

    // Component densities whose product lies just above zero, with an area
    // too small to scale by: the combined density still has unit area.
    const auto west = model_curve(57.168, -14.8152, {0, 1900, 1});
    const arven::DatingResult tiny = arven::date_measurement(west, {179.61, 41.48, 0.48});
    EXPECT_FALSE(tiny.combined.hpd.empty());
    EXPECT_NEAR(area(tiny.epochs, tiny.combined.value), 1.0, 1e-12);

    // A declination that fits with an inclination that does not: the warnings
    // name the inclination and the direction, not the declination.
    const arven::DatingResult half = arven::date_measurement(curve, {curve[1000].dec, 10.0, 2.0});
    EXPECT_GT(half.dec.p_value, 0.9);
    const auto warnings = arven::fit_warnings(half);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].rfind("the measured direction is far", 0), 0u);
    EXPECT_EQ(warnings[1].rfind("the measured inclination is far", 0), 0u);
}

// Every density value against the formulas evaluated in long double, for
// measurements near the curve, far from every epoch (its components are
// evaluated again shifted by their minima), with a tiny a95, and with the
// components' best epochs centuries apart (the combined density from the
// logarithms): within 1e-9 relative wherever the value is a normal double,
// so that no tail is lost to underflow that the result could hold.
TEST(Dating, EveryDensityValueMatchesItsFormulaDownToTheSmallestNormal)
{
    struct Case {
        double lat, lon;
        arven::Measurement m;
    };
    const auto paris = model_curve(48.85, 2.35, {0, 1900, 1});
    const Case cases[] = {
        {48.85, 2.35, {5.0, 62.0, 2.5}},
        {48.85, 2.35, {150.0, -30.0, 2.0}},
        {48.85, 2.35, {-2.0, 64.0, 0.05}},
        {48.85, 2.35, {paris[1600].dec, paris[300].inc, 0.3}},
        // The components' best epochs far apart with a tiny a95: the product
        // of the normalised components underflows where the combined
        // density is still some 1e-190.
        {48.331066, -7.003293, {90.461711, 16.699236, 0.05}},
        {58.515056, 28.540637, {83.313299, 38.500630, 0.05}},
    };
    for (const Case& c : cases) {
        const arven::Measurement& m = c.m;
        const auto curve = model_curve(c.lat, c.lon, {0, 1900, 1});
        SCOPED_TRACE(testing::Message() << m.dec << " " << m.inc << " " << m.a95);
        const arven::DatingResult r = arven::date_measurement(curve, m);
        const long double si = m.a95 / 2.448L;
        const long double sd = si / std::cos(static_cast<long double>(m.inc) * 0.017453292519943295769L);
        const std::size_t n = curve.size();
        std::vector<long double> log_d(n), log_i(n);
        for (std::size_t k = 0; k < n; ++k) {
            long double dd = std::fmod(static_cast<long double>(m.dec) - curve[k].dec + 540.0L, 360.0L) - 180.0L;
            const long double di = static_cast<long double>(m.inc) - curve[k].inc;
            const long double vd = sd * sd + std::pow(curve[k].edec / 1.96L, 2);
            const long double vi = si * si + std::pow(curve[k].einc / 1.96L, 2);
            log_d[k] = -dd * dd / (2 * vd) - 0.5L * std::log(vd);
            log_i[k] = -di * di / (2 * vi) - 0.5L * std::log(vi);
        }
        const auto check = [&](const std::vector<double>& got, const std::vector<long double>& log_p) {
            const long double top = *std::max_element(log_p.begin(), log_p.end());
            long double area = 0.0L;
            for (std::size_t k = 0; k + 1 < n; ++k) {
                area += 0.5L * (std::exp(log_p[k] - top) + std::exp(log_p[k + 1] - top));
            }
            int normal = 0, wrong = 0;
            for (std::size_t k = 0; k < n && wrong < 3; ++k) {
                const long double want = std::exp(log_p[k] - top) / area;
                const bool ok = want >= std::numeric_limits<double>::min() ? std::fabs(got[k] / want - 1.0L) <= 1e-9L
                                                                           : got[k] < 1e-300;
                if (want >= std::numeric_limits<double>::min()) ++normal;
                if (!ok) ++wrong;
                EXPECT_TRUE(ok) << "epoch " << k << ": " << got[k] << ", expected " << static_cast<double>(want);
            }
            return normal;
        };
        std::vector<long double> log_c(n);
        for (std::size_t k = 0; k < n; ++k) log_c[k] = log_d[k] + log_i[k];
        EXPECT_GT(check(r.dec.value, log_d), 10);
        EXPECT_GT(check(r.inc.value, log_i), 10);
        EXPECT_GT(check(r.combined.value, log_c), 10);
    }
}

// The minimum chi-square and its p-value on a flat curve with exact model
// values (zero model errors), so that the measurement's own sigmas set the
// scale: delta = 1.96 sigma in one component is p = 0.05 with one degree of
// freedom; the combined chi-square 5.991 is p = 0.05 with two.
TEST(Dating, MinimumChiSquareAndPValue)
{
    std::vector<arven::Direction> curve(11);
    for (std::size_t k = 0; k < curve.size(); ++k) {
        curve[k].epoch = 1000.0 + 10.0 * static_cast<double>(k);
        curve[k].dec = 0.0;
        curve[k].inc = 60.0;
    }
    const double a95 = 2.448;  // sigma_I = 1 degree, sigma_D = 1 / cos I degrees
    // Differences in sigmas of each component.
    struct Case {
        double k_dec, k_inc, p_dec, p_inc, p_combined;
    };
    const double z95 = 1.959963984540054;  // chi-square 3.841 with 1 degree of freedom: p = 0.05
    const double z2 = 1.7308183826022854;  // twice its square is 5.991, p = 0.05 with 2 degrees
    const Case cases[] = {
        {0.0, 0.0, 1.0, 1.0, 1.0},
        {0.0, z95, 1.0, 0.05, std::exp(-0.5 * z95 * z95)},
        {z95, 0.0, 0.05, 1.0, std::exp(-0.5 * z95 * z95)},
        {z2, z2, 0.083484, 0.083484, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p_combined);
        const double inc = 60.0 + c.k_inc;
        const double sigma_dec = 1.0 / std::cos(inc * 0.017453292519943295);
        const arven::DatingResult r = arven::date_measurement(curve, {c.k_dec * sigma_dec, inc, a95});
        EXPECT_NEAR(r.dec.min_chi2, c.k_dec * c.k_dec, 1e-9);
        EXPECT_NEAR(r.inc.min_chi2, c.k_inc * c.k_inc, 1e-9);
        EXPECT_NEAR(r.combined.min_chi2, c.k_dec * c.k_dec + c.k_inc * c.k_inc, 1e-9);
        EXPECT_NEAR(r.dec.p_value, c.p_dec, 1e-5);
        EXPECT_NEAR(r.inc.p_value, c.p_inc, 1e-5);
        EXPECT_NEAR(r.combined.p_value, c.p_combined, 1e-9);
    }
}

// A density that is a normal curve in time: the inclination runs linearly
// through the measured value at 1100 AD, 0.1 degree a year, with a one-degree
// sigma: a sigma of 10 years.  Mode and median are 1100; the 68 % interval
// is about 1090 - 1110 and the 95 % one about 1080 - 1120; a range cut short
// shows its cut end.
TEST(Dating, LevelModeMedianAndCutEnds)
{
    std::vector<arven::Direction> curve;
    for (int t = 1000; t <= 1200; ++t) {
        arven::Direction d;
        d.epoch = t;
        d.dec = 3.0;
        d.inc = 60.0 + 0.1 * (t - 1100);
        curve.push_back(d);
    }
    const arven::Measurement m{3.0, 60.0, 2.448};
    struct Case {
        double level;
        double from, to;
        const char* mass;  // percent
    };
    for (const Case& c : {Case{0.68, 1090, 1110, "70.6"}, Case{0.95, 1080, 1120, "96.0"}}) {
        const arven::DatingResult r = arven::date_measurement(curve, m, c.level);
        ASSERT_EQ(r.combined.hpd.size(), 1u);
        EXPECT_EQ(r.combined.hpd[0].from, c.from) << c.level;
        EXPECT_EQ(r.combined.hpd[0].to, c.to) << c.level;
        EXPECT_EQ(r.combined.mode, 1100.0);
        EXPECT_NEAR(r.combined.median, 1100.0, 1e-9);
        const std::string summary = arven::dating_summary(arven::make_site(48.85, 2.35), m, r);
        EXPECT_NE(summary.find(arven::level_text(c.level) + " % highest-density intervals:\n  combined:    " +
                               arven::fixed(c.from, 0) + " - " + arven::fixed(c.to, 0) + " AD (" + c.mass + " %)\n"),
                  std::string::npos)
            << summary;
        EXPECT_NE(summary.find("combined density: mode 1100 AD, median 1100 AD\nminimum chi-square: combined 0.00 "
                               "(p = 1.000, 2 degrees of freedom), declination 0.00 (p = 1.000), inclination 0.00 "
                               "(p = 1.000), 1 degree of freedom each\n"),
                  std::string::npos)
            << summary;
    }
    EXPECT_EQ(arven::level_text(0.68), "68");
    EXPECT_THROW(arven::date_measurement(curve, m, 1.0), arven::Error);
    EXPECT_THROW(arven::date_measurement(curve, m, 0.0), arven::Error);

    // The range cut at 1105: the interval's end is the range's, and marked.
    curve.resize(106);
    const arven::DatingResult cut = arven::date_measurement(curve, m);
    ASSERT_EQ(cut.combined.hpd.size(), 1u);
    EXPECT_TRUE(cut.combined.hpd[0].cut_at_end);
    EXPECT_FALSE(cut.combined.hpd[0].cut_at_start);
    EXPECT_EQ(arven::intervals_text(cut.combined.hpd, cut.epoch_decimals).substr(4), " - 1105 AD (range end) (95.4 %)");
}

// A density so narrow that one epoch holds the level: its interval is the
// step around the epoch (never zero width), with the epoch's probability;
// at the range's first epoch the step is cut by the range.
TEST(Dating, ASingleEpochStandsForTheStepAroundIt)
{
    for (const double truth : {1100.0, 1000.0}) {
        SCOPED_TRACE(truth);
        std::vector<arven::Direction> curve;
        for (int t = 1000; t <= 1200; t += 5) {
            arven::Direction d;
            d.epoch = t;
            d.dec = 3.0;
            d.inc = 60.0 + 2.0 * (t - truth);  // ten degrees a step: a measurement fits one epoch only
            curve.push_back(d);
        }
        const arven::DatingResult r = arven::date_measurement(curve, {3.0, 60.0, 0.5});
        ASSERT_EQ(r.combined.hpd.size(), 1u);
        const arven::Interval& iv = r.combined.hpd[0];
        EXPECT_EQ(iv.from, truth == 1000.0 ? 1000.0 : truth - 2.5);
        EXPECT_EQ(iv.to, truth + 2.5);
        EXPECT_GT(iv.mass, 0.95);
        EXPECT_LE(iv.mass, 1.0);
        EXPECT_EQ(arven::intervals_text(r.combined.hpd, r.epoch_decimals),
                  truth == 1000.0 ? "1000 (range start) - 1002.5 AD (100.0 %)" : "1097.5 - 1102.5 AD (100.0 %)");
    }
}

// Interval texts: the cut ends marked, each interval's probability, years
// before 1 AD as BC (astronomical 0 = 1 BC), years with the precision of the
// step (one decimal more for a single epoch's half steps).
TEST(Dating, IntervalTextsAndEpochPrecision)
{
    struct Case {
        std::vector<arven::Interval> intervals;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {{{1200, 1333, true, false, 1.0}}, 0, "1200 (range start) - 1333 AD (100.0 %)"},
        {{{1150, 1230, false, false, 0.28}, {1580, 1900, false, true, 0.6704}},
         0,
         "1150 - 1230 AD (28.0 %), 1580 - 1900 AD (range end) (67.0 %)"},
        {{{1002.5, 1010}}, 1, "1002.5 - 1010.0 AD (0.0 %)"},
        {{{0, 1900, true, true, 1.0}}, 2, "1.00 BC (range start) - 1900.00 AD (range end) (100.0 %)"},
        {{{-636, -270, false, false, 0.95}}, 0, "637 - 271 BC (95.0 %)"},
        {{{-50, 120, false, false, 0.5}}, 0, "51 BC - 120 AD (50.0 %)"},
        {{{251.5, 256.5, false, false, 0.031}}, 0, "251.5 - 256.5 AD (3.1 %)"},
    };
    for (const Case& c : cases) EXPECT_EQ(arven::intervals_text(c.intervals, c.decimals), c.text);
    struct Step {
        double from, step;
        int decimals;
    };
    for (const Step& s : {Step{0, 1, 0}, Step{0, 5, 0}, Step{0, 2.5, 1}, Step{1000.5, 1, 1}, Step{0, 0.25, 2},
                          Step{0, 0.1, 1}, Step{100, 0.01, 2}}) {
        EXPECT_EQ(arven::epoch_decimals(s.from, s.step), s.decimals) << s.from << " " << s.step;
    }
}

// Measurements drawn from the model with its errors and their own at known
// epochs: the 95 % combined intervals hold the true epoch 95 % +- 1.5 % of
// the time, and every measurement gets intervals.  The epochs are drawn from
// the epochs dated (a uniform prior over them), so the coverage is exact up
// to the sampling error of 3000 draws (0.4 %).
TEST(Dating, NinetyFivePercentIntervalsCoverTheTrueEpoch)
{
    struct Place {
        double lat, lon;
    };
    const Place places[] = {{48.85, 2.35}, {41.9, 12.5}, {40.42, -3.7}, {52.52, 13.4}, {37.98, 23.73}};
    std::mt19937_64 random(20261212);
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> a95_of(1.5, 5.0);
    const int draws = 3000;
    int covered = 0;
    std::vector<std::vector<arven::Direction>> curves;
    for (const Place& p : places) curves.push_back(model_curve(p.lat, p.lon, {0, 1900, 2}));
    for (int n = 0; n < draws; ++n) {
        const auto& curve = curves[static_cast<std::size_t>(n) % curves.size()];
        const arven::Direction& truth = curve[std::uniform_int_distribution<std::size_t>(0, curve.size() - 1)(random)];
        const double a95 = a95_of(random);
        const double sigma_i = a95 / 2.448;
        const double sigma_d = sigma_i / std::cos(truth.inc * 0.017453292519943295);
        arven::Measurement m;
        m.dec = truth.dec + normal(random) * std::hypot(sigma_d, truth.edec / 1.96);
        m.inc = truth.inc + normal(random) * std::hypot(sigma_i, truth.einc / 1.96);
        m.a95 = a95;
        const arven::DatingResult r = arven::date_measurement(curve, m);
        ASSERT_FALSE(r.combined.hpd.empty());
        if (inside(r.combined.hpd, truth.epoch)) ++covered;
    }
    const double coverage = static_cast<double>(covered) / draws;
    RecordProperty("coverage", std::to_string(coverage));
    EXPECT_NEAR(coverage, 0.95, 0.015);
}

TEST(Dating, HighestDensityRegionIsTheSmallestHoldingTheMass)
{
    // Two boxes on 0..100 (step 1) holding 33 and 31 of 64 parts of the mass:
    // half the mass is the tall box alone, 95 % needs both.
    std::vector<double> t(101), p(101, 0.0);
    std::iota(t.begin(), t.end(), 0.0);
    for (int i = 10; i <= 20; ++i) p[i] = 3.0;
    for (int i = 60; i <= 90; ++i) p[i] = 1.0;
    auto intervals = arven::hpd_intervals(t, p, 0.5);
    ASSERT_EQ(intervals.size(), 1u);
    EXPECT_EQ(intervals[0].from, 10);
    EXPECT_EQ(intervals[0].to, 20);
    intervals = arven::hpd_intervals(t, p, 0.95);
    ASSERT_EQ(intervals.size(), 2u);
    EXPECT_EQ(intervals[1].from, 60);
    EXPECT_EQ(intervals[1].to, 90);

    // A triangle: the region is symmetric about its peak and holds at least the mass.
    for (int i = 0; i <= 100; ++i) p[i] = 50.0 - std::abs(i - 50);
    intervals = arven::hpd_intervals(t, p, 0.95);
    ASSERT_EQ(intervals.size(), 1u);
    EXPECT_EQ(intervals[0].from + intervals[0].to, 100.0);
    double held = 0.0, total = 0.0;
    for (int i = 0; i <= 100; ++i) {
        total += p[i];
        if (i >= intervals[0].from && i <= intervals[0].to) held += p[i];
    }
    EXPECT_GE(held / total, 0.95);
    EXPECT_LT((held - 2 * p[static_cast<int>(intervals[0].from)]) / total, 0.95) << "not the smallest";
}

// The summaries do not depend on the density's scale: scaled by a power of
// two (exact), a density far below unit area leaves every value under the
// floor the intervals' search starts from, and the search falls back to all
// the values; both give the dating's own intervals, mode and median.
TEST(Dating, SummariesDoNotDependOnTheDensitysScale)
{
    for (const arven::EpochRange range : {arven::EpochRange{0, 1900, 1}, arven::EpochRange{3.3, 1897.9, 2.5}}) {
        const std::vector<arven::Direction> curve = model_curve(48.85, 2.35, range);
        const arven::DatingResult r = arven::date_measurement(curve, {5.0, 62.0, 2.5}, 0.9);
        for (const arven::Density* d : {&r.dec, &r.inc, &r.combined}) {
            for (const double scale : {1.0, std::ldexp(1.0, -40), std::ldexp(1.0, 30)}) {
                SCOPED_TRACE(testing::Message() << range.step << " " << scale);
                arven::Density scaled;
                for (double v : d->value) scaled.value.push_back(v * scale);
                arven::summarise_density(r.epochs, 0.9, scaled);
                EXPECT_EQ(arven::intervals_text(scaled.hpd, 1), arven::intervals_text(d->hpd, 1));
                EXPECT_EQ(scaled.mode, d->mode);
                EXPECT_EQ(scaled.median, d->median);
            }
        }
    }
}

// The intervals' search leaves out the values below a floor derived from the
// level and the mass.  A spike holding under, just under, at and over the
// level above a sloping tail puts the level in the tail (just above the
// floor) or at the spike; the summary gives the intervals of hpd_intervals,
// also with a workspace filled before by the search of a density spread over
// many octaves, and for the density scaled far below unit area.
TEST(Dating, SearchAboveTheFloorGivesTheSameIntervalsEverywhere)
{
    std::vector<double> t(1901), w(t.size(), 1.0), half_steps(t.size(), 0.5);
    std::iota(t.begin(), t.end(), 0.0);
    w.front() = w.back() = 0.5;
    half_steps.back() = 0.0;
    const arven::SummaryEpochs e{t.data(), w.data(), half_steps.data(), t.size()};
    std::vector<double> spread(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) spread[i] = std::exp2(-static_cast<double>(i) / 30.0);
    for (const double level : {0.95, 0.68, 0.5}) {
        for (const double spike_mass : {level - 0.2, level - 0.03, level - 1e-3, level, level + 1e-3}) {
            SCOPED_TRACE(testing::Message() << level << " " << spike_mass);
            arven::Density d;
            d.value.resize(t.size());
            for (std::size_t i = 0; i < t.size(); ++i) d.value[i] = (1.0 - spike_mass) * (0.5 + t[i] / 1900.0) / 1900.0;
            for (int i = 700; i < 710; ++i) d.value[i] += spike_mass / 10.0;
            const std::vector<arven::Interval> every_band = arven::hpd_intervals(t, d.value, level);
            arven::summarise_density(t, level, d);
            EXPECT_EQ(arven::intervals_text(d.hpd, 0), arven::intervals_text(every_band, 0));

            arven::SummaryWorkspace reused;
            arven::hpd_level(e, spread.data(), 0.999, reused);
            arven::Density again;
            arven::summarise_density_values(e, d.value.data(), level, reused, again);
            EXPECT_EQ(arven::intervals_text(again.hpd, 0), arven::intervals_text(every_band, 0));
            EXPECT_EQ(again.median, d.median);

            std::vector<double> tiny(d.value);
            for (double& v : tiny) v = std::ldexp(v, -60);
            arven::Density from_tiny;
            arven::summarise_density_values(e, tiny.data(), level, reused, from_tiny);
            EXPECT_EQ(arven::intervals_text(from_tiny.hpd, 0), arven::intervals_text(every_band, 0));
        }
    }
}

// The dating's eight-wide and four-wide loops give the bits of its
// one-at-a-time loops: densities, intervals, modes, medians and
// chi-squares, over ranges of every length modulo eight (the last epochs go
// four-wide, then one at a time), near and far measurements (densities that
// underflow among normal ones), and declinations beyond half a turn (one at
// a time throughout).  Where the processor has no AVX-512 the eight-wide run
// is four-wide, where it has no AVX2 every run is one at a time.
TEST(Dating, EightWideFourWideAndOneAtATimeLoopsAgreeBitForBit)
{
    const arven::EpochRange ranges[] = {{0, 1900, 1},  {0, 1899, 1},  {0, 1898, 1},  {0, 1897, 1},
                                        {0, 1896, 1},  {0, 1895, 1},  {0, 1894, 1},  {3.3, 1897.9, 2.5},
                                        {100, 110, 1}, {500, 501, 1}, {500, 504, 1}, {0, 1900, 7}};
    const arven::Measurement measurements[] = {{5.0, 62.0, 2.5},   {150.0, -30.0, 2.0}, {-2.0, 55.0, 0.05},
                                               {179.9, 60.0, 4.0}, {200.0, 60.0, 4.0},  {0.0, 89.9, 170.0},
                                               {10.0, -89.0, 1.0}};
    for (const arven::EpochRange& range : ranges) {
        const arven::PlacedEpochs table = arven::placed_epochs(arven_test::bundled_model(), arven::epochs_of(range));
        const arven::DatingEpochs epochs = arven::dating_epochs(table.epochs);
        arven::CurveWorkspace curve_work;
        arven::SiteCurve curve;
        arven::curve_columns(arven::make_site(48.85, 2.35), table, curve_work, curve, arven::CurveForm::dating);
        for (const arven::Measurement& m : measurements) {
            for (const double level : {0.5, 0.95, 0.999}) {
                SCOPED_TRACE(testing::Message() << range.from << ".." << range.to << " by " << range.step << ", dec "
                                                << m.dec << ", inc " << m.inc << ", a95 " << m.a95 << ", " << level);
                arven::DatingWorkspace eight, four, single;
                four.eight_wide_loops = false;
                single.summary.wide_loops = false;
                arven::DatingResult a, a4, b;
                arven::date_curve(epochs, curve, m, level, eight, a);
                arven::date_curve(epochs, curve, m, level, four, a4);
                arven::date_curve(epochs, curve, m, level, single, b);
                for (const auto& [x, y] :
                     {std::pair{&a.dec, &b.dec}, std::pair{&a.inc, &b.inc}, std::pair{&a.combined, &b.combined},
                      std::pair{&a4.dec, &b.dec}, std::pair{&a4.inc, &b.inc}, std::pair{&a4.combined, &b.combined}}) {
                    EXPECT_EQ(x->value, y->value);
                    ASSERT_EQ(x->hpd.size(), y->hpd.size());
                    for (std::size_t i = 0; i < x->hpd.size(); ++i) {
                        EXPECT_EQ(x->hpd[i].from, y->hpd[i].from);
                        EXPECT_EQ(x->hpd[i].to, y->hpd[i].to);
                        EXPECT_EQ(x->hpd[i].cut_at_start, y->hpd[i].cut_at_start);
                        EXPECT_EQ(x->hpd[i].cut_at_end, y->hpd[i].cut_at_end);
                    }
                    EXPECT_EQ(x->mode, y->mode);
                    EXPECT_EQ(x->median, y->median);
                    EXPECT_EQ(x->min_chi2, y->min_chi2);
                    EXPECT_EQ(x->p_value, y->p_value);
                }
            }
        }
    }
}

// Curves filled by hand, whose declinations the dating looks at itself: one
// whose declinations run from 0 to 360 degrees goes one at a time, one
// within [-180, 180] four-wide, and both give the one-at-a-time bits, as the
// site curve's own does.
TEST(Dating, DeclinationsBeyondHalfATurnGiveTheOneAtATimeBits)
{
    const arven::PlacedEpochs table = arven::placed_epochs(arven_test::bundled_model(), arven::epochs_of({0, 1900, 1}));
    const arven::DatingEpochs epochs = arven::dating_epochs(table.epochs);
    arven::CurveWorkspace curve_work;
    arven::SiteCurve paris;
    arven::curve_columns(arven::make_site(48.85, 2.35), table, curve_work, paris, arven::CurveForm::dating);
    ASSERT_TRUE(paris.dec_within_half_turn);
    arven::SiteCurve by_hand = paris;
    by_hand.dec_within_half_turn = false;
    arven::SiteCurve turned = by_hand;
    for (double& d : turned.dec) d = d < 0.0 ? d + 360.0 : d;
    ASSERT_NE(turned.dec, paris.dec);
    for (const arven::SiteCurve* curve : {&paris, &by_hand, &turned}) {
        for (const arven::Measurement& m :
             {arven::Measurement{5.0, 62.0, 2.5}, arven::Measurement{150.0, -30.0, 2.0},
              arven::Measurement{-2.0, 64.0, 0.05}, arven::Measurement{355.0, 60.0, 3.0}}) {
            SCOPED_TRACE(testing::Message() << (curve == &paris     ? "site curve"
                                                : curve == &by_hand ? "by hand"
                                                                    : "turned")
                                            << " " << m.dec);
            arven::DatingWorkspace wide, single;
            single.summary.wide_loops = false;
            arven::DatingResult a, b;
            arven::date_curve(epochs, *curve, m, 0.95, wide, a);
            arven::date_curve(epochs, *curve, m, 0.95, single, b);
            EXPECT_EQ(a.dec.value, b.dec.value);
            EXPECT_EQ(a.inc.value, b.inc.value);
            EXPECT_EQ(a.combined.value, b.combined.value);
            EXPECT_EQ(a.combined.min_chi2, b.combined.min_chi2);
        }
    }
}

// The last epochs, fewer than four, go four-wide as a group padded with
// copies at weight zero.  Where the last epoch's densities are not finite (a
// hand-made curve without model error there, under a measurement whose
// variance is subnormal) the results keep the one-at-a-time bits, NaNs
// included.
TEST(Dating, ALastEpochWithoutFiniteDensitiesGivesTheOneAtATimeBits)
{
    const arven::PlacedEpochs table = arven::placed_epochs(arven_test::bundled_model(), arven::epochs_of({0, 1900, 1}));
    const arven::DatingEpochs epochs = arven::dating_epochs(table.epochs);
    ASSERT_EQ(epochs.epochs.size() % 4, 1U);
    arven::CurveWorkspace curve_work;
    arven::SiteCurve curve;
    arven::curve_columns(arven::make_site(48.85, 2.35), table, curve_work, curve, arven::CurveForm::dating);
    curve.var_dec.back() = 0.0;
    curve.var_inc.back() = 0.0;
    const arven::Measurement m{curve.dec.back(), curve.inc.back(), 1e-160};
    arven::DatingWorkspace wide, single;
    single.summary.wide_loops = false;
    arven::DatingResult a, b;
    arven::date_curve(epochs, curve, m, 0.95, wide, a);
    arven::date_curve(epochs, curve, m, 0.95, single, b);
    const auto same_bits = [](const std::vector<double>& x, const std::vector<double>& y) {
        return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](double u, double v) {
                   return std::bit_cast<std::uint64_t>(u) == std::bit_cast<std::uint64_t>(v);
               });
    };
    EXPECT_TRUE(same_bits(a.dec.value, b.dec.value));
    EXPECT_TRUE(same_bits(a.inc.value, b.inc.value));
    EXPECT_TRUE(same_bits(a.combined.value, b.combined.value));
    EXPECT_TRUE(same_bits({a.combined.min_chi2, a.combined.mode, a.combined.median},
                          {b.combined.min_chi2, b.combined.mode, b.combined.median}));
}

TEST(Dating, MeasurementsOutsideTheirPhysicalRangesAreRejected)
{
    const arven::Measurement bad[] = {{0, 90, 2},   {0, -90, 2},           {0, 95, 2},          {0, 60, 0}, {0, 60, -1},
                                      {0, 60, 180}, {std::nan(""), 60, 2}, {0, std::nan(""), 2}};
    for (const auto& m : bad) EXPECT_THROW(arven::check_measurement(m), arven::Error);
    EXPECT_NO_THROW(arven::check_measurement({350, -89.9, 0.1}));
}

TEST(Dating, CommandWritesSummaryTableAndRejectsBadInput)
{
    arven_test::Scratch dir;
    auto common = arven_test::common_options();
    common.out = (dir / "densities.csv").string();
    arven::DateOptions options = arven_test::paris_measurement();
    const auto ok = arven_test::run_date(common, options);
    ASSERT_EQ(ok.status, 0) << ok.err;
    EXPECT_NE(ok.out.find("95 % highest-density intervals:\n  combined:    "), std::string::npos) << ok.out;
    EXPECT_EQ(ok.err, "");
    const std::string table = arven_test::read_file(dir / "densities.csv");
    EXPECT_NE(table.find("# coefficient file sha256: 3e732c13"), std::string::npos);
    EXPECT_NE(table.find("\n# coefficients: demonstration coefficients fitted to the global model ARCH10k.1"),
              std::string::npos);
    EXPECT_NE(table.find("\nepoch,dec,inc,edec,einc,p_dec,p_inc,p\n0,"), std::string::npos);
    EXPECT_NE(table.find("\n1900,"), std::string::npos);

    common.out.clear();
    auto missing = options;
    missing.a95.reset();
    auto steep = options;
    steep.inc = 90.0;
    auto far = options;
    far.lat = -10.0;
    for (const auto& o : {missing, steep, far}) {
        const auto outcome = arven_test::run_date(common, o);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err.rfind("arven: error: ", 0), 0u) << outcome.err;
    }
}

// Storage reused from one dating to the next (as a batch reuses it) leaves
// nothing behind: each result is that of a fresh dating of its measurement.
TEST(Dating, ReusedStorageGivesTheResultOfAFreshDating)
{
    const arven::PlacedEpochs table = arven::placed_epochs(arven_test::bundled_model(), arven::epochs_of({0, 1900, 1}));
    const arven::DatingEpochs epochs = arven::dating_epochs(table.epochs);
    arven::CurveWorkspace curve_work;
    arven::DatingWorkspace work;
    arven::DatingResult reused;
    const struct {
        double lat, lon;
        arven::Measurement m;
        double level;
    } cases[] = {{48.85, 2.35, {5.0, 62.0, 2.5}, 0.95},
                 {48.85, 2.35, {150.0, -30.0, 2.0}, 0.95},  // far from every epoch
                 {41.9, 12.5, {-2.0, 55.0, 3.0}, 0.68},
                 {52.5, 13.4, {-8.5, 70.2, 1.8}, 0.99}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lat << " " << c.m.dec << " " << c.level);
        const arven::Site site = arven::make_site(c.lat, c.lon);
        arven::SiteCurve curve;
        arven::curve_columns(site, table, curve_work, curve, arven::CurveForm::dating);
        arven::date_curve(epochs, curve, c.m, c.level, work, reused);
        const arven::DatingResult fresh = arven::date_at_site(site, table, c.m, c.level);
        EXPECT_EQ(reused.epochs, fresh.epochs);
        for (const auto& [a, b] : {std::pair{&reused.dec, &fresh.dec}, std::pair{&reused.inc, &fresh.inc},
                                   std::pair{&reused.combined, &fresh.combined}}) {
            EXPECT_EQ(a->value, b->value);
            EXPECT_EQ(arven::intervals_text(a->hpd, 0), arven::intervals_text(b->hpd, 0));
            EXPECT_EQ(a->mode, b->mode);
            EXPECT_EQ(a->median, b->median);
            EXPECT_EQ(a->min_chi2, b->min_chi2);
        }
    }
}

}  // namespace
