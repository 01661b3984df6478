// A site's curve from the record sums against the model evaluated afresh at
// every epoch: sites across the cap (its pole's latitude and meridian, its
// rim, the map's corners) and epochs on records, between them, and at both
// ends of the history.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "fieldwork/regional_model.hpp"
#include "fieldwork/small_turn.hpp"
#include "scratch.hpp"

namespace {

// Units in the last place between a and b (0 when equal).
double ulps(double a, double b)
{
    return std::fabs(a - b) / std::fabs(std::nextafter(b, 2.0 * b + 1.0) - b);
}

// Coefficients whose field at `site` runs through the physical components
// path(r) = {north, east, down} (nT) at record r, with errors that change
// from record to record: turns across the half turn, turns of many degrees
// per record, a horizontal field that shrinks through zero, an inclination
// that changes sign.
model::CoefficientRecords awkward_records(const arven::Site& site)
{
    // The field of one unit of three coefficients (along the vertical, north
    // and east at the cap's pole), solved for the three that give a record's
    // components.
    constexpr std::size_t terms[3] = {0, 2, 3};
    double m[3][3];
    for (std::size_t j = 0; j < 3; ++j) {
        model::CoefficientRecord unit{};
        unit[terms[j]] = 1.0;
        const model::Field f = model::field(site, unit);
        m[0][j] = -f.x;
        m[1][j] = -f.y;
        m[2][j] = -f.z;
    }
    const auto det = [](const double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double whole = det(m);
    auto records = std::make_unique<model::CoefficientRecords>();
    for (std::size_t r = 0; r < model::NRECORDS; ++r) {
        const double x = static_cast<double>(r);
        const double deg = geometry::DEGREE;
        double target[3];
        if (r < 95) {  // the declination turns through 180 degrees, 0.3 degrees a record
            const double a = (170.0 + 0.3 * x) * deg;
            target[0] = 20000.0 * std::cos(a);
            target[1] = 20000.0 * std::sin(a);
            target[2] = 40000.0;
        } else if (r < 190) {  // 40 degrees a record, a quarter turn and more in some intervals
            const double a = 40.0 * x * deg + 0.01 * x * x * deg;
            target[0] = 25000.0 * std::cos(a);
            target[1] = 25000.0 * std::sin(a);
            target[2] = 30000.0;
        } else if (r < 285) {  // the horizontal field passes close to zero
            target[0] = 50.0 * (x - 237.5);
            target[1] = 0.02 * (x - 230.0);
            target[2] = 45000.0;
        } else {  // the inclination changes sign
            target[0] = 21000.0;
            target[1] = -3000.0 + 10.0 * x;
            target[2] = 30000.0 * std::cos(0.07 * (x - 285.0));
        }
        model::CoefficientRecord& rec = (*records)[r];
        for (std::size_t j = 0; j < 3; ++j) {
            double a[3][3];
            for (std::size_t i = 0; i < 3; ++i) {
                for (std::size_t k = 0; k < 3; ++k) a[i][k] = k == j ? target[i] : m[i][k];
            }
            rec[terms[j]] = det(a) / whole;
        }
        for (std::size_t j = 0; j < model::NBASIS; ++j) rec[model::NBASIS + j] = 0.5 + 0.25 * std::sin(0.3 * x + j);
    }
    return *records;
}

// Epochs every 0.7 years, on every record, and at both ends.
std::vector<double> sweep_epochs()
{
    std::vector<double> epochs;
    for (double t = 0.0; t < 1900.0; t += 0.7) epochs.push_back(t);
    for (double t = 0.0; t <= 1900.0; t += 5.0) epochs.push_back(t);
    epochs.push_back(1900.0);
    epochs.push_back(std::nextafter(1900.0, 0.0));
    std::sort(epochs.begin(), epochs.end());
    return epochs;
}

// The curve's columns bit for bit alike.
void expect_same_bits(const arven::SiteCurve& a, const arven::SiteCurve& b)
{
    ASSERT_EQ(a.size(), b.size());
    const auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    for (auto column : {&arven::SiteCurve::dec, &arven::SiteCurve::inc, &arven::SiteCurve::edec,
                        &arven::SiteCurve::einc, &arven::SiteCurve::north, &arven::SiteCurve::east,
                        &arven::SiteCurve::down, &arven::SiteCurve::var_dec, &arven::SiteCurve::var_inc}) {
        const std::vector<double>&x = a.*column, &y = b.*column;
        ASSERT_EQ(x.size(), y.size());
        for (std::size_t k = 0; k < x.size(); ++k) ASSERT_TRUE(same(x[k], y[k])) << k << ": " << x[k] << " " << y[k];
    }
}

TEST(SiteCurve, AgreesWithTheEvaluationAtEachEpoch)
{
    const arven::Model& model = arven_test::bundled_model();
    // Epochs: every record and several points between each pair (a step that
    // is not a divisor of the record spacing), and the two ends.
    const std::vector<double> epochs = sweep_epochs();
    const arven::PlacedEpochs table = arven::placed_epochs(model, epochs);

    const double sites[][2] = {{45.0, 8.0},   {45.0, -10.0}, {30.0, 8.0},   {35.0, -15.0}, {60.0, 30.0},
                               {48.85, 2.35}, {41.9, 12.5},  {64.0, 20.0},  {10.0, 5.0},   {52.5, 13.4},
                               {38.1, 23.7},  {55.0, -20.0}, {44.99, 8.01}, {80.0, 0.0},   {36.0, 29.9}};
    arven::CurveWorkspace work;
    arven::SiteCurve curve;
    double worst_component = 0.0, worst_angle = 0.0, worst_error = 0.0;
    for (const auto& s : sites) {
        if (::model::cap_distance(s[0], s[1]) > arven::CAP_HALF_ANGLE) continue;
        SCOPED_TRACE(testing::Message() << "site " << s[0] << ", " << s[1]);
        const arven::Site site = arven::make_site(s[0], s[1]);
        arven::curve_columns(site, table, work, curve);
        ASSERT_EQ(curve.size(), epochs.size());
        for (std::size_t k = 0; k < epochs.size(); ++k) {
            const arven::Direction d = arven::direction_at(site, model.history().at(epochs[k]), epochs[k]);
            // Components against the field's strength, angles against a
            // half turn, errors against themselves.
            const double F = std::sqrt(d.north * d.north + d.east * d.east + d.down * d.down);
            worst_component = std::max({worst_component, std::fabs(curve.north[k] - d.north) / F,
                                        std::fabs(curve.east[k] - d.east) / F, std::fabs(curve.down[k] - d.down) / F});
            worst_angle = std::max(
                {worst_angle, std::fabs(curve.dec[k] - d.dec) / 180.0, std::fabs(curve.inc[k] - d.inc) / 180.0});
            worst_error = std::max(
                {worst_error, std::fabs(curve.edec[k] - d.edec) / d.edec, std::fabs(curve.einc[k] - d.einc) / d.einc});
            ASSERT_TRUE(worst_component <= 1e-12 && worst_angle <= 1e-12 && worst_error <= 1e-12)
                << "epoch " << epochs[k] << ": dec " << curve.dec[k] << " / " << d.dec << ", inc " << curve.inc[k]
                << " / " << d.inc << ", edec " << curve.edec[k] << " / " << d.edec << ", einc " << curve.einc[k]
                << " / " << d.einc;
        }
    }
    std::printf("worst relative differences: components %.3g, angles %.3g, errors %.3g\n", worst_component, worst_angle,
                worst_error);
}

// The last epoch of the history reads the last record itself, and an epoch
// on a record reads that record, whatever the range's other epochs are.
TEST(SiteCurve, EpochsOnRecordsAreThoseRecords)
{
    const arven::Model& model = arven_test::bundled_model();
    const arven::PlacedEpochs table = arven::placed_epochs(model, {1900.0, 0.0, 1234.5, 5.0});
    EXPECT_EQ(table.placement.record, (std::vector<std::uint32_t>{380, 0, 246, 1}));
    EXPECT_EQ(table.placement.weight[0], 0.0);
    EXPECT_EQ(table.placement.weight[1], 0.0);
    EXPECT_NEAR(table.placement.weight[2], 0.9, 1e-12);
    EXPECT_EQ(table.placement.weight[3], 0.0);
    const arven::Site site = arven::make_site(50.0, 0.0);
    arven::CurveWorkspace work;
    arven::SiteCurve curve;
    arven::curve_columns(site, table, work, curve);
    const ::model::Field last = ::model::field(site, model.history().records().back());
    EXPECT_DOUBLE_EQ(curve.north[0], -last.x);
    EXPECT_DOUBLE_EQ(curve.down[0], -last.z);
    EXPECT_DOUBLE_EQ(curve.einc[0], last.inclination_error);
}

// An epoch's values do not depend on where it stands among the epochs (the
// leading groups of four and the rest take different loops).
TEST(SiteCurve, AnEpochsValuesDoNotDependOnItsPlace)
{
    const arven::Model& model = arven_test::bundled_model();
    const std::vector<double> epochs{3.0, 611.25, 1024.0, 1899.5, 1900.0, 0.0, 777.7};
    std::vector<double> turned(epochs.begin() + 4, epochs.end());
    turned.insert(turned.end(), epochs.begin(), epochs.begin() + 4);
    const arven::Site site = arven::make_site(44.0, 1.5);
    arven::CurveWorkspace work;
    arven::SiteCurve a, b;
    arven::curve_columns(site, arven::placed_epochs(model, epochs), work, a);
    arven::curve_columns(site, arven::placed_epochs(model, turned), work, b);
    for (std::size_t k = 0; k < epochs.size(); ++k) {
        const std::size_t t = (k + 3) % epochs.size();  // where epochs[k] stands in `turned`
        SCOPED_TRACE(epochs[k]);
        ASSERT_EQ(turned[t], epochs[k]);
        EXPECT_EQ(a.dec[k], b.dec[t]);
        EXPECT_EQ(a.inc[k], b.inc[t]);
        EXPECT_EQ(a.edec[k], b.edec[t]);
        EXPECT_EQ(a.einc[k], b.einc[t]);
        EXPECT_EQ(a.north[k], b.north[t]);
        EXPECT_EQ(a.down[k], b.down[t]);
    }
}

// The arctangent of a small turn against the standard library's, over its
// range and a little beyond, near zero and at the smallest numbers.
TEST(SiteCurve, SmallTurnArctangentIsWithinAnUlp)
{
    const auto series = [](double t) {
        return arven::small_arctangent(
            t, [](double a, double b, double c) { return std::fma(a, b, c); }, [](double a, double b) { return a * b; },
            [](double x) { return x; });
    };
    double worst = 0.0;
    const double edge = 1.05 * arven::SMALL_TURN;
    for (double t = -edge; t <= edge; t += edge / 100003.0) worst = std::max(worst, ulps(series(t), std::atan(t)));
    for (double t : {1e-300, 4.9e-324, 1e-8, 1e-4, arven::SMALL_TURN, std::nextafter(arven::SMALL_TURN, 1.0)}) {
        worst = std::max({worst, ulps(series(t), std::atan(t)), ulps(series(-t), std::atan(-t))});
    }
    EXPECT_EQ(series(0.0), 0.0);
    EXPECT_LE(worst, 1.0);
    std::printf("worst error of the series: %.3g ulp\n", worst);
}

// Where the field turns across the half turn, by many degrees between
// records, or with a vanishing horizontal field, the curve's angles are the
// arctangents of its own components, and the model evaluated at each epoch;
// the declinations lie in (-180, 180], as the curve declares.
TEST(SiteCurve, AwkwardTurnsGiveTheArctangentsOfTheComponents)
{
    const arven::Site site = arven::make_site(45.0, 8.0);
    const model::CoefficientRecords records = awkward_records(site);
    const model::CoefficientHistory history = model::CoefficientHistory::from_records(records);
    const arven::RecordColumns columns = arven::record_columns(records);
    const std::vector<double> epochs = sweep_epochs();
    const arven::EpochPlacement placement = arven::place_epochs(epochs);
    arven::CurveWorkspace work;
    arven::SiteCurve curve;
    arven::site_curve(columns, placement, site, work, curve);
    EXPECT_TRUE(curve.dec_within_half_turn);

    // Both the series and the library's arctangents are in use.
    const auto intervals = static_cast<std::ptrdiff_t>(model::NRECORDS);
    const auto library_dec =
        std::count_if(work.dec.begin(), work.dec.begin() + intervals, [](double d) { return std::isnan(d); });
    const auto library_inc =
        std::count_if(work.inc.begin(), work.inc.begin() + intervals, [](double d) { return std::isnan(d); });
    EXPECT_GT(library_dec, 40);
    EXPECT_LT(library_dec, intervals - 100);
    EXPECT_GT(library_inc, 5);
    EXPECT_LT(library_inc, intervals - 100);

    double worst_dec = 0.0, worst_inc = 0.0, worst_model = 0.0;
    for (std::size_t k = 0; k < epochs.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "epoch " << epochs[k]);
        const double n = curve.north[k], e = curve.east[k], d = curve.down[k];
        double dec = std::atan2(e, n) / geometry::DEGREE;
        dec = dec <= -180.0 ? dec + 360.0 : dec;
        const double inc = std::atan(d / std::sqrt(e * e + n * n)) * 180.0 / model::ANGLE_PI;
        ASSERT_GT(curve.dec[k], -180.0);
        ASSERT_LE(curve.dec[k], 180.0);
        // Differences in degrees, a turn across the half turn counted short.
        const double dd = std::fabs(std::remainder(curve.dec[k] - dec, 360.0));
        worst_dec = std::max(worst_dec, dd);
        worst_inc = std::max(worst_inc, std::fabs(curve.inc[k] - inc));
        ASSERT_LE(dd, 1e-13);
        ASSERT_LE(std::fabs(curve.inc[k] - inc), 1e-13);
        // The model at the epoch: the angles where the horizontal field is
        // not so small that the components' last bits turn it.
        const arven::Direction m = arven::direction_at(site, history.at(epochs[k]), epochs[k]);
        if (std::hypot(m.north, m.east) > 1.0) {
            const double md = std::fabs(std::remainder(curve.dec[k] - m.dec, 360.0));
            worst_model = std::max({worst_model, md / 180.0, std::fabs(curve.inc[k] - m.inc) / 180.0});
            ASSERT_LE(worst_model, 1e-12) << curve.dec[k] << " / " << m.dec << ", " << curve.inc[k] << " / " << m.inc;
        }
    }
    std::printf("worst differences from the components' arctangents: dec %.3g, inc %.3g degrees; from the model %.3g\n",
                worst_dec, worst_inc, worst_model);
}

// The four-wide loops, the eight-wide record sums and the eight-wide epochs
// of the form for dating give the one-at-a-time loops' bits: the bundled model at sites across the
// cap (its rim, where some intervals take the library's arctangents) and the
// awkward history, over ranges of every length modulo four (the batch's
// one-year steps: modulo eight), with epochs close together (every group of
// four or eight within a few records), six years apart (some groups so,
// some spread wider), and seven years apart in descending order (every
// group spread wider).
TEST(SiteCurve, WideLoopsGiveTheOneAtATimeBits)
{
    const arven::Model& model = arven_test::bundled_model();
    const double sites[][2] = {{45.0, 8.0}, {48.85, 2.35}, {84.5, 8.0}, {5.5, 8.0}, {40.0, 60.0}, {40.0, -40.0}};
    std::vector<double> epochs = sweep_epochs();
    std::vector<double> mixed, sparse;
    for (double t = 0.0; t <= 1900.0; t += 6.0) mixed.push_back(t);
    for (double t = 1900.0; t >= 0.0; t -= 7.0) sparse.push_back(t);
    const auto near_groups = [](const arven::EpochPlacement& p) {
        return std::count_if(p.groups.begin(), p.groups.end(), [](const auto& g) { return g.near; });
    };
    const arven::EpochPlacement close = arven::place_epochs(epochs), some_near = arven::place_epochs(mixed),
                                spread = arven::place_epochs(sparse);
    EXPECT_TRUE(close.every_group_near);
    EXPECT_FALSE(some_near.every_group_near);
    EXPECT_GT(near_groups(some_near), 0);
    EXPECT_FALSE(spread.every_group_near);
    EXPECT_EQ(near_groups(spread), 0);
    std::vector<double> years;
    for (double t = 0.0; t <= 1900.0; t += 1.0) years.push_back(t);
    for (const auto& s : sites) {
        SCOPED_TRACE(testing::Message() << "site " << s[0] << ", " << s[1]);
        const arven::Site site = arven::make_site(s[0], s[1]);
        for (std::size_t drop = 0; drop < 20; ++drop) {
            const std::vector<double>& from = drop < 4 ? epochs : drop < 8 ? mixed : drop < 12 ? sparse : years;
            const std::vector<double> some(from.begin() + (drop < 12 ? drop % 4 : drop - 12), from.end());
            const arven::PlacedEpochs table = arven::placed_epochs(model, some);
            arven::CurveWorkspace wide, four, single;
            four.eight_wide_loops = false;
            single.wide_loops = false;
            for (const arven::CurveForm form : {arven::CurveForm::full, arven::CurveForm::dating}) {
                arven::SiteCurve a, a4, b;
                arven::curve_columns(site, table, wide, a, form);
                arven::curve_columns(site, table, four, a4, form);
                arven::curve_columns(site, table, single, b, form);
                expect_same_bits(a, b);
                expect_same_bits(a4, b);
            }
        }
    }
    const arven::Site site = arven::make_site(45.0, 8.0);
    const model::CoefficientRecords records = awkward_records(site);
    const arven::RecordColumns columns = arven::record_columns(records);
    std::reverse(epochs.begin(), epochs.end());
    const arven::EpochPlacement placement = arven::place_epochs(epochs);
    arven::CurveWorkspace wide, single;
    single.wide_loops = false;
    for (const arven::CurveForm form : {arven::CurveForm::full, arven::CurveForm::dating}) {
        arven::SiteCurve a, b;
        arven::site_curve(columns, placement, site, wide, a, form);
        arven::site_curve(columns, placement, site, single, b, form);
        expect_same_bits(a, b);
    }
}

// The form for dating holds the full curve's angles, bit for bit, and the
// one-sigma variances of its 95 % errors, (e / 1.96)^2, to rounding: the
// bundled model across the cap and the awkward history, one at a time and
// four-wide.
TEST(SiteCurve, DatingFormHoldsTheFullCurvesAnglesAndVariances)
{
    const arven::Site paris = arven::make_site(48.85, 2.35);
    const model::CoefficientRecords awkward = awkward_records(arven::make_site(45.0, 8.0));
    const arven::RecordColumns awkward_columns = arven::record_columns(awkward);
    const arven::RecordColumns& bundled = *arven_test::bundled_model().columns();
    const struct {
        const arven::RecordColumns* columns;
        arven::Site site;
    } cases[] = {{&bundled, paris},
                 {&bundled, arven::make_site(84.5, 8.0)},
                 {&bundled, arven::make_site(40.0, -40.0)},
                 {&awkward_columns, arven::make_site(45.0, 8.0)}};
    const arven::EpochPlacement placement = arven::place_epochs(sweep_epochs());
    const double per_sigma2 = 1.0 / (model::SIGMA_PER_95 * model::SIGMA_PER_95);
    double worst = 0.0;
    for (const auto& c : cases) {
        for (const bool wide_loops : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << c.site.latitude << ", " << c.site.longitude << (wide_loops ? " wide" : ""));
            arven::CurveWorkspace work;
            work.wide_loops = wide_loops;
            arven::SiteCurve full, dating;
            arven::site_curve(*c.columns, placement, c.site, work, full);
            arven::site_curve(*c.columns, placement, c.site, work, dating, arven::CurveForm::dating);
            ASSERT_EQ(dating.size(), full.size());
            EXPECT_TRUE(full.var_dec.empty() && full.var_inc.empty());
            EXPECT_TRUE(dating.edec.empty() && dating.einc.empty() && dating.north.empty() && dating.east.empty() &&
                        dating.down.empty());
            EXPECT_EQ(dating.dec, full.dec);
            EXPECT_EQ(dating.inc, full.inc);
            ASSERT_EQ(dating.var_dec.size(), full.size());
            ASSERT_EQ(dating.var_inc.size(), full.size());
            for (std::size_t k = 0; k < full.size(); ++k) {
                const double vd = full.edec[k] * full.edec[k] * per_sigma2;
                const double vi = full.einc[k] * full.einc[k] * per_sigma2;
                worst =
                    std::max({worst, std::fabs(dating.var_dec[k] - vd) / vd, std::fabs(dating.var_inc[k] - vi) / vi});
                ASSERT_LE(worst, 1e-14) << k << ": " << dating.var_dec[k] << " / " << vd << ", " << dating.var_inc[k]
                                        << " / " << vi;
            }
        }
    }
    std::printf("worst relative difference of the dating form's variances: %.3g\n", worst);
}

}  // namespace
