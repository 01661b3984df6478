// The request layer's rules as every face meets them: the same request gets
// the same verdict and the same words whether it comes from the command
// line, the Python package or the dating page.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "request/error.hpp"
#include "request/date_request.hpp"
#include "request/field_problem.hpp"
#include "request/model_choice.hpp"
#include "request/plausibility.hpp"
#include "request/region.hpp"
#include "request/years.hpp"

namespace {

using arven::DateField;

// A known name matches whatever its case and comes back in its canonical spelling. A path is taken
// as a global model file and kept as written, even when its last part is a bundled model's name.
// model_by_name needs the full name, so "ARCH10k" without its suffix finds nothing.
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

// The empty name and a file that is not there both throw arven::Error, and the text must list the
// known models in exactly this order.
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

// date_measurements collects every problem instead of stopping at the first. The test checks the
// field of each problem in order and the message of the first, which the tool prints. The last
// case has both a bad inclination and a negative intensity, so it reports Inc and then F.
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

// A valid request fills both the direction and the intensity and leaves problems empty; dec 370 is
// kept as given.
TEST(DateRequest, AGoodRequestGivesItsMeasurementsAndNoProblem)
{
    std::vector<arven::DateProblem> problems;
    const arven::DateMeasurements m = arven::date_measurements({370.0, 60.0, 3.0, 48.0, 2.0}, problems);
    EXPECT_TRUE(problems.empty());
    ASSERT_TRUE(m.direction && m.intensity);
    EXPECT_EQ(m.direction->dec, 370.0);  // wrapping is the dating's, not the request's
    EXPECT_EQ(m.intensity->f_error, 2.0);
}

// dating_epochs_of takes first, last and step, so 0 to 10 by 5 gives three epochs. 1000 to 1000
// would give only one, so it is refused. check_ascending_epochs refuses a repeated epoch, so
// epochs must strictly ascend, while negative and fractional ones pass.
TEST(DateRequest, EpochsToDateOverAreAtLeastTwoAndAscend)
{
    EXPECT_EQ(arven::dating_epochs_of({0.0, 10.0, 5.0}).size(), 3u);
    EXPECT_THROW(arven::dating_epochs_of({1000.0, 1000.0, 5.0}), arven::Error);
    EXPECT_THROW(arven::check_ascending_epochs(std::vector<double>{0.0, 10.0, 10.0}), arven::Error);
    EXPECT_NO_THROW(arven::check_ascending_epochs(std::vector<double>{-500.0, 0.0, 1.5}));
}

// A site inside the region gets an empty warning. With spacing 1 the lattice has 26 latitudes (35
// to 60 inclusive) and 46 longitudes from -15. A spacing of 0.7 divides neither 25 nor 45, so it
// is refused.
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

// One problem yields two wordings. The command-line one names the option and quotes the text, and
// the form one is a sentence about the field. Open ranges print in parentheses and closed ones in
// brackets, and POSITIVE and NOT_NEGATIVE print as bounds. Text that does not parse is reported as
// not a number. An in-range 89.9 gives no problem.
TEST(FieldProblem, ARuleIsWordedForTheCommandLineAndForAForm)
{
    using arven::Field;
    const struct {
        Field field;
        const char* option;
        const char* text;
        arven::NumberRange range;
        const char* command_line;
        const char* form;
    } cases[] = {
        {Field::Inc, "inc", "95", arven::INCLINATION_RANGE, "--inc: '95' lies outside (-90, 90)",
         "The inclination must lie strictly between -90 and 90 degrees"},
        {Field::Lat, "lat", "91", arven::LATITUDE_RANGE, "--lat: '91' lies outside [-90, 90]",
         "The latitude must lie between -90 and 90 degrees"},
        {Field::Step, "step", "-5", arven::POSITIVE, "--step: '-5' must be greater than 0",
         "The step must be a positive number of years"},
        {Field::SigmaF, "model-sigma", "-1", arven::NOT_NEGATIVE, "--model-sigma: '-1' must be at least 0",
         "The model uncertainty of the intensity must be zero or a positive number of microtesla"},
        {Field::Dec, "dec", "abc", arven::DECLINATION_RANGE, "--dec: 'abc' is not a number",
         "The declination must be a number of degrees, not 'abc'"},
    };
    for (const auto& c : cases) {
        const std::optional<arven::FieldProblem> problem =
            arven::number_field_problem(c.field, c.option, c.text, c.range);
        ASSERT_TRUE(problem.has_value()) << c.text;
        EXPECT_EQ(problem->field, c.field);
        EXPECT_EQ(problem->command_line, c.command_line);
        EXPECT_EQ(problem->form, c.form);
    }
    EXPECT_FALSE(arven::number_field_problem(Field::Inc, "inc", "89.9", arven::INCLINATION_RANGE).has_value());
    // For a missing field, the form asks for the value; it does not reuse the command-line message
    // passed in.
    EXPECT_EQ(arven::missing_field(Field::FError, "date needs --f-error").form, "Give the error of the intensity");
}

// The thrown FieldError names the field to blame. A reversed range or a start below 0 blames From,
// an end past 1900 or an end equal to the start blames To, and a zero step blames Step. what()
// keeps the tool's text, and form() gives the page's sentence with years written as AD.
TEST(FieldProblem, AFailedCheckNamesItsFieldAndKeepsTheToolsMessage)
{
    using arven::Field;
    const struct {
        arven::EpochRange range;
        Field field;
        const char* command_line;
        const char* form;
    } cases[] = {
        {{1500.0, 1000.0, 1.0},
         Field::From,
         "the first epoch (1500.00) is after the last (1000.00)",
         "The first epoch (1500 AD) must not be after the last (1000 AD)"},
        {{-2999.0, 1000.0, 1.0},
         Field::From,
         "epochs must lie in [0, 1900] years AD, got -2999.00 to 1000.00",
         "The first epoch must lie between 1 BC and 1900 AD, the span that can be dated"},
        {{0.0, 2500.0, 1.0},
         Field::To,
         "epochs must lie in [0, 1900] years AD, got 0.00 to 2500.00",
         "The last epoch must lie between 1 BC and 1900 AD, the span that can be dated"},
        {{0.0, 1000.0, 0.0},
         Field::Step,
         "the epoch step must be positive, got 0.0000",
         "The step must be a positive number of years"},
        {{500.0, 500.0, 1.0},
         Field::To,
         "dating needs a range of at least two epochs",
         "The last epoch must be at least one step after the first: a dating needs two epochs or more"},
    };
    for (const auto& c : cases) {
        try {
            arven::dating_epochs_of(c.range);
            FAIL() << c.command_line;
        } catch (const arven::FieldError& e) {
            EXPECT_EQ(e.field(), c.field) << c.command_line;
            EXPECT_STREQ(e.what(), c.command_line);
            EXPECT_EQ(e.form(), c.form);
        }
    }
    std::vector<arven::DateProblem> problems;
    // An intensity of 2000 exceeds the 1000 limit, so it is the only problem, and its message
    // gives the limit.
    arven::date_measurements({std::nullopt, std::nullopt, std::nullopt, 2000.0, 1.0}, problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].message, "the intensity --f must be a positive number of microtesla, at most 1000, got 2000");
    EXPECT_EQ(problems[0].form, "The intensity must be a positive number of microtesla, at most 1000");
}

// A BC year n reads as 1 - n, so 500 BC is -499 and 1 BC is 0, while AD, CE and plain signed
// numbers pass unchanged. Case is ignored, and BCE is accepted with or without a space. 0 BC, a
// signed number with an era, an era alone and split letters are all refused.
TEST(Years, BcAndAdAreReadAsAstronomicalYears)
{
    const struct {
        const char* text;
        std::optional<double> year;
    } cases[] = {
        {"500 BC", -499.0},        {"1 bc", 0.0},           {"500BCE", -499.0},  {"1200 AD", 1200.0},
        {"1200 ce", 1200.0},       {"-499", -499.0},        {"0", 0.0},          {"0 BC", std::nullopt},
        {"-5 BC", std::nullopt},   {"+5 AD", std::nullopt}, {"x", std::nullopt}, {"BC", std::nullopt},
        {"500 B C", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(arven::astronomical_year(c.text), c.year) << c.text;
    // year_words reverses the reading: -499 prints as 500 BC, 0 as 1 BC and 1 as 1 AD, with no
    // year zero.
    EXPECT_EQ(arven::year_words(-499.0), "500 BC");
    EXPECT_EQ(arven::year_words(0.0), "1 BC");
    EXPECT_EQ(arven::year_words(1.0), "1 AD");
    const std::optional<arven::FieldProblem> problem = arven::year_field_problem(arven::Field::To, "to", "abc");
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->command_line, "--to: 'abc' is not a number");
    EXPECT_EQ(problem->form,
              "The last epoch must be a year such as 500 BC, 1200 AD or -499 (astronomical, 0 = 1 BC), not 'abc'");
}

// An alpha95 of 20 gives no warning, while 179 does. A p-value of 0.0011 gives no headline, and p
// = 0 gives one. rfind with position 0 returns 0 only when the headline starts with the phrase.
TEST(Plausibility, AWideAlpha95AndAnIncompatibleFitAreWarnedOf)
{
    EXPECT_EQ(arven::a95_warning(20.0), "");
    EXPECT_NE(arven::a95_warning(179.0).find("An alpha95 of 179 degrees"), std::string::npos);
    EXPECT_EQ(arven::incompatible_fit_headline(5.0, 0.0011), "");
    EXPECT_EQ(arven::incompatible_fit_headline(15065.51, 0.0).rfind("No epoch fits the measurement", 0), 0u);
    // An underflowed p-value is bounded as the tool's summaries bound it, never written as zero.
    EXPECT_NE(arven::incompatible_fit_headline(15065.51, 0.0).find("(p < 1e-15, below 0.001)"), std::string::npos);
}

}  // namespace
