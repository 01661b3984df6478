// Field curves: the grid program's report reproduced at every node, the
// declination convention, the output formats with their provenance, and the
// clear failures.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "formats/curve_files.hpp"
#include "formats/magic.hpp"
#include "formats/provenance.hpp"
#include "decimal/fixed_text.hpp"
#include "consumer_readers.hpp"
#include "run/gridrun.hpp"
#include "scratch.hpp"
#include "textio/textio.hpp"

namespace {

using arven_test::Scratch;

// The grid program's report for `epoch`, run in-process in a scratch
// directory, split into records.
std::vector<std::string> grid_report(const std::string& epoch)
{
    Scratch work, console;
    std::filesystem::copy_file(ARVEN_BUNDLED_COEF, work / "ARV_coeff_00.inp");
    arven_test::write_file(console / "in", epoch + "\n");
    const int in = ::open((console / "in").c_str(), O_RDONLY);
    const int out = ::open((console / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(work.path());
    textio::bind_console({in, out, out, false});
    const int status = run::GRIDRUN();
    textio::bind_console({0, 1, 2, false});
    std::filesystem::current_path(previous);
    ::close(in);
    ::close(out);
    EXPECT_EQ(status, 0);
    const std::string report = arven_test::read_file(work / "grid_arven.ma.3.dat");
    std::vector<std::string> records;
    for (std::size_t start = 0, end; (end = report.find("\r\n", start)) != std::string::npos; start = end + 2) {
        records.push_back(report.substr(start, end - start));
    }
    return records;
}

// Every node of the report equals the curve at that node and epoch to the
// last printed digit; the declination wherever the true one lies in (-90, 90),
// which over Europe is every node.
TEST(Curve, EqualsTheGridReportAtEveryNode)
{
    const arven::Model& model = arven_test::bundled_model();
    for (const char* epoch : {"0", "1002.5", "1500", "1900"}) {
        SCOPED_TRACE(epoch);
        const std::vector<std::string> records = grid_report(epoch);
        ASSERT_EQ(records.size(), 14u + 46u * 26u);
        const double t = std::stod(epoch);
        const auto coefficients = model.history().at(t);
        int declinations = 0;
        for (int r = 0; r < 46 * 26; ++r) {
            const std::string& row = records[8 + r];
            const double lon = -15 + r / 26;
            const double lat = 35 + r % 26;
            const arven::Direction d = arven::direction_at(arven::make_site(lat, lon), coefficients, t);
            EXPECT_EQ(textio::render_fixed_field(d.inc, 11, 2), row.substr(25, 11)) << row;
            EXPECT_EQ(textio::render_fixed_field(d.edec, 12, 2), row.substr(36, 12)) << row;
            EXPECT_EQ(textio::render_fixed_field(d.einc, 12, 2), row.substr(48, 12)) << row;
            if (std::fabs(d.dec) < 90.0) {
                EXPECT_EQ(textio::render_fixed_field(d.dec, 10, 2), row.substr(15, 10)) << row;
                ++declinations;
            }
            // The reported components are the physical field: the declination is their direction.
            EXPECT_NEAR(std::atan2(d.east, d.north) * 57.29577951308232, d.dec, 1e-9);
            EXPECT_GT(d.inc, 0.0);
        }
        EXPECT_EQ(declinations, 46 * 26);
    }
}

TEST(Curve, CsvWithProvenanceAndRowsOfTheModel)
{
    arven::CurveOptions options;
    options.lat = 48.85;
    options.lon = 2.35;
    options.range = {1000, 1100, 50};
    const auto outcome = arven_test::run_curve(arven_test::common_options(), options);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    std::istringstream lines(outcome.out);
    std::string line;
    std::vector<std::string> comments, rows;
    while (std::getline(lines, line)) (line[0] == '#' ? comments : rows).push_back(line);
    const std::string header = outcome.out.substr(0, outcome.out.find("epoch,"));
    EXPECT_NE(header.find("# arven " + arven::version()), std::string::npos);
    EXPECT_NE(header.find("# coefficient file: " ARVEN_BUNDLED_COEF), std::string::npos);
    EXPECT_NE(header.find("sha256: 3e732c1360153fd6b11bd0fc34fa4e8527f36b614717c0324540f38913365e39"),
              std::string::npos);
    EXPECT_NE(header.find("# site: latitude 48.8500, longitude 2.3500 (degrees north and east, west negative)"),
              std::string::npos);
    EXPECT_NE(header.find("atan2(-Y, -X)"), std::string::npos);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "epoch,dec,inc,edec,einc,north,east,down");
    const arven::Site site = arven::make_site(48.85, 2.35);
    const arven::Direction d = arven::direction_at(site, arven_test::bundled_model().history().at(1050), 1050);
    EXPECT_EQ(rows[2], "1050.00," + arven::fixed(d.dec, 2) + "," + arven::fixed(d.inc, 2) + "," +
                           arven::fixed(d.edec, 2) + "," + arven::fixed(d.einc, 2) + "," + arven::fixed(d.north, 1) +
                           "," + arven::fixed(d.east, 1) + "," + arven::fixed(d.down, 1));
}

// The reference curves load in the chronology program: the form offers
// both files, every epoch arrives as a distinct whole year with its value and
// one-sigma error, and a base name or a command holding "reference" and
// "point" does not end the file early.
TEST(Curve, ReferenceCurvesLoadInTheChronologyProgram)
{
    Scratch dir;
    auto common = arven_test::common_options();
    std::filesystem::create_directory(dir / "reference_points");
    common.out = (dir / "reference_points" / "paris.csv").string();  // the suffix gives way to .ref
    common.command_line = "arven curve --out reference_points/paris.csv --format chronomodel";
    arven::CurveOptions options;
    options.lat = 48.85;
    options.lon = 2.35;
    options.range = {1000, 1010, 5};
    options.format = "chronomodel";
    ASSERT_EQ(arven_test::run_curve(common, options).status, 0);
    const arven::Site site = arven::make_site(48.85, 2.35);
    EXPECT_EQ(arven_test::offered_reference_files(dir / "reference_points"),
              (std::vector<std::string>{"paris_D.ref", "paris_I.ref"}));
    for (const char* component : {"D", "I"}) {
        SCOPED_TRACE(component);
        const auto path = dir / "reference_points" / (std::string("paris_") + component + ".ref");
        const auto points = arven_test::read_reference_curve(path);
        ASSERT_EQ(points.size(), 11u) << "one line per year by default";
        const bool dec = std::string(component) == "D";
        for (std::size_t k = 0; k < points.size(); ++k) {
            const double t = 1000.0 + static_cast<double>(k);
            EXPECT_EQ(points[k].epoch, static_cast<long>(t));
            const arven::Direction d = arven::direction_at(site, arven_test::bundled_model().history().at(t), t);
            EXPECT_NEAR(points[k].value, dec ? d.dec : d.inc, 5e-4);
            EXPECT_NEAR(points[k].error, (dec ? d.edec : d.einc) / 1.96, 5e-4);
        }
        const std::string text = arven_test::read_file(path);
        EXPECT_NE(text.find("\n# coefficients: demonstration coefficients"), std::string::npos);
        // The header and the column agree: one sigma.
        EXPECT_EQ(text.find("95 % errors in degrees"), std::string::npos) << text;
        EXPECT_NE(text.find("error (one sigma"), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "reference_points" / "paris_D.csv"));
}

// The curve as a MagIC sites table, read by the database's rules; a site
// west of Greenwich has its longitude in [0, 360).
TEST(Curve, MagicTableLoadsInTheDatabasesReader)
{
    arven::CurveOptions options;
    options.lat = 40.42;
    options.lon = -3.7;
    options.range = {1000, 1010, 5};
    options.format = "magic";
    const auto outcome = arven_test::run_curve(arven_test::common_options(), options);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const arven_test::MagicTable table = arven_test::read_magic(outcome.out);
    arven_test::check_magic_sites(table);
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.rows[1].at("age"), "1005");
    EXPECT_EQ(table.rows[1].at("age_unit"), "Years Cal AD (+/-)");
    EXPECT_EQ(table.rows[1].at("lon"), "356.3000");
    EXPECT_NE(table.rows[1].at("description").find("demonstration coefficients fitted to the global model"),
              std::string::npos);
    EXPECT_NE(table.rows[1].at("description").find("sha256 3e732c13"), std::string::npos);
}

TEST(Curve, ZeroThreeSixtyWrapsAfterRounding)
{
    struct Case {
        double x;
        int decimals;
        const char* text;
    };
    const Case cases[] = {{-3.7, 4, "356.3000"}, {0.0, 2, "0.00"},     {-0.001, 2, "0.00"}, {359.996, 2, "0.00"},
                          {-180.0, 2, "180.00"}, {180.0, 2, "180.00"}, {-0.004, 2, "0.00"}, {-0.006, 2, "359.99"}};
    for (const Case& c : cases) EXPECT_EQ(arven::degrees_0_360(c.x, c.decimals), c.text) << c.x;
}

// Every failure is one line on the error stream, non-zero status, nothing on
// the output, and a missing coefficient file is not created.
// Declinations of a reference curve are continuous across +-180 degrees, so
// that a reader interpolating linearly between rows goes the short way.
TEST(Curve, ReferenceDeclinationsAreUnwrapped)
{
    struct Case {
        std::vector<double> in, out;
    };
    const Case cases[] = {
        {{170, 179, -179, -170, 175}, {170, 179, 181, 190, 175}},
        {{170, -170, -150, -110, -70, -30, 10}, {170, 190, 210, 250, 290, 330, 370}},
        {{0}, {0}},
        {{-170, 180, 170}, {-170, -180, -190}},
        {{10, 20, 30}, {10, 20, 30}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<double> got = arven::unwrapped_degrees(c.in);
        ASSERT_EQ(got.size(), c.out.size());
        for (std::size_t k = 0; k < got.size(); ++k) EXPECT_DOUBLE_EQ(got[k], c.out[k]) << k;
    }
}

TEST(Curve, FailuresAreOneClearLine)
{
    Scratch dir;
    struct Case {
        double lat, lon, from, to, step;
        std::string coef, format, expected;
    };
    const std::string missing = (dir / "missing.inp").string();
    const std::string shortfile = (dir / "short.inp").string();
    arven_test::write_file(shortfile, "1.0 2.0 3.0\n");
    const std::string bad = (dir / "bad.inp").string();
    arven_test::write_file(bad, "1.0 x 3.0\n");
    const Case cases[] = {
        {0, 100, 0, 1900, 5, ARVEN_BUNDLED_COEF, "csv", "within 40 degrees"},
        {95, 0, 0, 1900, 5, ARVEN_BUNDLED_COEF, "csv", "latitude must lie in [-90, 90]"},
        {48, 2, 1500, 1000, 5, ARVEN_BUNDLED_COEF, "csv", "after the last"},
        {48, 2, 0, 2000, 5, ARVEN_BUNDLED_COEF, "csv", "[0, 1900]"},
        {48, 2, 0, 1900, 0, ARVEN_BUNDLED_COEF, "csv", "step must be positive"},
        {48, 2, 0, 1900, 5, ARVEN_BUNDLED_COEF, "xml", "unknown format 'xml'"},
        {48, 2, 0, 1900, 5, ARVEN_BUNDLED_COEF, "chronomodel", "give their base name with --out"},
        {48, 2, 0, 1900, 2.5, ARVEN_BUNDLED_COEF, "chronomodel", "--step 2.5000 is not a whole number of years"},
        {48, 2, 0.5, 1900, 1, ARVEN_BUNDLED_COEF, "chronomodel", "--from 0.5000 is not a whole number of years"},
        {48, 2, 0, 1900, 5, missing, "csv", "does not exist"},
        {48, 2, 0, 1900, 5, dir.path().string(), "csv", "not a regular file"},
        {48, 2, 0, 1900, 5, shortfile, "csv", "cannot read coefficient file"},
        {48, 2, 0, 1900, 5, bad, "csv", "cannot read coefficient file"},
    };
    for (const Case& c : cases) {
        auto common = arven_test::common_options();
        common.coef = c.coef;
        if (c.format == "chronomodel" && c.step != 5) common.out = (dir / "base").string();
        arven::CurveOptions options;
        options.lat = c.lat;
        options.lon = c.lon;
        options.range = {c.from, c.to, c.step};
        options.format = c.format;
        options.step_given = true;
        const auto outcome = arven_test::run_curve(common, options);
        EXPECT_EQ(outcome.status, 1) << c.expected;
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err.rfind("arven: error: ", 0), 0u) << outcome.err;
        EXPECT_NE(outcome.err.find(c.expected), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(Curve, DefaultCoefficientFileIsTheWorkingDirectorysThenTheBundledOne)
{
    Scratch dir;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    EXPECT_EQ(arven::resolve_coefficient_file("", "/bundled"), "/bundled");
    arven_test::write_file(dir / "ARV_coeff_00.inp", "");
    EXPECT_EQ(arven::resolve_coefficient_file("", "/bundled"), "ARV_coeff_00.inp");
    EXPECT_EQ(arven::resolve_coefficient_file("given.inp", "/bundled"), "given.inp");
    std::filesystem::current_path(previous);
}

// Numbers in tables are printf's "%.*f" digits, without a minus sign on a
// zero: halfway cases round as the exact binary value does, huge values keep
// every digit.
TEST(Output, FixedPointTextIsPrintfs)
{
    const struct {
        double x;
        int decimals;
    } cases[] = {{0.125, 2},     {0.375, 2},    {2.675, 2},    {-0.004, 2},
                 {-0.0, 1},      {1e-300, 3},   {-1e-300, 0},  {123456.5, 0},
                 {-2.5, 0},      {1e22, 2},     {1e300, 1},    {-1.7976931348623157e308, 0},
                 {0.1, 17},      {59214.65, 1}, {-22.035, 2},  {0.05, 1},
                 {-0.05, 1},     {0.15, 1},     {0.25, 1},     {-0.25, 1},
                 {-0.5, 0},      {-0.49, 0},    {-0.00049, 3}, {-0.00005, 4},
                 {-0.000051, 4}, {9.5, 0},      {99.995, 2},   {9999.99995, 4},
                 {-1e-7, 6},     {-0.0, 17},    {1e17, 17},    {-1.7976931348623157e308, 17},
                 {5e-324, 17},   {2.5, 18},     {-1e-30, 20}};
    for (const auto& c : cases) {
        char expected[400];
        std::snprintf(expected, sizeof expected, "%.*f", c.decimals, c.x);
        if (c.decimals <= 17) {
            // printf's own text, the sign of a negative zero included.
            char written[arven::FIXED_ROOM];
            EXPECT_EQ(std::string(written, arven::write_printf_fixed(written, c.x, c.decimals)), expected) << c.x;
        }
        std::string text = expected;
        if (text == "-0" || text.find_first_not_of("-0.") == std::string::npos) text.erase(0, text[0] == '-' ? 1 : 0);
        EXPECT_EQ(arven::fixed(c.x, c.decimals), text) << c.x;
    }
}

// Tables with up to four decimals take a shorter path below 1e14: the same
// digits as printf over every binade it serves, at the halfway cases of each
// place and around the limit.
TEST(Output, ShortFixedPointPathIsPrintfs)
{
    std::mt19937_64 random(20261212);
    std::vector<double> values = {0.0,
                                  -0.0,
                                  5e-324,
                                  -5e-324,
                                  0.5,
                                  1.5,
                                  2.5,
                                  -0.5,
                                  0.05,
                                  0.0625,
                                  99.995,
                                  1e14,
                                  std::nextafter(1e14, 0.0),
                                  -std::nextafter(1e14, 0.0),
                                  4503599627370495.5};
    // Around each power of ten, where the number of digits before the point changes.
    for (double power = 1; power < 1e14; power *= 10) {
        for (const double x : {power, std::nextafter(power, 0.0), power - 0.5, power - 0.00005, power + 0.5}) {
            values.push_back(x);
            values.push_back(-x);
        }
    }
    for (int place = 0; place <= 4; ++place) {
        // Exactly halfway between two values of `place` decimals: odd / 2^(place + 1).
        for (int k = 0; k < 200; ++k) values.push_back(std::ldexp(k % 2 ? 2 * k + 1 : -(2 * k + 1), -(place + 1)));
    }
    for (int binade = -40; binade <= 47; ++binade) {
        for (int i = 0; i < 400; ++i) {
            const double mantissa = 1.0 + static_cast<double>(random() >> 11) * 0x1p-53;
            values.push_back(std::ldexp(i % 2 ? mantissa : -mantissa, binade));
        }
    }
    int mismatches = 0;
    for (const double x : values) {
        for (int decimals = 0; decimals <= 6; ++decimals) {
            char expected[400];
            std::snprintf(expected, sizeof expected, "%.*f", decimals, x);
            char written[arven::FIXED_ROOM];
            const std::string printf_text(written, arven::write_printf_fixed(written, x, decimals));
            std::string text = expected;
            if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-') text.erase(0, 1);
            if ((arven::fixed(x, decimals) != text || printf_text != expected) && ++mismatches <= 10) {
                ADD_FAILURE() << std::hexfloat << x << " with " << decimals
                              << " decimals: " << arven::fixed(x, decimals) << " against " << text << ", "
                              << printf_text << " against " << expected;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Density columns are printf's "%.6e" and "%.6g" digits (and so with three):
// over every binade of the doubles, at the halfway cases of the last digit
// shown, and at the ends of the doubles.
TEST(Output, DensityColumnsArePrintfs)
{
    std::vector<double> values = {
        0.0,          -0.0,         5e-324,       2.2250738585072014e-308, 1.7976931348623157e308,
        1.0,          0.5,          9.9999995e-5, 9.9999994999999e-5,      1.25e-7,
        1.0000005e-3, 1.0000015e-3, 999999.5,     999999.4999999,          123456.75,
        std::nan(""), HUGE_VAL,     -HUGE_VAL};
    std::mt19937_64 random(20261213);
    for (int binade = -1074; binade <= 1023; binade += 7) {
        for (int i = 0; i < 40; ++i) {
            const double mantissa = 1.0 + static_cast<double>(random() >> 11) * 0x1p-53;
            values.push_back(std::ldexp(i % 2 ? mantissa : -mantissa, binade));
        }
    }
    // Exactly halfway between two values of the digits shown: an integer of
    // as many digits (three, four, six, seven) and a half.
    for (const double first : {100.0, 1000.0, 100000.0, 1000000.0}) {
        for (int i = 0; i < 500; ++i) {
            const double half = first + static_cast<double>(random() % static_cast<std::uint64_t>(9 * first)) + 0.5;
            values.push_back(i % 2 ? half : -half);
        }
    }
    int mismatches = 0;
    for (const double x : values) {
        for (const int digits : {3, 6}) {
            char e[64], g[64], written_e[arven::SCIENTIFIC_ROOM], written_g[arven::SCIENTIFIC_ROOM];
            std::snprintf(e, sizeof e, "%.*e", digits, x);
            std::snprintf(g, sizeof g, "%.*g", digits, x);
            const std::string scientific(written_e, arven::write_scientific(written_e, x, digits));
            const std::string general(written_g, arven::write_general(written_g, x, digits));
            if ((scientific != e || general != g) && ++mismatches <= 10) {
                ADD_FAILURE() << std::hexfloat << x << ": " << scientific << " against " << e << ", " << general
                              << " against " << g;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Numbers in input files read as strtod reads them, bit for bit: short plain
// decimals (which take a shorter path) and every other form alike.
TEST(Output, DecimalTextReadsAsStrtod)
{
    std::vector<std::string> texts = {"0",
                                      "-0",
                                      "-0.000",
                                      "44.081786",
                                      "-0.033733",
                                      "0.1",
                                      "2.5",
                                      "+5",
                                      "00012.5000",
                                      "123456789012345",
                                      "0.00000000000001",
                                      "9.99999999999999",
                                      "1234567890123456",
                                      "9007199254740993",
                                      "0.1234567890123456789",
                                      "5.",
                                      ".5",
                                      "-.5",
                                      "1e5",
                                      "-2.5E-3",
                                      "1e-400",
                                      "4.9e-324"};
    // Random decimals of 1 to 18 digits, the point anywhere or nowhere.
    std::mt19937_64 random(20261213);
    for (int k = 0; k < 3000; ++k) {
        const int digits = 1 + static_cast<int>(random() % 18);
        const int point = static_cast<int>(random() % static_cast<unsigned>(digits + 1));
        std::string text = random() % 2 ? "-" : "";
        for (int d = 0; d < digits; ++d) {
            if (d == point && d > 0) text += '.';
            text += static_cast<char>('0' + random() % 10);
        }
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        double value = 0.0;
        ASSERT_EQ(arven::read_decimal(text, value), arven::DecimalText::Number) << text;
        const double expected = std::strtod(text.c_str(), nullptr);
        EXPECT_EQ(std::signbit(value), std::signbit(expected)) << text;
        EXPECT_EQ(value, expected) << text;
    }
    for (const char* text : {"", "-", ".", "+-5", "-+5", "1.2.3", "1,5", "abc", " 1", "1 ", "0x10", "1e"}) {
        double value = 0.0;
        EXPECT_EQ(arven::read_decimal(text, value), arven::DecimalText::NotANumber) << text;
    }
    double value = 0.0;
    for (const char* text : {"1e400", "inf", "nan"}) {
        EXPECT_EQ(arven::read_decimal(text, value), arven::DecimalText::NotFinite) << text;
    }
    EXPECT_EQ(arven::read_decimal("-1" + std::string(309, '0'), value), arven::DecimalText::NotFinite);
}

// P-values in tables have three significant digits, as "%.3g" writes them:
// around each power of ten from 10^-5 to 1 (where the number of decimals
// changes, and where rounding carries into the next power), exact halves
// (which round to even), and values over every binade from 10^-6 up.
TEST(Output, ThreeSignificantDigitsArePrintfs)
{
    std::vector<double> values = {0.0,    -0.0,    1.0,           0.5,          0.824,         0.0194,   0.125,
                                  0.0625, 0.03125, 0.00048828125, 0.0009765625, 0.99951171875, 0.9995,   0.99949999,
                                  0.0995, 0.09995, 0.0001,        0.00009995,   0.000099949,   2.34e-10, 4.9e-212,
                                  5e-324, 1.5,     12345.678,     -0.25,        std::nan(""),  HUGE_VAL};
    for (double power = 1e-5; power <= 1.0; power *= 10) {
        for (const double x : {power, std::nextafter(power, 0.0), std::nextafter(power, 1.0), 0.9995 * power,
                               std::nextafter(0.9995 * power, 0.0), 0.99949 * power, 1.0005 * power}) {
            values.push_back(x);
        }
    }
    // Exact halves at the third significant digit: odd multiples of 2^-k
    // with few enough bits.
    for (int k = 1; k <= 16; ++k) {
        for (int odd = 1; odd < 64; odd += 2) values.push_back(std::ldexp(odd, -k - 6));
    }
    std::mt19937_64 random(20261213);
    for (int binade = -20; binade < 0; ++binade) {
        for (int i = 0; i < 500; ++i) {
            values.push_back(std::ldexp(1.0 + static_cast<double>(random() >> 11) * 0x1p-53, binade));
        }
    }
    int mismatches = 0;
    for (const double x : values) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.3g", x);
        char text[arven::THREE_SIGNIFICANT_ROOM];
        const std::string written(text, arven::write_three_significant(text, x));
        if (written != expected && ++mismatches <= 10) {
            ADD_FAILURE() << std::hexfloat << x << ": " << written << " against " << expected;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
