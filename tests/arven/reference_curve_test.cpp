// Dating against published reference curves: the reader on the real files
// and on small fixtures of each rule, interpolation, relocation against an
// independent computation, and a curve exported by the tool dating as the
// model it came from.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <utility>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/global_commands.hpp"
#include "fieldwork/reference_curve.hpp"
#include "fieldwork/relocation.hpp"
#include "formats/reference_curve_file.hpp"
#include "scratch.hpp"

namespace {

using arven::FieldComponent;
using arven_test::Outcome;

// Ends in a slash so file names append directly; every refusal message below must also begin with
// this full path.
const std::string CURVES = std::string(ARVEN_TEST_SOURCE_DIR) + "/curves/";

// Every shared curve file loads with its rows, first and last rows, or is
// refused with a message naming the line and why.
TEST(ReferenceCurveReader, SharedFilesLoadOrAreRefused)
{
    // first and last hold epoch, value and sigma in that order, compared exactly with the series'
    // front and back entries.
    struct Loads {
        const char* file;
        FieldComponent component;
        std::size_t rows;
        double first[3];
        double last[3];
    };
    // Row counts match a one-year step from first to last epoch, e.g. 1894 - (-5999) + 1 = 7894
    // and 1959 - (-1415) + 1 = 3375, which the loop's step check then confirms row by row.
    const Loads loads[] = {
        {"Bulgaria_I.ref", FieldComponent::Inc, 7894, {-5999, 63.221, 6.553}, {1894, 57.438, 1.77}},
        {"Bulgaria_F.ref", FieldComponent::F, 7894, {-5999, 40.678, 7.68}, {1894, 47.673, 3.977}},
        {"EurW_2017_F.ref", FieldComponent::F, 3375, {-1415, 55.922, 3.616}, {1959, 53.574, 4.74}},
        {"GwH2013uni_F.ref", FieldComponent::F, 3117, {-1130, 29.343, 21.317}, {1986, 49.226, 1.488}},
    };
    for (const Loads& c : loads) {
        SCOPED_TRACE(c.file);
        // The component tells the reader how to read the file's value column, so the same reader
        // serves declination, inclination and intensity files.
        const arven::ReferenceSeries s = arven::read_reference_curve_file(CURVES + c.file, c.component);
        ASSERT_EQ(s.epochs.size(), c.rows);
        EXPECT_EQ(s.epochs.front(), c.first[0]);
        EXPECT_EQ(s.values.front(), c.first[1]);
        EXPECT_EQ(s.sigmas.front(), c.first[2]);
        EXPECT_EQ(s.epochs.back(), c.last[0]);
        EXPECT_EQ(s.values.back(), c.last[1]);
        EXPECT_EQ(s.sigmas.back(), c.last[2]);
        // ASSERT stops at the first gap, so a failure names only the first row where the step is
        // not exactly one year.
        for (std::size_t k = 1; k < s.epochs.size(); ++k) ASSERT_EQ(s.epochs[k], s.epochs[k - 1] + 1.0);
    }
    // message is a fragment looked for anywhere in the error text; the text must also start with
    // the full path that was opened.
    struct Refused {
        const char* file;
        FieldComponent component;
        const char* message;
    };
    const Refused refused[] = {
        {"Bulgaria_D.ref", FieldComponent::Dec,
         "Bulgaria_D.ref:5604: '-400,#REF!,#REF!' holds the spreadsheet error value #REF! where a number belongs "
         "(301 such rows, lines 5604 to 5904)"},
        {"Mioara_FR_I.ref", FieldComponent::Inc,
         "Mioara_FR_I.ref:1: 't;Incl;Inl+sig;Incl-sig' has fields separated by ';' (a table with decimal commas, "
         "not a reference curve)"},
        {"Mioara_FR_D.ref", FieldComponent::Dec, "Mioara_FR_D.ref:1: 't;Dec;Dec+sig;Dec-sig' has fields separated"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.file);
        // A read that returns is a failure; any exception other than arven::Error escapes the
        // catch and fails the test through gtest.
        try {
            arven::read_reference_curve_file(CURVES + c.file, c.component);
            ADD_FAILURE() << "read";
        } catch (const arven::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            // rfind at position 0 checks a prefix, so the message must open with the path as
            // passed in, not just the file's base name.
            EXPECT_EQ(std::string(e.what()).rfind(CURVES, 0), 0u) << e.what();
        }
    }
}

// Every expected message below starts with "t.ref", the name given here; inclination is the
// default since most rows carry angle values that fit it.
arven::ReferenceSeries read_text(const std::string& text, FieldComponent component = FieldComponent::Inc)
{
    std::istringstream in(text);
    return arven::read_reference_curve(in, "t.ref", component);
}

TEST(ReferenceCurveReader, RulesOnSmallFiles)
{
    // An empty epochs list marks a case that must be refused; otherwise message is unused and the
    // epochs read must equal the list.
    struct Case {
        const char* name;
        std::string text;
        std::vector<double> epochs;  // empty: refused with `message`
        const char* message;
    };
    // Rows after a line naming reference points are never parsed, so "1,2,3,4" and "x" there raise
    // no error; the same text before any row is refused instead.
    const Case cases[] = {
        {"comments of every kind, blank lines, CR LF",
         "// a\r\n//b\r\n# c\r\n/* d */\r\n! e\r\n\r\n  // indented\r\n10,1,0.5\r\n20,2,0.5\r\n",
         {10, 20},
         ""},
        {"Latin-1 and UTF-8 in comments",
         "# d\xe9"
         "cembre\n// 79\xe2\x80\x93"
         "94\n1,1,1\n2,1,1\n",
         {1, 2},
         ""},
        {"trailing empty fields and blanks", "-5,1.5,0.2,,\n-3, 1.5 ,0.2, ,\n", {-5, -3}, ""},
        {"irregular epochs", "1,1,1\n1.5,1,1\n40,1,1\n", {1, 1.5, 40}, ""},
        {"a line naming reference points ends the curve", "1,1,1\n2,1,1\n# Reference Points\n1,2,3,4\nx\n", {1, 2}, ""},
        {"without a comment mark too", "1,1,1\n2,1,1\nreference points (data)\n0,0,0\n", {1, 2}, ""},
        {"a row of two numbers", "1,1,1\n2,1\n", {}, "t.ref:2: '2,1' is not a row year,value,sigma"},
        {"a row of four numbers", "1,1,1,1\n", {}, "t.ref:1: '1,1,1,1' is not a row"},
        {"an empty field inside", "1,,1\n", {}, "t.ref:1: '1,,1' is not a row"},
        {"a word", "1,1,1\n2,abc,1\n", {}, "t.ref:2:"},
        {"a header row", "year,inc,sigma\n1,1,1\n", {}, "t.ref:1: 'year,inc,sigma' is not a row"},
        {"a decimal comma in a ; table", "1;5,2;1\n", {}, "t.ref:1: '1;5,2;1' has fields separated by ';'"},
        {"a year repeated", "1,1,1\n1,1,1\n", {}, "t.ref:2: the year 1 does not follow the one before"},
        {"years decreasing", "// c\n5,1,1\n4,1,1\n", {}, "t.ref:3: the year 4 does not follow"},
        {"a zero sigma", "1,1,0\n", {}, "t.ref:1: the sigma 0 is not above zero"},
        {"a negative sigma", "1,1,1\n2,1,-0.1\n", {}, "t.ref:2: the sigma -0.1 is not above zero"},
        {"an inclination beyond the pole", "1,90.5,1\n", {}, "t.ref:1: the inclination 90.5 lies outside"},
        {"an infinite value", "1,1e999,1\n", {}, "t.ref:1: '1,1e999,1' is not a row"},
        {"no row at all", "", {}, "t.ref: no row year,value,sigma (only comments or blank lines)"},
        {"only comments", "// a\n# b\n", {}, "t.ref: no row"},
        {"the reference points before any row",
         "// reference points\n1,1,1\n",
         {},
         "t.ref: no row year,value,sigma before line 1, which ends the curve"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Accepted cases compare the whole epoch list, which also checks that comments, blank
        // lines and trailing empty fields add no rows.
        if (!c.epochs.empty()) {
            const arven::ReferenceSeries s = read_text(c.text);
            EXPECT_EQ(s.epochs, c.epochs);
            continue;
        }
        try {
            read_text(c.text);
            ADD_FAILURE() << "read";
        } catch (const arven::Error& e) {
            // Unlike the shared-file test, the message must begin the error text, so each expected
            // message fixes both the name and the line number.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
    // Read as intensity, a value of zero is refused, although the same row is accepted as an
    // inclination.
    EXPECT_THROW(read_text("1,0,1\n", FieldComponent::F), arven::Error);  // no intensity of zero
    // A declination of -170 is kept as written, with no range check like the one inclination gets.
    EXPECT_EQ(read_text("1,-170,1\n", FieldComponent::Dec).values.front(), -170.0);
}

// The tool's own curve CSV: the regional model's 95 % errors become one
// sigma; a table without the component or its errors is refused.
TEST(ReferenceCurveReader, ToolCurveCsv)
{
    // The edec and einc columns hold 95 % errors, divided by 1.96 to one sigma: inclination 3.92
    // and 1.96 give 2 and 1, declination 1.96 and 0.98 give 1 and 0.5.
    const std::string regional =
        "# arven\nepoch,dec,inc,edec,einc,north,east,down\n100.00,1.00,60.00,1.96,3.92,0,0,0\n"
        "105.00,2.00,61.00,0.98,1.96,0,0,0\n";
    const arven::ReferenceSeries inc = read_text(regional, FieldComponent::Inc);
    EXPECT_EQ(inc.epochs, (std::vector<double>{100, 105}));
    EXPECT_EQ(inc.values, (std::vector<double>{60, 61}));
    EXPECT_EQ(inc.sigmas, (std::vector<double>{2, 1}));
    EXPECT_EQ(read_text(regional, FieldComponent::Dec).sigmas, (std::vector<double>{1, 0.5}));
    // This table has no intensity column, so asking it for F is refused.
    EXPECT_THROW(read_text(regional, FieldComponent::F), arven::Error);
    // Here the sigma columns are already one sigma and are taken unchanged, e.g. sigma_f 0.7 and
    // 0.8.
    const std::string global =
        "epoch,dec,inc,f,north,east,down,sigma_dec,sigma_inc,sigma_f\n"
        "1.00,1,2,50,0,0,0,0.5,0.6,0.7\n2.00,1,2,51,0,0,0,0.5,0.6,0.8\n";
    EXPECT_EQ(read_text(global, FieldComponent::F).sigmas, (std::vector<double>{0.7, 0.8}));
    // With value columns but no error columns the header line itself is named in the refusal.
    try {
        read_text("epoch,dec,inc,f,north,east,down\n1,1,2,50,0,0,0\n", FieldComponent::F);
        ADD_FAILURE() << "read";
    } catch (const arven::Error& e) {
        EXPECT_NE(std::string(e.what()).find("t.ref:1: the curve table has no error column"), std::string::npos);
    }
}

TEST(ReferenceCurve, InterpolatesLinearlyAndDeclinationTheShortWay)
{
    // Declination runs from 170 to -170 between epochs 0 and 10, so the short way crosses 180
    // rather than passing through 0.
    arven::ReferenceSeries dec{FieldComponent::Dec, "d", {0, 10, 30}, {170, -170, -150}, {1, 3, 5}};
    // Halfway along the short arc from 170 to -170 (20 degrees apart) gives 180.
    EXPECT_DOUBLE_EQ(arven::series_at(dec, 5).value, 180.0);
    EXPECT_DOUBLE_EQ(arven::series_at(dec, 2.5).value, 175.0);
    // Three quarters of the way gives 185, reported as -175, while the sigma interpolates plainly:
    // (1 + 3) / 2 = 2 at epoch 5.
    EXPECT_DOUBLE_EQ(arven::series_at(dec, 7.5).value, -175.0);
    EXPECT_DOUBLE_EQ(arven::series_at(dec, 5).sigma, 2.0);
    EXPECT_DOUBLE_EQ(arven::series_at(dec, 20).value, -160.0);
    EXPECT_DOUBLE_EQ(arven::series_at(dec, 30).sigma, 5.0);
    // The same epochs with inclination values 60, 60, 0 take no wrap: at 25, 60 - 60 * 15 / 20 =
    // 15.
    arven::ReferenceSeries inc{FieldComponent::Inc, "i", {0, 10, 30}, {170 - 110, -170 + 230, 0}, {1, 3, 5}};
    EXPECT_DOUBLE_EQ(arven::series_at(inc, 5).value, 60.0);
    EXPECT_DOUBLE_EQ(arven::series_at(inc, 25).value, 15.0);
    // Epochs outside the series are refused on both sides; there is no extrapolation.
    EXPECT_THROW(arven::series_at(inc, 30.5), arven::Error);
    EXPECT_THROW(arven::series_at(inc, -1), arven::Error);

    arven::ReferenceCurves curves;
    curves.inc = inc;
    curves.f = arven::ReferenceSeries{FieldComponent::F, "f", {5, 40}, {50, 60}, {2, 2}};
    // The span is the overlap of the curves given: inclination 0 to 30 and intensity 5 to 40 give
    // 5 to 30.
    const arven::EpochSpan span = arven::common_span(curves);
    EXPECT_EQ(span.first, 5.0);
    EXPECT_EQ(span.last, 30.0);
    const std::vector<arven::FieldPoint> field = arven::reference_field(curves, {5, 30});
    // field[1] is epoch 30, where F interpolates between 50 at 5 and 60 at 40: 50 + 10 * 25 / 35.
    EXPECT_DOUBLE_EQ(field[1].f, 50.0 + 10.0 * 25.0 / 35.0);
    // No declination curve was set, so the point's declination sigma stays zero.
    EXPECT_EQ(field[1].sigma_dec, 0.0);
    curves.f->epochs = {31, 40};
    // Spans 0 to 30 and 31 to 40 share no epoch, so no common span exists.
    EXPECT_THROW(arven::common_span(curves), arven::Error);
}

// Inputs and the results of tests/arven/relocation_table.py (classic
// spherical trigonometry in numpy): measurement site, curve site, dec, inc,
// F; then the pole's latitude and longitude and the moved dec, inc and F.
const double RELOCATIONS[][12] = {
    {43.2, 27.9, 42.7, 23.3, 5.0, 60.0, 60.0, 85.630052996801766, 148.05627374517007, 4.6950916838622874,
     59.308882256762686, 59.673492860436369},
    {48.85, 2.35, 40.42, -3.7, -12.0, 64.0, 55.0, 81.286915709976412, -104.24247220152415, -10.939793418896974,
     57.663247073871183, 50.323716196139173},
    {38.7, -9.1, 42.7, 23.3, 20.0, 55.0, 70.0, 73.773948186281956, 85.954518478396608, 21.862444172275396,
     65.912982455522439, 73.257298896881537},
    {-33.9, 18.4, -26.2, 28.0, 170.0, -62.0, 30.0, -12.321124240329173, -169.03979596193722, 154.63495146920741,
     -65.811144993137205, 27.162097313491305},
    {64.1, -21.9, 60.2, 24.9, -35.0, 76.0, 52.0, 74.729481046396529, -98.269729857473408, -20.037721232551149,
     67.205261961685963, 50.705262281397474},
    {35.0, 179.5, 36.0, -178.0, 8.0, 50.0, 45.0, 82.076512490900214, -60.645608543859794, 8.3072814975596945,
     51.408397974898314, 45.55713154049576},
    {10.0, 40.0, 12.0, 41.0, 150.0, -20.0, 35.0, -60.479302805168679, 133.30077692537088, 149.83305051782105,
     -22.235740635843094, 35.623864510620436},
};

TEST(Relocation, AgreesWithTheClassicFormulas)
{
    for (const auto& c : RELOCATIONS) {
        SCOPED_TRACE(c[0]);
        // Columns 0 to 6 are measurement site, curve site, dec, inc and F; a95 2.5 and error 1.5
        // are fixed for every row.
        const arven::Relocated r = arven::relocate({c[0], c[1]}, {c[2], c[3]}, arven::Measurement{c[4], c[5], 2.5},
                                                   arven::IntensityMeasurement{c[6], 1.5});
        // Tolerance 1e-9 degrees compares against an independent computation, so sign or quadrant
        // errors in the pole's longitude would show here.
        EXPECT_NEAR(r.pole->lat, c[7], 1e-9);
        EXPECT_NEAR(r.pole->lon, c[8], 1e-9);
        EXPECT_NEAR(r.direction->dec, c[9], 1e-9);
        EXPECT_NEAR(r.direction->inc, c[10], 1e-9);
        EXPECT_NEAR(r.intensity->f, c[11], 1e-9);
        // Relocation moves the values but passes the uncertainties through as they were.
        EXPECT_EQ(r.direction->a95, 2.5);
        EXPECT_EQ(r.intensity->f_error, 1.5);
    }
    // Varna to Sofia is 378 km; Lisbon to Sofia beyond 1,000 km is warned of.
    EXPECT_NEAR(arven::great_circle_km({43.2, 27.9}, {42.7, 23.3}), 378.444485397, 1e-6);
    // 378 km is below the warning distance, so the text is empty; 2750 km gives a warning quoting
    // the rounded distance.
    EXPECT_EQ(arven::relocation_warning(378.0), "");
    EXPECT_NE(arven::relocation_warning(arven::great_circle_km({38.7, -9.1}, {42.7, 23.3})).find("moved 2750 km"),
              std::string::npos);
}

TEST(Relocation, ToItsOwnSiteChangesNothing)
{
    for (const auto& c : RELOCATIONS) {
        const arven::Measurement m{c[4], c[5], 2.5};
        const arven::Relocated r =
            arven::relocate({c[0], c[1]}, {c[0], c[1]}, m, arven::IntensityMeasurement{c[6], 1.5});
        // Exact equality, not a tolerance: the trigonometry's rounding must not reach a direction
        // relocated onto its own site.
        EXPECT_EQ(r.direction->dec, m.dec);
        EXPECT_EQ(r.direction->inc, m.inc);
        EXPECT_EQ(r.intensity->f, c[6]);
        EXPECT_EQ(r.distance_km, 0.0);
        // Through the pole and back gives the direction to rounding too.
        const arven::Measurement back = arven::dipole_direction({c[0], c[1]}, *r.pole);
        EXPECT_NEAR(back.dec, m.dec, 1e-10);
        EXPECT_NEAR(back.inc, m.inc, 1e-10);
    }
}

// Options with no model file: the bundled files' place only.
arven::CommonOptions plain_options(const std::string& model = "")
{
    arven::CommonOptions common = arven_test::common_options();
    // With no coefficient file and, by default, no model, only reference curves can date; a model
    // name is set for runs that need one.
    common.coef.clear();
    common.model = model;
    return common;
}

// The line of a summary beginning with `prefix`.
std::string line_of(const std::string& text, const std::string& prefix)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Only a line starting with the prefix counts, so an indented prefix such as "  combined:"
        // does not match "combined density:".
        if (line.rfind(prefix, 0) == 0) return line;
    }
    // The sentinel names the prefix so failures show which line was missing; it yields no numbers,
    // which the empty checks below catch.
    return "(no line " + prefix + ")";
}

// The ends of every interval and the mode of each density in a summary, as
// numbers: "-1000 (range start) to -593 AD, 258 to 543 AD" gives -1000, -593,
// 258, 543.
std::vector<double> epochs_in(const std::string& line)
{
    std::vector<double> numbers;
    // If no colon is present, npos + 1 wraps to 0 and the whole line is read.
    const std::size_t colon = line.find(':');
    std::istringstream words(line.substr(colon + 1));
    for (std::string word; words >> word;) {
        // Trailing commas are stripped so "AD," is a word and "-593," parses as -593.
        if (!word.empty() && word.back() == ',') word.pop_back();
        char* end = nullptr;
        const double v = std::strtod(word.c_str(), &end);
        // Only words that are wholly a number count, so "(range", "start)", "to" and "AD" are
        // skipped.
        if (end != word.c_str() && *end == '\0') numbers.push_back(v);
    }
    return numbers;
}

// A model's curve taken as reference curves dates exactly as the model: the
// same densities, bit for bit, since the curves' values and sigmas are the
// model's at the same epochs.
TEST(ReferenceDating, ModelCurveAsReferenceDatesAsTheModel)
{
    const arven::GlobalSource source = arven::load_global_source(plain_options("ARCH10k.1"));
    std::vector<double> epochs;
    // 2901 epochs, -1000 to 1900 in one-year steps, shared by the model curve and the reference
    // series so both are evaluated at identical points.
    for (double t = -1000.0; t <= 1900.0; t += 1.0) epochs.push_back(t);
    // The model's field at the site at each epoch, in epoch order, matching the series' epochs
    // entry for entry.
    std::vector<arven::FieldPoint> model = arven::global_curve(source.model, global::make_site(42.7, 23.3), epochs);
    // Dec 2, inc 1.5 and F 3 are added to the model's errors when dating by the model, and become
    // the curves' own sigmas when dating by the curves.
    const arven::ModelSigma stated{2.0, 1.5, 3.0};
    arven::ReferenceCurves curves;
    // Values and sigmas start empty and are filled below in the same order as epochs.
    curves.dec = arven::ReferenceSeries{FieldComponent::Dec, "d", epochs, {}, {}};
    curves.inc = arven::ReferenceSeries{FieldComponent::Inc, "i", epochs, {}, {}};
    curves.f = arven::ReferenceSeries{FieldComponent::F, "f", epochs, {}, {}};
    for (const arven::FieldPoint& p : model) {
        curves.dec->values.push_back(p.dec);
        curves.dec->sigmas.push_back(stated.dec);
        curves.inc->values.push_back(p.inc);
        curves.inc->sigmas.push_back(stated.inc);
        curves.f->values.push_back(p.f);
        curves.f->sigmas.push_back(stated.f);
    }
    const arven::Measurement direction{6.0, 58.0, 3.0};
    const arven::IntensityMeasurement intensity{62.0, 2.5};
    const arven::IntensityDatingResult by_model = arven::date_with_intensity(model, direction, intensity, stated, 0.95);
    // No stated sigma here, since the curves already carry it; adding it again would double the
    // error and the densities would differ.
    const arven::IntensityDatingResult by_curve = arven::date_with_intensity(
        arven::reference_field(curves, epochs), direction, intensity, arven::ModelSigma{}, 0.95);
    for (const auto& [a, b] :
         {std::pair{&by_model.combined, &by_curve.combined}, std::pair{&*by_model.dec, &*by_curve.dec},
          std::pair{&*by_model.inc, &*by_curve.inc}, std::pair{&*by_model.f, &*by_curve.f}}) {
        // Exact equality on interval ends, modes and medians: any difference in how sigmas are
        // joined would break bit-for-bit agreement.
        ASSERT_EQ(a->hpd.size(), b->hpd.size());
        for (std::size_t k = 0; k < a->hpd.size(); ++k) {
            EXPECT_EQ(a->hpd[k].from, b->hpd[k].from);
            EXPECT_EQ(a->hpd[k].to, b->hpd[k].to);
        }
        EXPECT_EQ(a->mode, b->mode);
        EXPECT_EQ(a->median, b->median);
    }
}

// A global model's curve exported by `arven curve --format chronomodel` and
// read back dates as the model does: the same intervals, each end within the
// one-year step that the export's rounding of its values to 0.001 may move
// an end lying on the level's threshold.
TEST(ReferenceDating, ExportedCurveDatesAsItsModel)
{
    arven_test::Scratch scratch;
    arven::CommonOptions common = plain_options("ARCH10k.1");
    arven::CurveOptions curve;
    curve.lat = 42.7;
    curve.lon = 23.3;
    curve.range = {-1000.0, 1900.0, 1.0};
    curve.format = "chronomodel";
    curve.model_sigma = {2.0, 1.5, 3.0};
    // The export writes files named from this base with _D.ref, _I.ref and _F.ref appended, which
    // the curve dating reads below.
    common.out = (scratch.path() / "sofia").string();
    const Outcome exported = arven_test::run_curve(common, curve);
    ASSERT_EQ(exported.status, 0) << exported.err;

    arven::DateOptions date;
    date.lat = 42.7;
    date.lon = 23.3;
    date.dec = 6.0;
    date.inc = 58.0;
    date.a95 = 3.0;
    date.f = 62.0;
    date.f_error = 2.5;
    date.range = {-1000.0, 1900.0, 1.0};
    // The model run adds the same stated sigma the export wrote into the curve files.
    date.model_sigma = curve.model_sigma;
    const Outcome by_model = arven_test::run_date(plain_options("ARCH10k.1"), date);
    ASSERT_EQ(by_model.status, 0) << by_model.err;

    // Cleared because the exported files already carry the stated sigma.
    date.model_sigma.clear();
    date.curves.dec = common.out + "_D.ref";
    date.curves.inc = common.out + "_I.ref";
    date.curves.f = common.out + "_F.ref";
    // No model: the curves replace it, and a model given alongside them is refused.
    const Outcome by_curve = arven_test::run_date(plain_options(), date);
    ASSERT_EQ(by_curve.status, 0) << by_curve.err;
    for (const char* prefix :
         {"  combined:", "  declination:", "  inclination:", "  intensity:", "combined density:"}) {
        SCOPED_TRACE(prefix);
        const std::vector<double> a = epochs_in(line_of(by_model.out, prefix));
        const std::vector<double> b = epochs_in(line_of(by_curve.out, prefix));
        ASSERT_EQ(a.size(), b.size()) << line_of(by_curve.out, prefix);
        ASSERT_FALSE(a.empty());
        // One year is the grid step, the most a threshold crossing can move after the export's
        // rounding to 0.001.
        for (std::size_t k = 0; k < a.size(); ++k) EXPECT_LE(std::fabs(a[k] - b[k]), 1.0);
    }
    // No curve site was given, so the measurement is not relocated and the summary says so.
    EXPECT_NE(by_curve.out.find("no curve site given"), std::string::npos);
}

// The regional model's curve CSV (95 % errors) read back as reference
// curves dates as the model: the same intervals, each end within the
// one-year step that the table's rounding to 0.01 may move.
TEST(ReferenceDating, RegionalCurveCsvDatesAsTheModel)
{
    arven_test::Scratch scratch;
    // These default options keep the regional model, whose curve CSV with 95 % error columns is
    // written below.
    arven::CommonOptions common = arven_test::common_options();
    common.out = (scratch.path() / "paris.csv").string();
    arven::CurveOptions curve;
    curve.lat = 48.85;
    curve.lon = 2.35;
    curve.range = {0.0, 1900.0, 1.0};
    ASSERT_EQ(arven_test::run_curve(common, curve).status, 0);
    arven::DateOptions date = arven_test::paris_measurement();
    const Outcome by_model = arven_test::run_date(arven_test::common_options(), date);
    ASSERT_EQ(by_model.status, 0) << by_model.err;
    date.curves.inc = common.out;
    // The same CSV serves both components, since the reader picks the column for the component
    // asked for.
    date.curves.dec = common.out;
    const Outcome by_curve = arven_test::run_date(plain_options(), date);
    ASSERT_EQ(by_curve.status, 0) << by_curve.err;
    for (const char* prefix : {"  combined:", "  declination:", "  inclination:", "combined density:"}) {
        SCOPED_TRACE(prefix);
        std::string model_line = line_of(by_model.out, prefix);
        // The model's summary writes intervals with " - "; this turns them into the " to " form
        // that the curve summary uses.
        for (std::size_t at; (at = model_line.find(" - ")) != std::string::npos;) model_line.replace(at, 3, " to ");
        const std::vector<double> a = epochs_in(model_line);
        const std::vector<double> b = epochs_in(line_of(by_curve.out, prefix));
        ASSERT_EQ(a.size(), b.size()) << line_of(by_curve.out, prefix);
        ASSERT_FALSE(a.empty());
        for (std::size_t k = 0; k < a.size(); ++k) EXPECT_LE(std::fabs(a[k] - b[k]), 1.0);
    }
}

// The command on the Bulgarian curves: --curve BASE takes the files that
// exist in either case, the measurement is moved with its values stated,
// any subset of components dates, and mistakes are refused with their
// message.
TEST(ReferenceDating, CommandWithBaseNameRelocationAndSubsets)
{
    arven_test::Scratch scratch;
    const std::string base = (scratch.path() / "bg").string();
    // Lower-case _i.ref and upper-case _F.REF check that the base finds component files in either
    // case.
    arven_test::write_file(base + "_i.ref", arven_test::read_file(CURVES + "Bulgaria_I.ref"));
    // No declination file is written, so this run dates on inclination and intensity only.
    arven_test::write_file(base + "_F.REF", arven_test::read_file(CURVES + "Bulgaria_F.ref"));
    arven::DateOptions date;
    date.lat = 43.2;
    date.lon = 27.9;
    date.dec = 5.0;
    date.inc = 60.0;
    date.a95 = 3.0;
    date.f = 60.0;
    date.f_error = 3.0;
    date.curves.base = base;
    // Relocating from 43.2, 27.9 to here is the first row of the relocation table, so the stated
    // pole and moved values below match it.
    date.curve_site = {42.7, 23.3};
    date.range = {500.0, 1800.0, 1.0};
    // Without these flags the range would default to the curves' whole span, as the
    // inclination-only run below shows.
    date.from_given = date.to_given = true;
    const Outcome run = arven_test::run_date(plain_options(), date);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string& line : {
             "  inclination " + base + "_i.ref (7894 rows, 6000 BC to 1894 AD)",
             "  intensity " + base + "_F.REF (7894 rows, 6000 BC to 1894 AD)",
             std::string("curve site 42.7000, 23.3000, 378 km from the measurement's site; the measurement is moved "
                         "there before dating:"),
             std::string("  direction by conversion via the pole (virtual geomagnetic pole 85.6301, 148.0563): dec "
                         "4.70, inc 59.31 degrees, a95 unchanged"),
             std::string("  intensity by the virtual axial dipole moment: F 59.67 microtesla, error unchanged"),
             std::string("epochs 500 AD to 1800 AD"),
         }) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    }
    // The 378 km move is under the warning distance, so no warning appears.
    EXPECT_EQ(run.out.find("declination:"), std::string::npos);  // no declination curve: dated on I and F
    EXPECT_EQ(run.out.find("warning: the measurement was moved"), std::string::npos);

    // The inclination alone over the curve's whole span by default.
    arven::DateOptions inc_only = date;
    inc_only.curves = {};
    inc_only.curves.inc = CURVES + "Bulgaria_I.ref";
    inc_only.f.reset();
    inc_only.f_error.reset();
    // Clearing the curve site leaves the measurement unmoved.
    inc_only.curve_site.clear();
    inc_only.from_given = inc_only.to_given = false;
    const Outcome alone = arven_test::run_date(plain_options(), inc_only);
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_NE(alone.out.find("epochs 6000 BC to 1894 AD"), std::string::npos) << alone.out;
    EXPECT_NE(alone.out.find("no curve site given"), std::string::npos);
    // 14 is the length of "  inclination:", so this compares what follows each label; with one
    // component the combined result is that component's.
    EXPECT_EQ(line_of(alone.out, "  combined:").substr(14), line_of(alone.out, "  inclination:").substr(14));

    struct Refused {
        const char* name;
        // Captureless lambdas convert to this plain function pointer, letting each case change the
        // date or common options.
        void (*change)(arven::DateOptions&, arven::CommonOptions&);
        const char* message;
    };
    const Refused refused[] = {
        {"--curve with a file per component",
         [](arven::DateOptions& d, arven::CommonOptions&) { d.curves.inc = "x.ref"; }, "--curve BASE takes"},
        {"a model as well", [](arven::DateOptions&, arven::CommonOptions& c) { c.model = "ARCH10k.1"; },
         "reference curves replace the model"},
        {"a base naming nothing", [](arven::DateOptions& d, arven::CommonOptions&) { d.curves.base += "x"; },
         "names no curve file"},
        {"a direction without its curve",
         [](arven::DateOptions& d, arven::CommonOptions&) {
             // Only an intensity curve remains, while the options still carry a direction.
             d.curves = {};
             d.curves.f = CURVES + "Bulgaria_F.ref";
         },
         "a direction is dated on a declination or an inclination curve"},
        {"an intensity curve named without an intensity",
         [](arven::DateOptions& d, arven::CommonOptions&) {
             d.curves = {};
             d.curves.f = CURVES + "Bulgaria_F.ref";
             d.curves.inc = CURVES + "Bulgaria_I.ref";
             // Inclination and intensity curves with no intensity measured: the intensity curve
             // has nothing to date.
             d.f.reset();
             d.f_error.reset();
         },
         "--curve-f dates an intensity"},
        {"the curve with a spreadsheet's errors",
         [](arven::DateOptions& d, arven::CommonOptions&) {
             d.curves = {};
             // This base also finds Bulgaria_D.ref, whose spreadsheet error values stop the run
             // before any dating.
             d.curves.base = CURVES + "Bulgaria";
         },
         "Bulgaria_D.ref:5604: '-400,#REF!,#REF!' holds the spreadsheet error value"},
        {"epochs beyond the curves", [](arven::DateOptions& d, arven::CommonOptions&) { d.range.to = 1900.0; }, "1900"},
        {"a curve site of one value", [](arven::DateOptions& d, arven::CommonOptions&) { d.curve_site = {42.7}; },
         "--curve-site takes two values LAT,LON"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy of the valid options so only one mistake is present
        // at a time.
        arven::DateOptions d = date;
        arven::CommonOptions common = plain_options();
        c.change(d, common);
        const Outcome r = arven_test::run_date(common, d);
        EXPECT_EQ(r.status, 1);
        // A refused run writes nothing to standard output, only the message to standard error.
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// A batch against reference curves: each row's intervals are the single
// sample's, a far relocation and a poor fit are warned of, a bad row is
// skipped, and the MagIC table names the curves instead of a model.
TEST(ReferenceDating, BatchRowsAreTheSingleDatings)
{
    arven_test::Scratch scratch;
    const std::string table = (scratch.path() / "samples.csv").string();
    arven_test::write_file(table,
                           "id,lat,lon,dec,inc,a95,note\nvarna,43.2,27.9,5,60,3,kiln\nlisbon,38.7,-9.1,20,55,3,x\n"
                           "bad,43,25,5,95,3,y\n");
    arven::DateOptions date;
    date.curves.inc = CURVES + "Bulgaria_I.ref";
    // This path is where the export below writes its declination file, so the export must run
    // before the batch.
    date.curves.dec = (scratch.path() / "sofia_D.ref").string();
    // A declination curve of the global model at the same site.
    arven::CommonOptions exporting = plain_options("ARCH10k.1");
    exporting.out = (scratch.path() / "sofia").string();
    arven::CurveOptions curve;
    curve.lat = 42.7;
    curve.lon = 23.3;
    curve.range = {-1000.0, 1800.0, 1.0};
    curve.format = "chronomodel";
    curve.model_sigma = {2.0, 1.5, 3.0};
    ASSERT_EQ(arven_test::run_curve(exporting, curve).status, 0);
    date.curve_site = {42.7, 23.3};
    date.batch = table;
    const Outcome batch = arven_test::run_date(plain_options(), date);
    // Status 2 with a skipped row and a warning, where a clean single run returns 0; the other
    // rows still date.
    ASSERT_EQ(batch.status, 2) << batch.err;
    EXPECT_NE(batch.err.find("samples.csv:3: warning: the measurement was moved 2750 km"), std::string::npos)
        << batch.err;
    EXPECT_NE(batch.err.find("samples.csv:4: row skipped: inclination must lie strictly between"), std::string::npos)
        << batch.err;
    // The header names the curve files and the curve site instead of a model.
    EXPECT_NE(batch.out.find("# arven 1.0.0: batch dating against reference curves inclination " + CURVES +
                             "Bulgaria_I.ref, declination " + date.curves.dec + " at 42.7000, 23.3000"),
              std::string::npos)
        << batch.out;

    date.batch.clear();
    // The single run uses varna's values from the table, so its intervals must equal that row's.
    date.lat = 43.2;
    date.lon = 27.9;
    date.dec = 5.0;
    date.inc = 60.0;
    date.a95 = 3.0;
    const Outcome single = arven_test::run_date(plain_options(), date);
    ASSERT_EQ(single.status, 0) << single.err;
    const std::string row = line_of(batch.out, "varna,");
    // The combined intervals are read from the row's first quoted field, since a CSV field holding
    // commas is quoted.
    const std::size_t quote = row.find('"');
    std::string combined = row.substr(quote + 1, row.find('"', quote + 1) - quote - 1);
    for (std::size_t at; (at = combined.find(" - ")) != std::string::npos;) combined.replace(at, 3, " to ");
    // The leading colon makes epochs_in read the extracted field from its start.
    EXPECT_EQ(epochs_in(":" + combined), epochs_in(line_of(single.out, "  combined:")));

    date.batch = table;
    // The measurement fields are cleared so only the table's rows supply them.
    date.lat.reset();
    date.lon.reset();
    date.dec.reset();
    date.inc.reset();
    date.a95.reset();
    date.format = "magic";
    const Outcome magic = arven_test::run_date(plain_options(), date);
    ASSERT_EQ(magic.status, 2) << magic.err;
    // Against curves, the MagIC output carries neither a model's method code nor a coefficient
    // file.
    EXPECT_EQ(magic.out.find("ARVEN.MA.3"), std::string::npos);
    EXPECT_EQ(magic.out.find("coefficient file"), std::string::npos);
    EXPECT_NE(magic.out.find("archaeomagnetic dating by arven 1.0.0 against reference curves inclination"),
              std::string::npos);
}

}  // namespace
