// The request layer's rules as every face meets them: the same request gets
// the same verdict and the same words whether it comes from the command
// line, the Python package or the dating page.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "request/error.hpp"
#include "request/date_request.hpp"
#include "request/model_choice.hpp"
#include "request/region.hpp"

namespace {

using arven::DateField;

TEST(ModelChoice, NamesMatchWithoutRegardToCaseAndAnythingElseIsAFile)
{
    const struct {
        const char* given;
        arven::ModelKind kind;
        const char* name;
    } cases[] = {
        {"ARVEN.MA.3", arven::ModelKind::Regional, "ARVEN.MA.3"},
        {"arven.ma.3", arven::ModelKind::Regional, "ARVEN.MA.3"},
        {"cals10k.2", arven::ModelKind::BundledGlobal, "CALS10k.2"},
        {"ARCH10K.1", arven::ModelKind::BundledGlobal, "ARCH10k.1"},
        {ARVEN_DATA_DIR "/ARCH10k.1", arven::ModelKind::GlobalFile, ARVEN_DATA_DIR "/ARCH10k.1"},
    };
    for (const auto& c : cases) {
        const arven::ModelChoice choice = arven::choose_model(c.given);
        EXPECT_EQ(choice.kind, c.kind) << c.given;
        EXPECT_EQ(choice.name, c.name) << c.given;
    }
    EXPECT_FALSE(arven::model_by_name("ARCH10k").has_value());
}

TEST(ModelChoice, AnEmptyNameOrAMissingFileIsRefusedWithTheModelsThereAre)
{
    for (const char* given : {"", "no-such-model.dat"}) {
        try {
            arven::choose_model(given);
            FAIL() << "accepted '" << given << "'";
        } catch (const arven::Error& e) {
            EXPECT_NE(std::string(e.what()).find("ARVEN.MA.3, ARCH10k.1, CALS10k.2"), std::string::npos) << e.what();
        }
    }
}

TEST(DateRequest, EachProblemIsNamedWithItsFieldInTheToolsOrder)
{
    const struct {
        arven::DateInput input;
        std::vector<DateField> fields;  // of the problems, in order
        const char* first_message;      // the tool's message: the first problem's
    } cases[] = {
        {{}, {DateField::Dec}, "date needs a direction (--dec, --inc, --a95), an intensity (--f, --f-error) or both"},
        {{10.0, std::nullopt, 3.0}, {DateField::Inc}, "a direction needs all of --dec, --inc and --a95"},
        {{10.0, 95.0, 3.0}, {DateField::Inc}, "inclination must lie strictly between -90 and 90 degrees, got 95.0000"},
        {{10.0, 60.0, 0.0}, {DateField::A95}, "a95 must lie strictly between 0 and 180 degrees, got 0.0000"},
        {{std::nullopt, std::nullopt, std::nullopt, 50.0},
         {DateField::FError},
         "an intensity needs both --f and --f-error"},
        {{10.0, 95.0, 3.0, -1.0, 2.0},
         {DateField::Inc, DateField::F},
         "inclination must lie strictly between -90 and 90 degrees, got 95.0000"},
    };
    for (const auto& c : cases) {
        std::vector<arven::DateProblem> problems;
        arven::date_measurements(c.input, problems);
        ASSERT_EQ(problems.size(), c.fields.size()) << c.first_message;
        for (std::size_t k = 0; k < problems.size(); ++k) EXPECT_EQ(problems[k].field, c.fields[k]) << k;
        EXPECT_EQ(problems.front().message, c.first_message);
    }
}

TEST(DateRequest, AGoodRequestGivesItsMeasurementsAndNoProblem)
{
    std::vector<arven::DateProblem> problems;
    const arven::DateMeasurements m = arven::date_measurements({370.0, 60.0, 3.0, 48.0, 2.0}, problems);
    EXPECT_TRUE(problems.empty());
    ASSERT_TRUE(m.direction && m.intensity);
    EXPECT_EQ(m.direction->dec, 370.0);  // wrapping is the dating's, not the request's
    EXPECT_EQ(m.intensity->f_error, 2.0);
}

TEST(DateRequest, EpochsToDateOverAreAtLeastTwoAndAscend)
{
    EXPECT_EQ(arven::dating_epochs_of({0.0, 10.0, 5.0}).size(), 3u);
    EXPECT_THROW(arven::dating_epochs_of({1000.0, 1000.0, 5.0}), arven::Error);
    EXPECT_THROW(arven::check_ascending_epochs({0.0, 10.0, 10.0}), arven::Error);
    EXPECT_NO_THROW(arven::check_ascending_epochs({-500.0, 0.0, 1.5}));
}

TEST(Region, TheWarningAndTheMapLatticeAreTheSameForEveryModel)
{
    EXPECT_EQ(arven::region_warning(48.85, 2.35), "");
    EXPECT_EQ(arven::region_warning(70.0, 2.35),
              "the site (latitude 70.0000, longitude 2.3500) lies outside the region the model is meant for "
              "(latitude 35 to 60, longitude -15 to 30 degrees east)");
    const arven::MapLattice grid = arven::map_lattice(arven::MODEL_REGION, 1.0);
    EXPECT_EQ(grid.lats.size(), 26u);
    EXPECT_EQ(grid.lons.size(), 46u);
    EXPECT_EQ(grid.lons.front(), -15.0);
    try {
        arven::map_lattice(arven::MODEL_REGION, 0.7);
        FAIL() << "0.7 does not divide the grid";
    } catch (const arven::Error& e) {
        EXPECT_STREQ(e.what(),
                     "the node spacing must divide the map's 25 degrees of latitude and 45 of longitude, got 0.7000");
    }
}

}  // namespace
