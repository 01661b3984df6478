// Properties of the evaluation at one point that hold whatever the model.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/model.hpp"

namespace {

// Fixture that gives every TEST_F a fresh record: SetUp refills coef before each test, so a test
// that copies and changes it never affects another.
class SiteField : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A realistic coefficient record: the bundled file's first record.
        coef = {2.6837687E+04, 9.2743589E+03,  -2.0343383E+04, -2.1349640E+03, -1.1131713E+03, 3.3529146E+03,
                7.8060332E+02, -4.9001840E+00, 2.9071007E+01,  1.5562368E+03,  8.7960969E+02,  2.9412420E+02,
                2.7310493E+02, 3.9086826E+02,  1.4990896E+02,  1.3927976E+02,  1.4565379E+02,  1.4102936E+02};
    }

    // Tests treat the first NBASIS entries as coefficients and the next NBASIS as their errors,
    // index j and NBASIS + j; it is zero until SetUp fills it.
    model::CoefficientRecord coef{};
};

// Nodes spread over the grid, with the replaced latitude 45 and longitude 8.
const int kNodes[][2] = {{35, -15}, {60, -15}, {45, 8}, {35, 8}, {45, -15}, {52, 3}, {60, 30}, {38, 21}};

// Each case gives the requested site and the site the basis reports it evaluated. Only a latitude
// of exactly 45 or a longitude of exactly 8 is moved, by 0.001, and each is moved on its own: (45,
// -15) becomes (45.001, -15), (35, 8) becomes (35, 8.001), and (44, 7) is kept.
TEST_F(SiteField, LatitudeFortyFiveAndLongitudeEightAreMovedIndependently)
{
    const struct {
        double lat, lon, flat, flon;
    } cases[] = {{45, 8, 45.001, 8.001}, {45, -15, 45.001, -15}, {35, 8, 35, 8.001}, {44, 7, 44, 7}};
    for (const auto& c : cases) {
        const model::SiteBasis basis = model::site_basis(c.lat, c.lon);
        EXPECT_EQ(basis.evaluated_latitude, c.flat);
        EXPECT_EQ(basis.evaluated_longitude, c.flon);
    }
}

// With only the first coefficient set, the basis's first pole-ward and along-parallel entries are
// zero, so the field comes only from the radial term. That term is split into x and z by the
// basis's deflection delta, and y must come out exactly zero.
TEST_F(SiteField, ConstantTermAloneGivesARadialFieldTurnedByTheDeflection)
{
    model::CoefficientRecord only_first{};
    only_first[0] = 1000.0;
    for (const auto& node : kNodes) {
        const model::SiteBasis basis = model::site_basis(node[0], node[1]);
        EXPECT_EQ(basis.toward_pole[0], 0.0);
        EXPECT_EQ(basis.along_parallel[0], 0.0);
        const model::Field field = model::field(basis, only_first);
        const double a_over_r = 6371.0087714 / basis.geocentric_radius;
        // The expected radial value falls with the square of the radius ratio; at a site whose
        // geocentric radius equals the constant, Zc is exactly -1000.
        const double Zc = -1000.0 * a_over_r * a_over_r;
        EXPECT_DOUBLE_EQ(field.x, Zc * basis.geocen.sin_delta());
        EXPECT_DOUBLE_EQ(field.z, Zc * basis.geocen.cos_delta());
        EXPECT_EQ(field.y, 0.0);
    }
}

// The field is linear in the coefficients, so flipping the first NBASIS entries flips x, y and z
// exactly. The declination, from y over x, keeps its value because both signs cancel, and the
// inclination changes sign. The errors are left untouched in negated, so the angular errors stay
// the same.
TEST_F(SiteField, NegatingTheCoefficientsNegatesTheFieldAndTheInclinationOnly)
{
    model::CoefficientRecord negated = coef;
    for (int j = 0; j < model::NBASIS; ++j) negated[j] = -coef[j];
    for (const auto& node : kNodes) {
        const model::SiteBasis basis = model::site_basis(node[0], node[1]);
        const model::Field a = model::field(basis, coef);
        const model::Field b = model::field(basis, negated);
        EXPECT_EQ(b.x, -a.x);
        EXPECT_EQ(b.y, -a.y);
        EXPECT_EQ(b.z, -a.z);
        EXPECT_EQ(b.declination, a.declination);
        EXPECT_EQ(b.inclination, -a.inclination);
        EXPECT_EQ(b.declination_error, a.declination_error);
        EXPECT_EQ(b.inclination_error, a.inclination_error);
    }
}

// scaled multiplies only the coefficients by 4, doubled_errors doubles only the errors, and
// no_errors zeroes them. A field four times stronger keeps its angles, and its angular errors
// shrink by 4. Doubled errors give doubled angular errors, and zero errors give exactly zero.
TEST_F(SiteField, ScalingCoefficientsAndErrors)
{
    model::CoefficientRecord scaled = coef, doubled_errors = coef, no_errors = coef;
    for (int j = 0; j < model::NBASIS; ++j) {
        scaled[j] = 4.0 * coef[j];
        doubled_errors[model::NBASIS + j] = 2.0 * coef[model::NBASIS + j];
        no_errors[model::NBASIS + j] = 0.0;
    }
    for (const auto& node : kNodes) {
        const model::SiteBasis basis = model::site_basis(node[0], node[1]);
        const model::Field base = model::field(basis, coef);
        const model::Field s = model::field(basis, scaled);
        EXPECT_NEAR(s.declination, base.declination, 1e-12);
        EXPECT_NEAR(s.inclination, base.inclination, 1e-12);
        EXPECT_NEAR(s.declination_error, base.declination_error / 4.0, 1e-13);
        EXPECT_NEAR(s.inclination_error, base.inclination_error / 4.0, 1e-13);

        const model::Field d = model::field(basis, doubled_errors);
        EXPECT_NEAR(d.declination_error, 2.0 * base.declination_error, 1e-12);
        EXPECT_NEAR(d.inclination_error, 2.0 * base.inclination_error, 1e-12);
        EXPECT_EQ(d.declination, base.declination);

        const model::Field z = model::field(basis, no_errors);
        EXPECT_EQ(z.declination_error, 0.0);
        EXPECT_EQ(z.inclination_error, 0.0);
    }
}

// atan(y/x) stays within (-90, 90) even when x < 0: x = -1, y = -1 gives 45. The inclination is
// minus the arctangent of z over the horizontal strength.
TEST_F(SiteField, DeclinationIsTheOneArgumentArctangent)
{
    // Over Europe the bundled field is negated, so X < 0 is the ordinary case;
    // the one-argument arctangent still gives the physical declination.
    for (const auto& node : kNodes) {
        const model::SiteBasis basis = model::site_basis(node[0], node[1]);
        const model::Field r = model::field(basis, coef);
        EXPECT_NEAR(r.declination, std::atan(r.y / r.x) * 180.0 / 3.14159265358979, 1e-15 * 90);
        EXPECT_GT(r.declination, -90.0);
        EXPECT_LT(r.declination, 90.0);
        EXPECT_NEAR(r.inclination, -std::atan(r.z / std::hypot(r.x, r.y)) * 180.0 / 3.14159265358979, 1e-12);
    }
}

// Each refused site must throw model::Error with exactly this text. A far site reports its
// distance from the pole, and a coordinate out of range reports its value. NaN fails the latitude
// check and prints as nan.
TEST(Site, OutsideTheCapIsRefusedWithWhatWasFound)
{
    const struct {
        double lat, lon;
        const char* message;
    } cases[] = {
        {10, 100,
         "site (10.0000, 100.0000) lies 84.39 degrees from the cap pole (45 N, 8 E); the model covers only "
         "sites within 40 degrees of it"},
        {95, 8, "latitude must lie in [-90, 90] degrees, got 95.0000"},
        {45, -180.5, "longitude must lie in [-180, 180] degrees, got -180.5000"},
        {std::nan(""), 8, "latitude must lie in [-90, 90] degrees, got nan"},
    };
    for (const auto& c : cases) {
        try {
            model::site_basis(c.lat, c.lon);
            ADD_FAILURE() << c.lat << " " << c.lon << " accepted";
        } catch (const model::Error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // The edge of the cap is inside.
    EXPECT_NO_THROW(model::site_basis(5.2, 8.0));
}

// Every record equals coef except the second, whose coefficients are 1.5 times larger, so the
// curve must change between epochs 0 and 2.5. Each entry is the physical field, the negation of
// the model's x, y and z. dec is compared only approximately, because the curve gives the
// full-circle declination.
TEST_F(SiteField, CurveIsThePhysicalFieldAtEachEpoch)
{
    model::CoefficientRecords records{};
    for (auto& record : records) record = coef;
    // A second record that differs, so that interpolation shows.
    for (int j = 0; j < model::NBASIS; ++j) records[1][j] = 1.5 * coef[j];
    const model::CoefficientHistory history = model::CoefficientHistory::from_records(records);
    const std::vector<double> epochs = {0.0, 2.5, 5.0, 1900.0};
    const model::SiteBasis basis = model::site_basis(48.85, 2.35);
    const std::vector<model::Direction> curve = model::curve(basis, model::epoch_table(history, epochs));
    ASSERT_EQ(curve.size(), epochs.size());
    for (std::size_t i = 0; i < epochs.size(); ++i) {
        const model::Field f = model::field(basis, history.at(epochs[i]));
        const model::Direction& d = curve[i];
        EXPECT_EQ(d.epoch, epochs[i]);
        EXPECT_EQ(d.north, -f.x);
        EXPECT_EQ(d.east, -f.y);
        EXPECT_EQ(d.down, -f.z);
        EXPECT_NEAR(d.dec, f.declination, 1e-12);  // the true declination lies in (-90, 90) here
        EXPECT_EQ(d.inc, f.inclination);
        EXPECT_EQ(d.edec, f.declination_error);
        EXPECT_EQ(d.einc, f.inclination_error);
    }
    EXPECT_NE(curve[1].north, curve[0].north);
    // A single epoch past 1900 makes the whole table refused, even though 0.0 alone would pass.
    EXPECT_THROW(model::epoch_table(history, std::vector<double>{0.0, 1901.0}), model::Error);
}

// direction gives the full-circle declination of (-x, -y). For example, x = 1, y = -1 is
// physically north -1, east +1, which is 135. The eight cases step through every 45 degrees.
TEST(Direction, TrueDeclinationCoversAllFourQuadrants)
{
    // x, y are the model's (negated) components: the physical field is (-X, -Y).
    const struct {
        double x, y, dec;
    } cases[] = {{-1, 0, 0},  {-1, -1, 45}, {0, -1, 90}, {1, -1, 135},
                 {1, 0, 180}, {1, 1, -135}, {0, 1, -90}, {-1, 1, -45}};
    for (const auto& c : cases) {
        model::Field f;
        f.x = c.x;
        f.y = c.y;
        EXPECT_NEAR(model::direction(f, 0.0).dec, c.dec, 1e-12) << c.x << " " << c.y;
    }
}

}  // namespace
