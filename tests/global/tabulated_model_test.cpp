// Tabulated global models: the reader's checks, linear interpolation of the
// coefficients and their uncertainties, the span, and the field's errors
// against a direct sum over the coefficients.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "global/field_uncertainty.hpp"
#include "global/global_model.hpp"
#include "global/tabulated_file.hpp"

namespace {

namespace fs = std::filesystem;

// A tabulated model of degree 1 (three coefficients) in a scratch directory.
class Scratch {
public:
    // The directory name includes the tag and the process id, so two Scratch objects alive
    // together, as in the last test, use separate directories.
    explicit Scratch(const std::string& tag = "model")
        : dir_(fs::temp_directory_path() / ("tabulated_" + tag + "_" + std::to_string(::getpid())))
    {
        fs::create_directories(dir_);
    }
    // Deletes the directory and everything written into it.
    ~Scratch() { fs::remove_all(dir_); }
    // Each temporary ofstream is flushed and closed at the end of its statement, so the files are
    // complete before loading. Every call overwrites the same three names.
    global::TabulatedFiles write(const std::string& epochs, const std::string& coefficients,
                                 const std::string& sigmas) const
    {
        const global::TabulatedFiles files{(dir_ / "t.dat").string(), (dir_ / "c.dat").string(),
                                           (dir_ / "ec.dat").string()};
        std::ofstream(files.epochs) << epochs;
        std::ofstream(files.coefficients) << coefficients;
        std::ofstream(files.sigmas) << sigmas;
        return files;
    }

private:
    fs::path dir_;
};

// Three epochs, each matched to one line of three coefficients (g10, g11, h11) and one line of
// three sigmas. The cases show the model multiplying file values by 1000.
const char* const EPOCHS = "-100\n0\n50\n";
const char* const COEFFICIENTS = "-30 -2 5\n-31 -1 4\n-29 0 6\n";
const char* const SIGMAS = "1 0.5 0.5\n2 0.25 1\n1 0.25 1\n";

TEST(TabulatedModel, CoefficientsAndUncertaintiesAreLinearBetweenEpochsInNanotesla)
{
    const Scratch scratch;
    const global::GlobalModel model = global::GlobalModel::load_tabulated(scratch.write(EPOCHS, COEFFICIENTS, SIGMAS));
    EXPECT_EQ(model.first_epoch(), -100.0);
    EXPECT_EQ(model.last_epoch(), 50.0);
    EXPECT_EQ(model.max_degree(), 1);
    ASSERT_TRUE(model.has_uncertainty());
    const struct {
        double epoch;
        double g10, g11, h11, s10, s11, t11;
    } cases[] = {
        {-100.0, -30000, -2000, 5000, 1000, 500, 500},   // first epoch
        {-75.0, -30250, -1750, 4750, 1250, 437.5, 625},  // a quarter of the way
        {0.0, -31000, -1000, 4000, 2000, 250, 1000},     // a tabulated epoch
        {25.0, -30000, -500, 5000, 1500, 250, 1000},     // half way
        {50.0, -29000, 0, 6000, 1000, 250, 1000},        // last epoch
    };
    // Example for the quarter case: g10 = -30000 + 0.25 × (-31000 + 30000) = -30250, and s10 =
    // 1000 + 0.25 × 1000 = 1250.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.epoch);
        const std::vector<double> g = model.coefficients(c.epoch);
        const std::vector<double> s = model.coefficient_sigmas(c.epoch);
        EXPECT_NEAR(g[0], c.g10, 1e-9);
        EXPECT_NEAR(g[1], c.g11, 1e-9);
        EXPECT_NEAR(g[2], c.h11, 1e-9);
        EXPECT_NEAR(s[0], c.s10, 1e-9);
        EXPECT_NEAR(s[1], c.s11, 1e-9);
        EXPECT_NEAR(s[2], c.t11, 1e-9);
    }
    // Epochs just beyond each end of the span must be refused, with a message that states the
    // span.
    for (const double outside : {-100.5, 50.25}) {
        try {
            model.field(10.0, 20.0, outside);
            ADD_FAILURE() << "accepted epoch " << outside;
        } catch (const global::ModelError& error) {
            EXPECT_NE(std::string(error.what()).find("-100 to 50 (years AD)"), std::string::npos) << error.what();
        }
    }
}

TEST(TabulatedModel, FilesWhoseCountsOrValuesAreWrongAreRefused)
{
    const Scratch scratch;
    // The cases cover: a repeated epoch; a single epoch; two coefficients per line, which is not
    // L(L+2) (3, 8, 15...); a line of the wrong length; too few coefficient lines; a negative
    // sigma; and values that do not parse.
    const struct {
        const char *epochs, *coefficients, *sigmas, *message;
    } refused[] = {
        {"0\n0\n50\n", COEFFICIENTS, SIGMAS, "t.dat: line 2: the epochs must ascend strictly"},
        {"0\n", "-30 -2 5\n", "1 1 1\n", "t.dat: a tabulated model needs at least two epochs"},
        {EPOCHS, "-30 -2\n-31 -1\n-29 0\n", SIGMAS, "c.dat: line 1 must hold L(L+2) Gauss coefficients"},
        {EPOCHS, "-30 -2 5\n-31 -1 4 7\n-29 0 6\n", SIGMAS, "c.dat: line 2: 4 values, expected 3"},
        {EPOCHS, "-30 -2 5\n-31 -1 4\n", SIGMAS, "c.dat: 2 lines of coefficients for 3 epochs"},
        {EPOCHS, COEFFICIENTS, "1 0.5 0.5\n2 -0.25 1\n1 0.25 1\n", "ec.dat: line 2: a negative uncertainty"},
        {EPOCHS, "-30 -2 5\n-31 nan 4\n-29 0 6\n", SIGMAS, "c.dat: line 2: 'nan' is not a finite number"},
        {EPOCHS, COEFFICIENTS, "1 0.5 0.5\n2 0.25 1x\n1 0.25 1\n", "ec.dat: line 2: '1x' is not a finite number"},
    };
    for (const auto& c : refused) {
        try {
            // The one Scratch is reused; each write replaces the previous case's files.
            global::GlobalModel::load_tabulated(scratch.write(c.epochs, c.coefficients, c.sigmas));
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const global::ModelError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

// The components' variances are sums over the coefficients of sigma^2 times
// the squared change per coefficient, found here by evaluating the field of
// the model with one coefficient moved by its sigma.
TEST(TabulatedModel, ComponentErrorsAreTheSumOverTheCoefficients)
{
    const Scratch scratch;
    const global::GlobalModel model = global::GlobalModel::load_tabulated(scratch.write(EPOCHS, COEFFICIENTS, SIGMAS));
    const global::Site site = global::make_site(37.0, -20.0);
    const global::SiteDesign design = global::site_design(site, 1);
    global::FieldErrors errors;
    const global::Field f = model.field(site, 25.0, design, errors);
    const std::vector<double> g = model.coefficients(25.0);
    const std::vector<double> s = model.coefficient_sigmas(25.0);
    double nn = 0.0, ee = 0.0, dd = 0.0;
    for (std::size_t i = 0; i < 3; ++i) {
        std::string moved;
        // Divides by 1000 to return to file units and raises only coefficient i by its sigma.
        // std::to_string prints six decimals, which these values fit exactly.
        for (std::size_t k = 0; k < 3; ++k) moved += std::to_string((g[k] + (k == i ? s[k] : 0.0)) / 1000.0) + " ";
        // Built and removed on each pass under its own tag, so the outer model's files stay
        // untouched.
        const Scratch other("shifted");
        const std::string line = moved + "\n";
        const global::GlobalModel shifted =
            global::GlobalModel::load_tabulated(other.write("0\n1\n", line + line, "0 0 0\n0 0 0\n"));
        const global::Field m = shifted.field(site, 0.5);
        // The field is linear in the coefficients, so each difference is sigma times that
        // coefficient's design value. Summing their squares gives the component's variance.
        nn += std::pow(m.north - f.north, 2);
        ee += std::pow(m.east - f.east, 2);
        dd += std::pow(m.down - f.down, 2);
    }
    EXPECT_NEAR(errors.north, std::sqrt(nn), 1e-6 * std::sqrt(nn));
    EXPECT_NEAR(errors.east, std::sqrt(ee), 1e-6 * std::sqrt(ee));
    EXPECT_NEAR(errors.down, std::sqrt(dd), 1e-6 * std::sqrt(dd));
    // The angular and intensity errors are only checked to be positive.
    EXPECT_GT(errors.declination, 0.0);
    EXPECT_GT(errors.inclination, 0.0);
    EXPECT_GT(errors.intensity, 0.0);
}

}  // namespace
