// A site's curve from the record sums against the model evaluated afresh at
// every epoch: sites across the cap (its pole's latitude and meridian, its
// rim, the map's corners) and epochs on records, between them, and at both
// ends of the history.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "arven/model.hpp"
#include "scratch.hpp"

namespace {

TEST(SiteCurve, AgreesWithTheEvaluationAtEachEpoch)
{
    const arven::Model& model = arven_test::bundled_model();
    // Epochs: every record and several points between each pair (a step that
    // is not a divisor of the record spacing), and the two ends.
    std::vector<double> epochs;
    for (double t = 0.0; t < 1900.0; t += 0.7) epochs.push_back(t);
    for (double t = 0.0; t <= 1900.0; t += 5.0) epochs.push_back(t);
    epochs.push_back(1900.0);
    epochs.push_back(std::nextafter(1900.0, 0.0));
    std::sort(epochs.begin(), epochs.end());
    const arven::EpochTable table = arven::epoch_table(model, epochs);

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
    const arven::EpochTable table = arven::epoch_table(model, {1900.0, 0.0, 1234.5, 5.0});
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
    EXPECT_DOUBLE_EQ(curve.north[0], -last.X);
    EXPECT_DOUBLE_EQ(curve.down[0], -last.Z);
    EXPECT_DOUBLE_EQ(curve.einc[0], last.EINC);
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
    arven::curve_columns(site, arven::epoch_table(model, epochs), work, a);
    arven::curve_columns(site, arven::epoch_table(model, turned), work, b);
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

}  // namespace
