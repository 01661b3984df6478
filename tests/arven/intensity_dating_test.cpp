// Dating with intensity against a curve whose densities are known in closed
// form: F rising linearly in time makes p_F a Gaussian in time.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "fieldwork/intensity_dating.hpp"
#include "request/measurement.hpp"

namespace {

// F = 40 + 0.01 t microtesla for t = 0..2000 AD by years; the direction turns
// uniformly: dec = -10 + 0.01 t, inc = 60 (degrees).
std::vector<arven::FieldPoint> linear_curve()
{
    std::vector<arven::FieldPoint> curve;
    for (int t = 0; t <= 2000; ++t) {
        arven::FieldPoint p;
        p.epoch = t;
        p.dec = -10.0 + 0.01 * t;
        p.inc = 60.0;
        p.f = 40.0 + 0.01 * t;
        curve.push_back(p);
    }
    return curve;
}

TEST(IntensityDating, IntensityAloneGivesTheGaussianInterval)
{
    // F = 50 +/- 1 microtesla: a Gaussian in t about 1000 with sigma 100
    // years (sqrt(2) 100 with a stated model sigma of 1 microtesla), whose
    // 95 % interval is the mean +/- 1.96 sigma.
    const struct {
        double model_sigma_f;
        double half_width;  // years
    } cases[] = {{0.0, 196.0}, {1.0, 196.0 * std::sqrt(2.0)}};
    for (const auto& c : cases) {
        const arven::IntensityDatingResult r =
            arven::date_with_intensity(linear_curve(), std::nullopt, arven::IntensityMeasurement{50.0, 1.0},
                                       arven::ModelSigma{0.0, 0.0, c.model_sigma_f});
        ASSERT_TRUE(r.f);
        EXPECT_FALSE(r.dec);
        EXPECT_FALSE(r.inc);
        ASSERT_EQ(r.combined.hpd.size(), 1u);
        EXPECT_NEAR(r.combined.hpd[0].from, 1000.0 - c.half_width, 1.0);
        EXPECT_NEAR(r.combined.hpd[0].to, 1000.0 + c.half_width, 1.0);
        EXPECT_EQ(r.combined.value, r.f->value) << "one component: the combined density is that component";
        double area = 0.0;
        for (std::size_t k = 0; k + 1 < r.epochs.size(); ++k) area += 0.5 * (r.f->value[k] + r.f->value[k + 1]);
        EXPECT_NEAR(area, 1.0, 1e-12);
    }
}

TEST(IntensityDating, DirectionAndIntensityCombine)
{
    // Declination 0 at t = 1000; a95 2.448 gives sigma_I = 1 and sigma_D = 2
    // degrees (cos 60 = 1/2), so p_dec alone is a Gaussian of sigma 200
    // years, and with F (sigma 100 years) the product has sigma 89.4 years.
    const arven::IntensityDatingResult r =
        arven::date_with_intensity(linear_curve(), arven::Measurement{0.0, 60.0, 2.448},
                                   arven::IntensityMeasurement{50.0, 1.0}, arven::ModelSigma{});
    ASSERT_TRUE(r.dec && r.inc && r.f);
    ASSERT_EQ(r.dec->hpd.size(), 1u);
    EXPECT_NEAR(r.dec->hpd[0].to - 1000.0, 1.96 * 200.0, 1.0);
    EXPECT_NEAR(r.inc->min_chi2, 0.0, 1e-12);
    EXPECT_NEAR(r.combined.mode, 1000.0, 0.5);
    ASSERT_EQ(r.combined.hpd.size(), 1u);
    const double sigma = 1.0 / std::sqrt(1.0 / (200.0 * 200.0) + 1.0 / (100.0 * 100.0));
    EXPECT_NEAR(r.combined.hpd[0].from, 1000.0 - 1.96 * sigma, 1.0);
    EXPECT_NEAR(r.combined.hpd[0].to, 1000.0 + 1.96 * sigma, 1.0);
}

// A model's own errors join the measurement's and the stated ones in
// quadrature, and the combined density keeps their correlation: with D and
// F both off by 0.01 t years from the truth at 1000 AD, the joint variance
// of t is 1e4 / (u^T S^-1 u) with u = (1, 1) over (D, F) and S the sum of
// the measurement's variances (4 degrees^2, 1 microtesla^2) and the model's
// covariance [[1, rho], [rho, 1]]: a positive correlation widens the
// interval, since the two components then share part of their error.
TEST(IntensityDating, ModelErrorsJoinInQuadratureAndKeepTheirCorrelation)
{
    const struct {
        double own_f, stated_f, rho;
        bool direction;
        double sigma_years;
    } cases[] = {
        {1.0, 0.0, 0.0, false, 100.0 * std::sqrt(2.0)},
        {1.0, 1.0, 0.0, false, 100.0 * std::sqrt(3.0)},
        {1.0, 0.0, 0.0, true, 100.0 / std::sqrt(7.0 / 10.0)},
        {1.0, 0.0, 0.9, true, 100.0 / std::sqrt((7.0 - 1.8) / (10.0 - 0.81))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rho);
        std::vector<arven::FieldPoint> curve = linear_curve();
        for (arven::FieldPoint& p : curve) {
            p.sigma_f = c.own_f;
            p.sigma_dec = 1.0;
            p.sigma_inc = 1.0;
            p.cov_dec_f = c.rho;
        }
        const arven::IntensityDatingResult r = arven::date_with_intensity(
            curve, c.direction ? std::optional(arven::Measurement{0.0, 60.0, 2.448}) : std::nullopt,
            arven::IntensityMeasurement{50.0, 1.0}, arven::ModelSigma{0.0, 0.0, c.stated_f});
        ASSERT_EQ(r.combined.hpd.size(), 1u);
        EXPECT_NEAR(r.combined.hpd[0].from, 1000.0 - 1.96 * c.sigma_years, 1.0);
        EXPECT_NEAR(r.combined.hpd[0].to, 1000.0 + 1.96 * c.sigma_years, 1.0);
    }
}

TEST(IntensityDating, FarMeasurementsStillGetIntervalsAndAPoorFit)
{
    // Each component fits somewhere, but never at the same epoch: the
    // combination keeps its density and intervals, with a p-value that says
    // how poor the best epoch is.  The p-values follow chi-square with one
    // degree of freedom per component.
    const arven::IntensityDatingResult apart =
        arven::date_with_intensity(linear_curve(), arven::Measurement{-10.0, 60.0, 2.448},
                                   arven::IntensityMeasurement{60.0, 1.0}, arven::ModelSigma{});
    EXPECT_NEAR(apart.dec->min_chi2, 0.0, 1e-12);
    EXPECT_EQ(apart.dec->p_value, 1.0);
    EXPECT_FALSE(apart.combined.hpd.empty());
    EXPECT_LT(apart.combined.p_value, arven::POOR_FIT_P_VALUE);
    EXPECT_NEAR(apart.combined.p_value, arven::chi_square_tail(apart.combined.min_chi2, 3), 1e-15);

    const struct {
        double x;
        int dof;
        double p;
    } points[] = {{3.841458820694124, 1, 0.05},
                  {5.991464547107979, 2, 0.05},
                  {7.814727903251178, 3, 0.05},
                  {1.0, 3, 0.8012519569012008},
                  {0.0, 2, 1.0},
                  {-1e-13, 1, 1.0}};
    for (const auto& c : points) EXPECT_NEAR(arven::chi_square_tail(c.x, c.dof), c.p, 1e-12) << c.x << " " << c.dof;

    // Mode and median of a symmetric density sit at its centre; a level of
    // 0.68 gives the one-sigma interval.
    const arven::IntensityDatingResult one_sigma = arven::date_with_intensity(
        linear_curve(), std::nullopt, arven::IntensityMeasurement{50.0, 1.0}, arven::ModelSigma{}, 0.6827);
    EXPECT_EQ(one_sigma.combined.mode, 1000.0);
    EXPECT_NEAR(one_sigma.combined.median, 1000.0, 1.0);
    ASSERT_EQ(one_sigma.combined.hpd.size(), 1u);
    EXPECT_NEAR(one_sigma.combined.hpd[0].to - one_sigma.combined.hpd[0].from, 200.0, 2.0);
}

TEST(IntensityDating, InvalidMeasurementsAreRefused)
{
    EXPECT_THROW(arven::date_with_intensity(linear_curve(), std::nullopt, std::nullopt, {}), arven::Error);
    EXPECT_THROW(
        arven::date_with_intensity(linear_curve(), std::nullopt, arven::IntensityMeasurement{50.0, 1.0}, {}, 1.0),
        arven::Error);
    EXPECT_THROW(arven::check_intensity({0.0, 1.0}), arven::Error);
    EXPECT_THROW(arven::check_intensity({50.0, 0.0}), arven::Error);
    EXPECT_THROW(arven::check_intensity({NAN, 1.0}), arven::Error);
    EXPECT_THROW(arven::check_model_sigma({1.0, -1.0, 0.0}), arven::Error);
    EXPECT_THROW(arven::check_model_sigma({1.0, 1.0, INFINITY}), arven::Error);
}

}  // namespace
