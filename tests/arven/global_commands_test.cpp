// The subcommands on the global models: curves and maps anywhere with F in
// microtesla and their provenance, dating with intensity, options that belong
// to one kind of model refused with the other, and the regional model's
// agreement with the global model it was fitted to.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.hpp"
#include "request/number_values.hpp"
#include "cli/global_commands.hpp"
#include "consumer_readers.hpp"
#include "global/global_model.hpp"
#include "scratch.hpp"

namespace {

using arven_test::Outcome;

// Runs the arven curve, map and date subcommands through the arven_test runners with global models
// chosen by name or path, and checks their status, stderr, stdout and written files. DATA_DIR is
// the directory of the bundled coefficient file, where the named global model files also lie. Most
// tests both run a command and load the same model file with global::GlobalModel::load, so each
// printed value can be recomputed at the epoch or site read back from the output. global_options
// gives the CommonOptions each test starts from, and csv_rows turns tabular output into rows of
// strings.
const std::string DATA_DIR = std::filesystem::path(ARVEN_BUNDLED_COEF).parent_path().string();

// Sets only the bundled coefficient path, a fixed command line and the model; tests then change
// out, svg or coef on their copy. The model may be a bundled name such as ARCH10k.1 or a file
// path, as the broken-model case passes.
arven::CommonOptions global_options(const std::string& model)
{
    arven::CommonOptions common;
    common.bundled_coef = ARVEN_BUNDLED_COEF;
    common.command_line = "arven test";
    common.model = model;
    return common;
}

// The data rows of a CSV table (lines not beginning with '#'), split at commas.
std::vector<std::vector<std::string>> csv_rows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Blank lines and '#' provenance lines are skipped, so the first kept row is always the
        // heading.
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream cells(line);
        // Plain getline splitting breaks a quoted field that holds commas and drops an empty last
        // field after a trailing comma, so tests that check such a field search the raw text
        // instead.
        for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
        rows.push_back(fields);
    }
    return rows;
}

TEST(GlobalCommands, CurveAnywhereWithIntensityAndProvenance)
{
    arven::CurveOptions options;
    options.lat = -33.9;
    options.lon = 18.4;
    // From -2000 to 1900 in steps of 100 gives (1900 + 2000) / 100 + 1 = 40 epochs, both ends
    // included.
    options.range = {-2000.0, 1900.0, 100.0};
    const Outcome run = arven_test::run_curve(global_options("ARCH10k.1"), options);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Each provenance line is matched as a substring anywhere in stdout, so the order of the lines
    // is not checked.
    for (const std::string& line : {
             std::string("# arven 1.0.0: field curve at a site, global archaeomagnetic model ARCH10k.1\n"),
             "# model file: " + DATA_DIR + "/ARCH10k.1\n",
             std::string("# model file sha256: c4ad7ffae15fbea56eb532ac052b5f661824f480a1d6b85535ab1c03765aa6c3\n"),
             std::string("doi:10.1016/j.epsl.2016.08.015; model data licensed CC-BY 4.0\n"),
             std::string("signed astronomical years (year 0 = 1 BC, -1000 = 1001 BC)"),
         }) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
    }
    const auto rows = csv_rows(run.out);
    ASSERT_EQ(rows.size(), 41u);  // the heading and 40 epochs
    EXPECT_EQ(rows[0], (std::vector<std::string>{"epoch", "dec", "inc", "f", "north", "east", "down"}));
    EXPECT_EQ(rows[1][0], "-2000.00");
    EXPECT_EQ(rows[40][0], "1900.00");
    // Each row is compared with the model evaluated at the epoch read back from that row's first
    // column.
    const global::GlobalModel model = global::GlobalModel::load(DATA_DIR + "/ARCH10k.1");
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const global::Field f = model.field(-33.9, 18.4, std::stod(rows[i][0]));
        // Tolerances are half a unit in the last printed place: 0.005 for angles with two
        // decimals, 0.0005 for F with three.
        EXPECT_NEAR(std::stod(rows[i][1]), f.declination, 0.005);
        EXPECT_NEAR(std::stod(rows[i][2]), f.inclination, 0.005);
        // The model's intensity is in nanotesla: dividing by 1000 gives the microtesla column, and
        // the MagIC check further on multiplies by 1e-9 for tesla.
        EXPECT_NEAR(std::stod(rows[i][3]), f.intensity / 1000.0, 0.0005) << "F in microtesla";
        EXPECT_NEAR(std::stod(rows[i][6]), f.down, 0.05);
        EXPECT_LT(f.inclination, -30.0) << "a southern-hemisphere site has the field pointing up";
    }
}

// The exports load in their consumers with F: reference curves per
// component (whole years, negative before 1 AD, the stated sigma as error)
// and a MagIC sites table with int_abs in tesla.
TEST(GlobalCommands, ExportsCarryTheIntensity)
{
    arven_test::Scratch dir;
    arven::CurveOptions options;
    options.lat = -33.9;
    options.lon = 18.4;
    options.range = {-2000.0, 1900.0, 100.0};
    options.step_given = true;
    options.model_sigma = {2.0, 1.5, 3.0};
    options.format = "chronomodel";
    arven::CommonOptions common = global_options("ARCH10k.1");
    // out is a prefix here: the export writes cape_D.ref, cape_I.ref and cape_F.ref beside it.
    common.out = (dir / "cape").string();
    const Outcome written = arven_test::run_curve(common, options);
    ASSERT_EQ(written.status, 0) << written.err;
    const global::GlobalModel model = global::GlobalModel::load(DATA_DIR + "/ARCH10k.1");
    const struct {
        const char* file;
        double error;
    } components[] = {{"cape_D.ref", 2.0}, {"cape_I.ref", 1.5}, {"cape_F.ref", 3.0}};
    // The expected list is in name order (D, F, I), not in the components table's order.
    EXPECT_EQ(arven_test::offered_reference_files(dir.path()),
              (std::vector<std::string>{"cape_D.ref", "cape_F.ref", "cape_I.ref"}));
    for (const auto& c : components) {
        const std::vector<arven_test::ReferencePoint> points = arven_test::read_reference_curve(dir / c.file);
        ASSERT_EQ(points.size(), 40u) << c.file;
        EXPECT_EQ(points.front().epoch, -2000) << c.file;
        EXPECT_EQ(points.back().epoch, 1900) << c.file;
        for (const auto& p : points) EXPECT_EQ(p.error, c.error) << c.file;
    }
    const auto f_points = arven_test::read_reference_curve(dir / "cape_F.ref");
    // Reference epochs are whole years, so the int epoch is converted back to double to evaluate
    // the model.
    for (const auto& p : f_points) {
        EXPECT_NEAR(p.value, model.field(-33.9, 18.4, double(p.epoch)).intensity / 1000.0, 0.0005) << p.epoch;
    }

    // With the sigmas cleared, the same reference-curve export must fail with status 1, because
    // that format needs a stated error.
    options.model_sigma.clear();
    const Outcome refused = arven_test::run_curve(common, options);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("state the model's uncertainty with --model-sigma DEC,INC,F"), std::string::npos)
        << refused.err;

    // Clearing out sends the MagIC table to stdout; the sigmas stay cleared, so no dir_alpha95
    // column may appear.
    options.format = "magic";
    common.out.clear();
    const Outcome magic = arven_test::run_curve(common, options);
    ASSERT_EQ(magic.status, 0) << magic.err;
    const arven_test::MagicTable table = arven_test::read_magic(magic.out);
    arven_test::check_magic_sites(table);
    ASSERT_EQ(table.rows.size(), 40u);
    EXPECT_EQ(std::count(table.columns.begin(), table.columns.end(), "dir_alpha95"), 0)
        << "no error column without a stated model uncertainty";
    for (const auto& row : table.rows) {
        const double epoch = std::stod(row.at("age"));
        EXPECT_EQ(row.at("age_unit"), "Years Cal AD (+/-)");
        EXPECT_EQ(row.at("lon"), "18.4000");
        // 1e-10 tesla is 0.1 nanotesla, well under the model's precision in the table.
        EXPECT_NEAR(std::stod(row.at("int_abs")), model.field(-33.9, 18.4, epoch).intensity * 1e-9, 1e-10)
            << "int_abs in tesla";
    }
    // The MagIC age keeps two decimals like the CSV curve, unlike the whole-year reference files.
    EXPECT_EQ(table.rows.front().at("age"), "-2000.00");
}

TEST(GlobalCommands, MapOverARegionWithIntensity)
{
    arven::MapOptions options;
    options.epoch = -500.0;
    options.spacing = 5.0;
    // The four values are west, east, south, north; the refusal case below with 50 before 40 shows
    // the last two are the latitudes.
    options.region = {170.0, 190.0, -90.0, -80.0};  // across the date line, down to the pole
    const Outcome run = arven_test::run_map(global_options("CALS10k.2"), options);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto rows = csv_rows(run.out);
    // At 5-degree spacing, latitudes -90, -85, -80 give 3 and longitudes 170 to 190 give 5, ends
    // included: 15 data rows plus the heading, the last row at longitude 190.
    ASSERT_EQ(rows.size(), 1u + 3u * 5u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"lat", "lon", "dec", "inc", "f"}));
    EXPECT_EQ(rows[1][0], "-90.00");
    EXPECT_EQ(rows[15][1], "190.00");
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const double f = std::stod(rows[i][4]);
        // A loose bound on F in microtesla that catches a column left in nanotesla or tesla.
        EXPECT_GT(f, 20.0);
        EXPECT_LT(f, 100.0);
    }
}

TEST(GlobalCommands, DatingWithIntensityStatesTheModelUncertainty)
{
    // The measurement is the model's own field at Paris in 1200 AD.
    const global::GlobalModel model = global::GlobalModel::load(DATA_DIR + "/ARCH10k.1");
    const global::Field truth = model.field(48.85, 2.35, 1200.0);
    arven::DateOptions options;
    options.lat = 48.85;
    options.lon = 2.35;
    options.range = {-1000.0, 1900.0, 1.0};
    // Intensity alone, in microtesla with a 1 microtesla error; no direction is given, so no
    // declination line may appear.
    options.f = truth.intensity / 1000.0;
    options.f_error = 1.0;
    arven_test::Scratch dir;
    arven::CommonOptions common = global_options("ARCH10k.1");
    // Every run writes the same densities.csv, so each read must come before the next run
    // overwrites it.
    common.out = (dir / "densities.csv").string();

    const Outcome alone = arven_test::run_date(common, options);
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_NE(alone.out.find("no model uncertainty included (the model publishes none)"), std::string::npos)
        << alone.out;
    EXPECT_NE(alone.out.find("  intensity:   "), std::string::npos);
    EXPECT_EQ(alone.out.find("declination:"), std::string::npos);
    EXPECT_EQ(alone.out.find("far from the model"), std::string::npos) << alone.out;
    // Without any model error the intervals are too narrow, and the summary
    // (and so the density file's comments) says so.
    EXPECT_NE(alone.out.find("warning: these intervals ignore the model's own error and are too narrow"),
              std::string::npos)
        << alone.out;
    const auto intensity_rows = csv_rows(dir.read("densities.csv"));
    EXPECT_EQ(intensity_rows[0], (std::vector<std::string>{"epoch", "dec", "inc", "f", "p_f", "p"}));

    // Adding the model's own direction and a stated model sigma turns the dating into a combined
    // one with a density column per component.
    options.dec = truth.declination;
    options.inc = truth.inclination;
    options.a95 = 2.0;
    options.model_sigma = {1.5, 1.0, 2.0};
    const Outcome both = arven_test::run_date(common, options);
    ASSERT_EQ(both.status, 0) << both.err;
    EXPECT_NE(both.out.find("model uncertainty as stated with --model-sigma, one sigma: dec 1.50, inc 1.00 "
                            "degrees, F 2.00 microtesla"),
              std::string::npos)
        << both.out;
    const auto rows = csv_rows(dir.read("densities.csv"));
    ASSERT_EQ(rows[0], (std::vector<std::string>{"epoch", "dec", "inc", "f", "p_dec", "p_inc", "p_f", "p"}));
    EXPECT_NE(both.out.find("combined density: mode "), std::string::npos) << both.out;

    // An intensity no epoch comes near still gets its intervals, and a warning.
    arven::DateOptions far = options;
    // Dropping the direction and tripling the intensity leaves a measurement no epoch fits; the
    // command still succeeds but must warn.
    far.dec.reset();
    far.inc.reset();
    far.a95.reset();
    far.f = 3.0 * truth.intensity / 1000.0;
    const Outcome poor = arven_test::run_date(common, far);
    ASSERT_EQ(poor.status, 0) << poor.err;
    EXPECT_NE(poor.out.find(" BC"), std::string::npos) << "the intervals reach before 1 AD: " << poor.out;
    EXPECT_NE(poor.out.find("warning: the measurement is far from the model at every epoch"), std::string::npos)
        << poor.out;

    // The combined density peaks within a few years of the true epoch.
    std::size_t best = 1;
    // rows was read before the far run overwrote the file, so this searches the combined column p
    // (index 7) of the direction-and-intensity dating.
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (std::stod(rows[i][7]) > std::stod(rows[best][7])) best = i;
    EXPECT_NEAR(std::stod(rows[best][0]), 1200.0, 10.0);
}

TEST(GlobalCommands, OptionsOfTheOtherKindOfModelAreRefused)
{
    arven_test::Scratch dir;
    // A file that ends early; the loader's error must name the file and the knot it stopped at.
    dir.write("broken.model", "0 20 2\n1 0 3\n0 0 10 20\n");
    const auto regional = [] {
        // common_options sets no global model, so these runs use the regional model.
        arven::CommonOptions common = arven_test::common_options();
        return common;
    };
    const auto with_intensity = [] {
        arven::DateOptions options = arven_test::paris_measurement();
        options.f = 50.0;
        options.f_error = 2.0;
        return options;
    };
    struct Case {
        const char* name;
        std::function<Outcome()> run;
        std::string message;
    };
    // Each case pairs a run with the text its one-line error must contain; a few match only the
    // start or a fragment of the message.
    const std::vector<Case> cases = {
        {"intensity with the regional model", [&] { return arven_test::run_date(regional(), with_intensity()); },
         "--f and --f-error date an intensity, which needs a global model"},
        {"model sigma with the regional model",
         [&] {
             arven::DateOptions o = arven_test::paris_measurement();
             o.model_sigma = {1, 1, 1};
             return arven_test::run_date(regional(), o);
         },
         "--model-sigma states the uncertainty of a global model"},
        {"region with the regional model",
         [&] {
             arven::MapOptions o;
             o.region = {0, 10, 40, 50};
             return arven_test::run_map(regional(), o);
         },
         "--region chooses the area of a global model's map"},
        {"coefficient file with a global model",
         [&] {
             arven::CommonOptions c = global_options("CALS10k.2");
             c.coef = ARVEN_BUNDLED_COEF;
             return arven_test::run_map(c, arven::MapOptions{});
         },
         "--coef gives the regional model's coefficient file; it does not go with --model CALS10k.2"},
        {"unknown model", [&] { return arven_test::run_map(global_options("ARCH7k"), arven::MapOptions{}); },
         "--model ARCH7k: no such model"},
        {"broken model file",
         [&] { return arven_test::run_map(global_options((dir / "broken.model").string()), arven::MapOptions{}); },
         "broken.model: the file ends before knot 5 of the 5"},
        {"intensity without its error",
         [&] {
             arven::DateOptions o = with_intensity();
             o.f_error.reset();
             return arven_test::run_date(global_options("ARCH10k.1"), o);
         },
         "an intensity needs both --f and --f-error"},
        {"model sigma of two values",
         [&] {
             arven::DateOptions o = with_intensity();
             o.model_sigma = {1, 1};
             return arven_test::run_date(global_options("ARCH10k.1"), o);
         },
         "--model-sigma takes three values DEC,INC,F"},
        {"epochs beyond the span",
         [&] {
             arven::CurveOptions o;
             o.lat = 10;
             o.lon = 10;
             o.range = {-9000, 0, 10};
             return arven_test::run_curve(global_options("ARCH10k.1"), o);
         },
         "epochs must lie in [-8000, 1990] years AD, got -9000.00 to 0.00"},
        {"map epoch beyond the span",
         [&] {
             arven::MapOptions o;
             o.epoch = 1995;
             return arven_test::run_map(global_options("ARCH10k.1"), o);
         },
         "the epoch must lie in [-8000, 1990] years AD, got 1995.00"},
        {"map region upside down",
         [&] {
             arven::MapOptions o;
             o.region = {0, 10, 50, 40};
             return arven_test::run_map(global_options("ARCH10k.1"), o);
         },
         "the map's latitudes must satisfy -90 <= south < north <= 90, got 50.0000 to 40.0000"},
        {"an output over the bundled model file",
         [&] {
             arven::CommonOptions c = global_options("CALS10k.2");
             // An output path over the bundled CALS10k.2 file must be refused before anything is
             // written; only "the model file" is matched.
             c.out = DATA_DIR + "/CALS10k.2";
             arven::DateOptions o;
             o.lat = 10;
             o.lon = 10;
             o.f = 40;
             o.f_error = 2;
             return arven_test::run_date(c, o);
         },
         "the model file"},
        {"batch with a sample on the command line",
         [&] {
             arven::DateOptions o;
             o.batch = "samples.csv";
             // A batch takes its samples from the file, so an intensity given on the command line
             // as well is refused.
             o.f = 50.0;
             return arven_test::run_date(global_options("ARCH10k.1"), o);
         },
         "--batch takes the samples from its file; leave out"},
    };
    for (const Case& c : cases) {
        const Outcome run = c.run();
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        // rfind with position 0 returns 0 only when err starts with the prefix, so this checks
        // that the error leads the line.
        EXPECT_EQ(run.err.rfind("arven: error: ", 0), 0u) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
        // Exactly one newline: the error is a single line with no usage text or second message
        // after it.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.name << ": " << run.err;
    }
}

// The bundled regional coefficient file was fitted to ARCH10k.1 over Europe;
// at the grid nodes the two agree within the fit's misfit, a few degrees,
// and mostly within the regional model's 95 % errors.
TEST(GlobalCommands, RegionalAndGlobalModelsAgreeOverEurope)
{
    const global::GlobalModel global_model = global::GlobalModel::load(DATA_DIR + "/ARCH10k.1");
    const arven::Model& regional = arven_test::bundled_model();
    const std::vector<double> epochs = {0.0, 500.0, 1000.0, 1500.0, 1900.0};
    // The regional model's epoch table is built once and then placed at each site by curve_at,
    // which yields one Direction per epoch with its 95 % errors.
    const arven::PlacedEpochs table = arven::placed_epochs(regional, epochs);
    std::size_t nodes = 0, inside = 0;
    double worst_dec = 0.0, worst_inc = 0.0, sum2 = 0.0;
    // Whole-degree nodes from 15 W to 30 E and 35 N to 60 N: 46 × 26 = 1196 sites, times 5 epochs
    // gives 5980 comparisons.
    for (int lon = -15; lon <= 30; ++lon) {
        for (int lat = 35; lat <= 60; ++lat) {
            const arven::Site site = arven::make_site(lat, lon);
            const std::vector<arven::Direction> curve = arven::curve_at(site, table);
            for (const arven::Direction& d : curve) {
                const global::Field g = global_model.field(lat, lon, d.epoch);
                const double ddec = std::fabs(d.dec - g.declination);
                const double dinc = std::fabs(d.inc - g.inclination);
                worst_dec = std::max(worst_dec, ddec);
                worst_inc = std::max(worst_inc, dinc);
                sum2 += ddec * ddec + dinc * dinc;
                // A node counts as inside only if both the declination and the inclination
                // differences lie within the regional errors.
                inside += (ddec <= d.edec && dinc <= d.einc) ? 1 : 0;
                ++nodes;
            }
        }
    }
    // The sum holds two squared differences per node, so dividing by 2 × nodes gives the rms of
    // one angle; with differences of 2 and 1 degrees at one node the rms is sqrt(5 / 2), about
    // 1.58.
    const double rms = std::sqrt(sum2 / (2.0 * static_cast<double>(nodes)));
    EXPECT_LT(worst_dec, 6.0);
    EXPECT_LT(worst_inc, 6.0);
    EXPECT_LT(rms, 2.5);
    EXPECT_GT(static_cast<double>(inside) / static_cast<double>(nodes), 0.85);
    std::ostringstream figures;
    figures << "worst dec " << worst_dec << ", worst inc " << worst_inc << ", rms " << rms << ", inside "
            << static_cast<double>(inside) / static_cast<double>(nodes);
    // The figures are recorded in the test report so the margins can be seen even when the test
    // passes.
    RecordProperty("agreement", figures.str());
}

// Near the pole the declination turns through +-180 degrees: the reference
// curve holds it unwrapped, so that a reader interpolating linearly between
// rows goes the short way, and each row is still the model's declination.
TEST(GlobalCommands, ReferenceDeclinationsStayContinuousAcrossHalfATurn)
{
    arven_test::Scratch dir;
    arven::CurveOptions options;
    // At 85 N the field's declination swings widely over time, which is what drives it across
    // +-180 degrees.
    options.lat = 85.0;
    options.lon = 60.0;
    options.range = {-1000.0, 1900.0, 10.0};
    options.step_given = true;
    options.model_sigma = {2.0, 1.5, 3.0};
    options.format = "chronomodel";
    arven::CommonOptions common = global_options("ARCH10k.1");
    common.out = (dir / "pole").string();
    ASSERT_EQ(arven_test::run_curve(common, options).status, 0);
    const auto points = arven_test::read_reference_curve(dir / "pole_D.ref");
    // From -1000 to 1900 in steps of 10: (1900 + 1000) / 10 + 1 = 291 points.
    ASSERT_EQ(points.size(), 291u);
    const global::GlobalModel model = global::GlobalModel::load(DATA_DIR + "/ARCH10k.1");
    bool left_the_half_turn = false;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const double dec = model.field(85.0, 60.0, double(points[k].epoch)).declination;
        // The stored value may lie outside +-180; wrapping its difference from the model shows it
        // is the model's declination plus whole turns.
        EXPECT_NEAR(arven::wrapped_declination(points[k].value - dec), 0.0, 5e-4) << points[k].epoch;
        // No step between consecutive rows exceeds half a turn, so linear interpolation between
        // rows goes the short way.
        if (k > 0) EXPECT_LE(std::fabs(points[k].value - points[k - 1].value), 180.0) << points[k].epoch;
        // Without at least one value beyond +-180 the unwrapping would not have been exercised, so
        // the test requires it.
        left_the_half_turn = left_the_half_turn || std::fabs(points[k].value) > 180.0;
    }
    EXPECT_TRUE(left_the_half_turn) << "the site's declination crosses +-180 degrees";
}

// --svg draws a global model's curve and dating as it does the regional
// model's: the provenance in the metadata, the intervals with their
// probabilities in the densities' title; not a batch, not a map.
TEST(GlobalCommands, PicturesOfCurvesAndDatings)
{
    arven_test::Scratch dir;
    arven::CommonOptions common = global_options("ARCH10k.1");
    common.svg = (dir / "dating.svg").string();
    arven::DateOptions options;
    options.lat = 37.98;
    options.lon = 23.73;
    options.f = 68.0;
    options.f_error = 3.0;
    options.range = {-2000, 1900, 1};
    const Outcome dated = arven_test::run_date(common, options);
    ASSERT_EQ(dated.status, 0) << dated.err;
    const std::string svg = arven_test::read_file(dir / "dating.svg");
    // 15 is the length of "  combined:    ", so the substring is the intervals text up to the end
    // of that line.
    const std::size_t at = dated.out.find("  combined:    ") + 15;
    const std::string combined = dated.out.substr(at, dated.out.find('\n', at) - at);
    // The title text must equal the command's own combined intervals, followed by the closing tag.
    EXPECT_NE(svg.find("highest-density intervals: " + combined + "</text>"), std::string::npos) << combined;
    EXPECT_NE(svg.find("model file sha256: c4ad7ffae15fbea56eb532ac052b5f661824f480a1d6b85535ab1c03765aa6c3"),
              std::string::npos);
    EXPECT_NE(svg.find("Model and measured intensity"), std::string::npos);
    EXPECT_EQ(svg.find("Model and measured declination"), std::string::npos) << "no direction was measured";
    // rfind must find the closing tag at size - 7, the tag's seven characters, so the picture ends
    // with it and a newline.
    EXPECT_EQ(svg.rfind("</svg>\n"), svg.size() - 7);

    arven::CurveOptions curve;
    curve.lat = 35.0;
    curve.lon = 139.0;
    common.svg = (dir / "curve.svg").string();
    ASSERT_EQ(arven_test::run_curve(common, curve).status, 0);
    EXPECT_NE(arven_test::read_file(dir / "curve.svg").find("Intensity F (microtesla)"), std::string::npos);

    // Turning the same options into a batch, with the sample moved into the file, must be refused
    // because a picture holds one sample.
    options.batch = (dir / "samples.csv").string();
    options.lat.reset();
    options.lon.reset();
    options.f.reset();
    options.f_error.reset();
    arven_test::write_file(dir / "samples.csv", "id,lat,lon,f,f_error\na,37.98,23.73,68,3\n");
    const Outcome batch = arven_test::run_date(common, options);
    EXPECT_EQ(batch.status, 1);
    EXPECT_NE(batch.err.find("--svg draws one sample"), std::string::npos) << batch.err;
}

// A global model dates a batch with intensities as the single-sample
// command does, writes it as CSV or as a MagIC sites table (int_abs in
// tesla, age the mode, age_low/age_high the interval holding it), and reads
// its own MagIC table back to the same datings.
TEST(GlobalCommands, BatchWithIntensityAndItsMagicRoundTrip)
{
    arven_test::Scratch dir;
    // Semicolon-separated, with a decimal comma in the first row, headings unlike the option
    // names, a note column, an intensity-only row and a row giving nothing.
    arven_test::write_file(dir / "samples.csv",
                           "id;Lat (\xC2\xB0N);Lon;dec;inc;a95;F (\xC2\xB5T);f_error;note\n"
                           "athens;37,98;23,73;-3;61;3;68;3;kiln\n"
                           "tokyo;35.7;139.7;;;;50;2;\n"
                           "none;35.7;139.7;;;;;;\n");
    arven::CommonOptions common = global_options("ARCH10k.1");
    arven::DateOptions batch;
    batch.batch = (dir / "samples.csv").string();
    batch.range = {-2000, 1900, 1};
    const Outcome csv = arven_test::run_date(common, batch);
    EXPECT_EQ(csv.status, arven::EXIT_ROWS_SKIPPED);
    // ":4:" is the file's fourth line counting the heading, the row with neither a direction nor
    // an intensity, which is skipped with a nonzero exit.
    EXPECT_NE(csv.err.find(":4: row skipped: the row gives neither a direction nor an intensity"), std::string::npos)
        << csv.err;
    const auto rows = csv_rows(csv.out);
    // The heading, athens and tokyo; the skipped row leaves no line.
    ASSERT_EQ(rows.size(), 3u);
    // Column 6 follows id, lat, lon, dec, inc and a95; the note column is carried to the end.
    EXPECT_EQ(rows[0][6], "f");
    EXPECT_EQ(rows[0].back(), "note");

    // Each row's intervals are the single-sample summary's.
    arven::DateOptions single;
    single.lat = 37.98;
    single.lon = 23.73;
    single.dec = -3.0;
    single.inc = 61.0;
    single.a95 = 3.0;
    single.f = 68.0;
    single.f_error = 3.0;
    single.range = batch.range;
    const Outcome one = arven_test::run_date(common, single);
    ASSERT_EQ(one.status, 0) << one.err;
    const std::size_t at = one.out.find("  combined:    ") + 15;
    const std::string combined = one.out.substr(at, one.out.find('\n', at) - at);
    // The batch prints coordinates with four decimals and angles and F with two, then the same
    // intervals text as the single-sample summary, quoted.
    EXPECT_NE(csv.out.find("\nathens,37.9800,23.7300,-3.00,61.00,3.00,68.00,3.00,\"" + combined + "\","),
              std::string::npos)
        << combined << "\n"
        << csv.out;

    batch.format = "magic";
    common.out = (dir / "dated.txt").string();
    ASSERT_EQ(arven_test::run_date(common, batch).status, arven::EXIT_ROWS_SKIPPED);
    const arven_test::MagicTable first = arven_test::read_magic(arven_test::read_file(dir / "dated.txt"));
    arven_test::check_magic_sites(first);
    ASSERT_EQ(first.rows.size(), 2u);
    // 68 microtesla is 6.8e-5 tesla, written with five decimals in the exponent form.
    EXPECT_EQ(first.rows[0].at("int_abs"), "6.80000e-05");
    EXPECT_EQ(first.rows[1].at("dir_dec"), "") << "an intensity alone";
    EXPECT_EQ(first.rows[0].at("note"), "kiln");
    // The interval holding the mode: "637 - 271 BC" is -636 to -270.
    EXPECT_EQ(first.rows[0].at("age_low") + " " + first.rows[0].at("age_high"), "-636 -270") << combined;

    // The MagIC table just written becomes the batch input; it holds only the two dated rows, so
    // this run skips nothing and exits 0.
    batch.batch = common.out;
    common.out = (dir / "again.txt").string();
    ASSERT_EQ(arven_test::run_date(common, batch).status, 0);
    const arven_test::MagicTable again = arven_test::read_magic(arven_test::read_file(dir / "again.txt"));
    ASSERT_EQ(again.rows.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        // Each column that carries the sample or its dating must read back unchanged, so a second
        // pass reproduces the first dating.
        for (const char* column :
             {"site", "lat", "lon", "dir_dec", "int_abs", "int_abs_sigma", "age", "age_low", "age_high"}) {
            EXPECT_EQ(again.rows[k].at(column), first.rows[k].at(column)) << column;
        }
    }
}

}  // namespace
