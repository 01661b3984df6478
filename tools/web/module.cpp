// The dating page's WebAssembly module: the field-work library's curve,
// dating and output routines called from the page's JavaScript.  It turns the
// page's form fields (texts, as typed) into the library's arguments, reports
// every input error against the field that caused it in the request layer's
// words for a form, and hands back the numbers and the texts of the files
// `arven` would write for the same input.  It computes nothing itself.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include "fieldwork/dating.hpp"
#include "cli/global_commands.hpp"
#include "formats/global_text.hpp"
#include "fieldwork/intensity_dating.hpp"
#include "fieldwork/field_map.hpp"
#include "request/number_values.hpp"
#include "fieldwork/regional_model.hpp"
#include "formats/provenance.hpp"
#include "formats/svg.hpp"
#include "formats/curve_files.hpp"
#include "formats/dating_text.hpp"
#include "formats/coastline.hpp"
#include "fieldwork/reference_dating.hpp"
#include "formats/reference_curve_file.hpp"
#include "formats/reference_dating_text.hpp"
#include "decimal/fixed_text.hpp"
#include "request/date_request.hpp"
#include "request/field_problem.hpp"
#include "request/plausibility.hpp"
#include "request/years.hpp"
#include "request/reference_request.hpp"
#include "request/epoch_range.hpp"
#include "request/measurement.hpp"
#include "request/region.hpp"
#include "fieldwork/bundled_model.hpp"
#include "global/global_model.hpp"
#include "model/model.hpp"
#include "request/bundled_models.hpp"

namespace {

using emscripten::val;

// The file names the page offers its downloads under, as they appear in the
// command lines recorded in the provenance headers.
constexpr char DENSITY_FILE[] = "arven-date.csv";
constexpr char DATING_PICTURE_FILE[] = "arven-date.svg";
constexpr char CURVE_BASE[] = "arven-curve";

// A coefficient history the page has loaded, with the name of its file.
struct PageModel {
    arven::Model model;
    std::string file_name;
};

// A global model the page has loaded: one of the bundled models (by name) or
// a model file the user picked.
struct PageGlobalModel {
    arven::GlobalSource source;
};

// Reference curves read from the user's files, with their names as the
// command line gives them.
struct PageCurves {
    arven::ReferenceCurves curves;
    arven::CurveFiles files;
};

// A JavaScript array copied from `values`.
val array_of(const std::vector<double>& values)
{
    return val(emscripten::typed_memory_view(values.size(), values.data())).call<val>("slice");
}

// A JavaScript array of one member of each of `items`.
template <class Item>
val column(const std::vector<Item>& items, double Item::*member)
{
    std::vector<double> values;
    values.reserve(items.size());
    for (const Item& item : items) values.push_back(item.*member);
    return array_of(values);
}

// The highest-density intervals as a JavaScript array of [from, to] pairs.
val intervals_of(const std::vector<arven::Interval>& hpd)
{
    val intervals = val::array();
    for (const arven::Interval& iv : hpd) {
        val pair = val::array();  // start, end (signed astronomical years), probability held
        pair.call<void>("push", iv.from, iv.to, iv.mass);
        intervals.call<void>("push", pair);
    }
    return intervals;
}

// The form's fields: each a text as typed, keyed by the option it stands for.
struct Form {
    val fields;
    val errors = val::object();
    bool failed = false;

    std::string text(const char* key) const
    {
        const val v = fields[key];
        return v.isUndefined() || v.isNull() ? std::string() : v.as<std::string>();
    }

    void fail(const char* key, const std::string& message)
    {
        if (!errors.hasOwnProperty(key)) errors.set(key, message);
        failed = true;
    }

    void fail(const arven::FieldProblem& problem) { fail(arven::field_key(problem.field), problem.form); }

    // The request field of form field `key`.
    static arven::Field field_of(const std::string& key)
    {
        using arven::Field;
        for (const Field f :
             {Field::Lat, Field::Lon, Field::Dec, Field::Inc, Field::A95, Field::F, Field::FError, Field::SigmaDec,
              Field::SigmaInc, Field::SigmaF, Field::From, Field::To, Field::Step, Field::CurveLat, Field::CurveLon}) {
            if (key == arven::field_key(f)) return f;
        }
        return Field::Site;
    }

    static bool is_year(const std::string& key) { return key == "from" || key == "to"; }

    // The command-line option field `key` stands for, without its dashes.
    static std::string option_name(const std::string& key)
    {
        if (key == "fError") return "f-error";
        if (key == "sigmaDec" || key == "sigmaInc" || key == "sigmaF") return "model-sigma";
        return key;
    }

    // The range the command line accepts for the option of field `key`.
    static arven::NumberRange range_of(const std::string& key)
    {
        if (key == "lat") return arven::LATITUDE_RANGE;
        if (key == "lon") return arven::LONGITUDE_RANGE;
        if (key == "curveLat") return arven::LATITUDE_RANGE;
        if (key == "curveLon") return {-180.0, 360.0};  // as --curve-site takes it
        if (key == "dec") return arven::DECLINATION_RANGE;
        if (key == "inc") return arven::INCLINATION_RANGE;
        if (key == "a95") return arven::ALPHA95_RANGE;
        if (key == "step" || key == "f" || key == "fError") return arven::POSITIVE;
        if (key == "sigmaDec" || key == "sigmaInc" || key == "sigmaF") return arven::NOT_NEGATIVE;
        return arven::ANY_FINITE;  // epochs: the model checks its own range
    }

    // The number in field `key`, checked as the command line checks its
    // option (blanks around it aside): an empty field is a missing option,
    // and a text that is not a plain decimal within the option's range is
    // refused, in the request layer's words for a form.  The epochs (from,
    // to) are years, "500 BC" as well as -499.  `fallback` stands in for an
    // empty optional field and for a refused one.
    double number(const char* key, bool required, double fallback = 0.0)
    {
        const std::string core = typed(key);
        const arven::Field field = field_of(key);
        if (core.empty()) {
            if (required) fail(arven::missing_field(field, "date needs --" + option_name(key)));
            return fallback;
        }
        const std::optional<arven::FieldProblem> problem =
            is_year(key) ? arven::year_field_problem(field, option_name(key), core)
                         : arven::number_field_problem(field, option_name(key), core, range_of(key));
        if (problem) {
            fail(*problem);
            return fallback;
        }
        return is_year(key) ? *arven::astronomical_year(core) : std::strtod(core.c_str(), nullptr);
    }

    // The field's text without the blanks around it.
    std::string typed(const char* key) const
    {
        const std::string t = text(key);
        const std::size_t first = t.find_first_not_of(" \t");
        const std::size_t last = t.find_last_not_of(" \t");
        return first == std::string::npos ? std::string() : t.substr(first, last - first + 1);
    }

    // The field's text as it goes into a recorded command line: as typed,
    // but a year with its era ("500 BC") as the astronomical year the tool
    // takes ("-499").
    std::string option(const char* key) const
    {
        const std::string core = typed(key);
        double value = 0.0;
        if (!is_year(key) || arven::read_decimal(core, value) == arven::DecimalText::Number) return core;
        const std::optional<double> year = arven::astronomical_year(core);
        if (!year) return core;
        char text[40];
        std::snprintf(text, sizeof text, "%.15g", *year);
        return text;
    }
};

// Runs `check` unless field `key` already has its message.  A failure of a
// request rule becomes the message, for a form, of the field it names; any
// other failure (of the model library) becomes field `key`'s message.
template <class Check>
void check_field(Form& form, const char* key, Check check)
{
    if (form.errors.hasOwnProperty(key)) return;
    try {
        check();
    } catch (const arven::FieldError& e) {
        form.fail(e.problem());
    } catch (const std::runtime_error& e) {  // arven::Error, global::ModelError
        form.fail(key, e.what());
    }
}

// The parts of a dating or curve request the two share: the site, the epochs
// and the recorded command-line options for them.
struct SiteRequest {
    arven::Site site;
    arven::EpochRange range;
    std::vector<double> epochs;
    std::string options;  // " --lat L --lon L [--from F] [--to T] [--step S]"
};

// Reads and checks the site and epoch fields of `form`; on failure the errors
// are in `form`.
bool site_request(Form& form, SiteRequest& request)
{
    const double lat = form.number("lat", true);
    const double lon = form.number("lon", true);
    arven::EpochRange range{arven::FIRST_EPOCH, arven::LAST_EPOCH, 1.0};
    range.from = form.number("from", false, range.from);
    range.to = form.number("to", false, range.to);
    range.step = form.number("step", false, range.step);
    if (!form.failed) {
        request.range = range;
        check_field(form, "range", [&] { request.epochs = arven::dating_epochs_of(range); });
    }
    if (!form.errors.hasOwnProperty("lat") && !form.errors.hasOwnProperty("lon")) {
        // Both coordinates are within their ranges: a failure is the site's, outside the model's cap.
        try {
            request.site = arven::make_site(lat, lon);
        } catch (const std::runtime_error&) {
            form.fail("site", arven::outside_cap_form());
        }
    }
    request.options = " --lat " + form.option("lat") + " --lon " + form.option("lon");
    for (const char* key : {"from", "to", "step"}) {
        if (!form.option(key).empty()) request.options += std::string(" --") + key + " " + form.option(key);
    }
    return !form.failed;
}

// Puts `bytes` into the module's in-memory file system as the file `name` in
// its working directory, so that the readers name the file as the user knows
// it, exactly as the command-line tool names a file given by its name.
// Returns an error message, or "" when the file is in place.
std::string hold_file(const std::string& name, const std::string& bytes, const char* what)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        return "'" + name + "' cannot name a " + what;
    }
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) return std::string("cannot hold ") + what + " '" + name + "' in memory";
    return "";
}

// Load a coefficient file from its bytes.  Returns {model, sha256} or
// {error}: the reader's one-line message naming the file.
val load_model(const std::string& file_name, const std::string& bytes)
{
    val out = val::object();
    const std::string trouble = hold_file(file_name, bytes, "coefficient file");
    if (!trouble.empty()) {
        out.set("error", trouble);
        return out;
    }
    try {
        arven::Model model = arven::Model::load(file_name);
        out.set("sha256", model.sha256());
        out.set("model", val(PageModel{std::move(model), file_name}));
    } catch (const std::runtime_error& e) {
        out.set("error", std::string(e.what()));
    }
    std::remove(file_name.c_str());
    return out;
}

// One density with its intervals, mode, median and fit, as the page shows it;
// `decimals` are the decimals the epochs are written with.
val density_of(const arven::Density& d, int decimals)
{
    val out = val::object();
    out.set("value", array_of(d.value));
    out.set("text", arven::intervals_text(d.hpd, decimals));
    out.set("mode", d.mode);
    out.set("median", d.median);
    out.set("modeText", arven::year_text(d.mode, decimals));  // "1453 AD", "637 BC"
    out.set("medianText", arven::year_text(d.median, decimals));
    out.set("minChi2", d.min_chi2);
    out.set("pValue", d.p_value);
    out.set("intervals", intervals_of(d.hpd));
    return out;
}

// The model curve's columns.
val curve_of(const std::vector<arven::Direction>& curve)
{
    val out = val::object();
    out.set("dec", column(curve, &arven::Direction::dec));
    out.set("inc", column(curve, &arven::Direction::inc));
    out.set("edec", column(curve, &arven::Direction::edec));
    out.set("einc", column(curve, &arven::Direction::einc));
    return out;
}

// Is the site inside the region the model is meant for (the grid's extent)?
// What the page says about the site of the form's lat and lon fields while
// they are typed: {warning} when the site lies outside the region or outside
// the model's cap, {} when it lies inside or the fields do not yet hold
// numbers (those errors are shown when the form is sent).
val check_site(val fields)
{
    Form form{fields};
    const double lat = form.number("lat", true);
    const double lon = form.number("lon", true);
    val out = val::object();
    if (form.failed) return out;
    try {
        const arven::Site site = arven::make_site(lat, lon);
        const std::string warning = arven::region_warning_form(site.latitude, site.longitude);
        if (!warning.empty()) out.set("warning", warning);
    } catch (const std::runtime_error&) {
        out.set("warning", arven::outside_cap_form());
    }
    return out;
}

// A dating of the form's fields: the request, the measurement, the model
// curve at the site, the result and the command line that reproduces it.
struct Dating {
    SiteRequest request;
    arven::Measurement m;
    std::vector<arven::Direction> curve;
    arven::DatingResult result;
    std::string command;
};

// Reads, checks and dates the form's fields (lat, lon, dec, inc, a95, and
// optionally from, to, step, as typed) against `page`; false with the
// errors in `form` when a field is wrong.
bool date_form(const PageModel& page, Form& form, Dating& dating)
{
    arven::Measurement& m = dating.m;
    m = {arven::wrapped_declination(form.number("dec", true)), form.number("inc", true), form.number("a95", true)};
    site_request(form, dating.request);
    // Each component is checked on its own, so that its message lands by its field.
    check_field(form, "dec", [&] { arven::check_measurement({m.dec, 0.0, 1.0}); });
    check_field(form, "inc", [&] { arven::check_measurement({0.0, m.inc, 1.0}); });
    check_field(form, "a95", [&] { arven::check_measurement({0.0, 0.0, m.a95}); });
    if (form.failed) return false;
    dating.command = "arven date" + dating.request.options + " --dec " + form.option("dec") + " --inc " +
                     form.option("inc") + " --a95 " + form.option("a95") + " --coef " + page.file_name + " --out " +
                     DENSITY_FILE + " --svg " + DATING_PICTURE_FILE;
    check_field(form, "range", [&] {
        const arven::PlacedEpochs table = arven::placed_epochs(page.model, dating.request.epochs);
        dating.curve = arven::curve_at(dating.request.site, table);
        dating.result = arven::date_at_site(dating.request.site, table, m);
    });
    return !form.failed;
}

// Dates the form's fields against `page`.  Returns {errors} keyed by field,
// or the dating: epochs, the model curve, the three densities with their
// intervals, the summary `arven date` prints, and `command`, the command line
// that gives the same result.
val date(const PageModel& page, val fields)
{
    Form form{fields};
    Dating d;
    val out = val::object();
    if (!date_form(page, form, d)) {
        out.set("errors", form.errors);
        return out;
    }
    out.set("command", d.command);
    out.set("regionWarning", arven::region_warning_form(d.request.site.latitude, d.request.site.longitude));
    out.set("a95Warning", arven::a95_warning(d.m.a95));
    out.set("headline", arven::incompatible_fit_headline(d.result.combined.min_chi2, d.result.combined.p_value));
    out.set("epochs", array_of(d.result.epochs));
    out.set("curve", curve_of(d.curve));
    out.set("dec", density_of(d.result.dec, d.result.epoch_decimals));
    out.set("inc", density_of(d.result.inc, d.result.epoch_decimals));
    out.set("combined", density_of(d.result.combined, d.result.epoch_decimals));
    val warnings = val::array();
    for (const std::string& w : arven::fit_warnings(d.result)) warnings.call<void>("push", w);
    out.set("warnings", warnings);
    out.set("summary", arven::dating_summary(d.request.site, d.m, d.result));
    return out;
}

// The files of the same dating, keyed by name: the density table and the
// picture that `arven date ... --out arven-date.csv --svg arven-date.svg`
// writes.  Or {errors} keyed by field.  Apart from date() because writing
// them takes far longer than the dating.
val dating_files(const PageModel& page, val fields)
{
    Form form{fields};
    Dating d;
    val out = val::object();
    if (!date_form(page, form, d)) {
        out.set("errors", form.errors);
        return out;
    }
    const arven::Provenance provenance = arven::provenance_of(page.model, d.command);
    val files = val::object();
    files.set(DENSITY_FILE, arven::density_csv(provenance, d.request.site, d.m, d.curve, d.result));
    files.set(DATING_PICTURE_FILE, arven::dating_svg(provenance, d.request.site, d.m, d.curve, d.result));
    out.set("files", files);
    return out;
}

// Load a global model file from its bytes: `name` is a bundled model's name
// (ARCH10k.1, CALS10k.2) when `bundled`, else the name of the user's file.
// The file is read under that name, which the provenance headers give.
// Returns {model, sha256, first, last} (the model's span, years AD) or
// {error}: the reader's one-line message.
val load_global_model(const std::string& name, const std::string& bytes, bool bundled)
{
    val out = val::object();
    const std::string trouble = hold_file(name, bytes, "model file");
    if (!trouble.empty()) {
        out.set("error", trouble);
        return out;
    }
    try {
        PageGlobalModel page;
        page.source.model = global::GlobalModel::load(name);
        page.source.name = name;
        page.source.sha256 = model::sha256_hex(bytes);
        page.source.bundled = bundled;
        std::remove(name.c_str());
        out.set("sha256", page.source.sha256);
        out.set("first", page.source.model.first_epoch());
        out.set("last", page.source.model.last_epoch());
        out.set("model", val(std::move(page)));
    } catch (const std::exception& e) {
        std::remove(name.c_str());
        out.set("error", std::string(e.what()));
    }
    return out;
}

// The form's field of a dating request's field.
const char* date_field_key(arven::DateField field)
{
    switch (field) {
        case arven::DateField::Dec:
            return "dec";
        case arven::DateField::Inc:
            return "inc";
        case arven::DateField::A95:
            return "a95";
        case arven::DateField::F:
            return "f";
        case arven::DateField::FError:
            return "fError";
    }
    return "dec";
}

// The measurement of the form's dec, inc, a95, f and fError fields (a field
// left empty is not given), each problem marked on its field unless that
// field already has one.
arven::DateMeasurements form_measurements(Form& form)
{
    const auto given = [&](const char* key) -> std::optional<double> {
        if (form.option(key).empty()) return std::nullopt;
        return form.number(key, false);
    };
    std::vector<arven::DateProblem> problems;
    const arven::DateMeasurements measurements =
        arven::date_measurements({given("dec"), given("inc"), given("a95"), given("f"), given("fError")}, problems);
    for (const arven::DateProblem& problem : problems) {
        const char* key = date_field_key(problem.field);
        if (!form.errors.hasOwnProperty(key)) form.fail(key, problem.form);
    }
    return measurements;
}

// The command line's options of the form's epochs (those given) and of the
// measurement, in the order the page writes every dating's command.
std::string dating_options(const Form& form, const arven::DateMeasurements& measurements)
{
    std::string options;
    for (const char* key : {"from", "to", "step"}) {
        if (!form.option(key).empty()) options += std::string(" --") + key + " " + form.option(key);
    }
    if (measurements.direction) {
        options += " --dec " + form.option("dec") + " --inc " + form.option("inc") + " --a95 " + form.option("a95");
    }
    if (measurements.intensity) options += " --f " + form.option("f") + " --f-error " + form.option("fError");
    return options;
}

// What the page shows of a dating with an intensity, alike for a global
// model and reference curves: the command, the measured values, the epochs,
// the field along them, each density with its intervals, mode and median in
// words, the summary, the alpha95 warning and the no-fit headline.
void set_intensity_dating(val& out, const arven::IntensityDatingResult& result,
                          const arven::DateMeasurements& measurements, const std::string& command,
                          const std::string& summary, const val& curve, const val& measured)
{
    const int decimals = arven::epoch_decimals(result.epochs.front(), result.epochs[1] - result.epochs[0]);
    const auto density = [&](const arven::FieldDensity& d) {
        val v = val::object();
        v.set("value", array_of(d.value));
        v.set("text", arven::global_intervals_text(d, result.epochs));
        v.set("intervals", intervals_of(d.hpd));
        v.set("mode", d.mode);
        v.set("median", d.median);
        v.set("modeText", arven::year_text(d.mode, decimals));
        v.set("medianText", arven::year_text(d.median, decimals));
        v.set("pValue", d.p_value);
        return v;
    };
    out.set("command", command);
    out.set("measured", measured);
    out.set("epochs", array_of(result.epochs));
    out.set("curve", curve);
    if (result.dec) out.set("dec", density(*result.dec));
    if (result.inc) out.set("inc", density(*result.inc));
    if (result.f) out.set("f", density(*result.f));
    out.set("combined", density(result.combined));
    out.set("summary", summary);
    out.set("a95Warning", measurements.direction ? arven::a95_warning(measurements.direction->a95) : std::string());
    out.set("headline", arven::incompatible_fit_headline(result.combined.min_chi2, result.combined.p_value));
}

// The file names of the bundled global model `name`, in the order
// loadBundledModel takes their bytes.
val bundled_files(const std::string& name)
{
    val out = val::array();
    try {
        for (const arven::BundledFile& file : arven::bundled_model(name).files) out.call<void>("push", file.name);
    } catch (const std::exception&) {
        // Not a bundled model: no files.
    }
    return out;
}

// Load the bundled global model `name` from its files' bytes (`contents`, in
// the order of bundled_files), each file's checksum checked.  Returns
// {model, sha256, first, last, uncertain} or {error}.
val load_bundled_model(const std::string& name, val contents)
{
    val out = val::object();
    std::vector<std::string> held;
    try {
        const arven::BundledModel& bundle = arven::bundled_model(name);
        if (contents["length"].as<std::size_t>() != bundle.files.size())
            throw arven::Error(name + " needs " + std::to_string(bundle.files.size()) + " files");
        for (std::size_t k = 0; k < bundle.files.size(); ++k) {
            const std::string trouble = hold_file(bundle.files[k].name, contents[k].as<std::string>(), "model file");
            if (!trouble.empty()) throw arven::Error(trouble);
            held.push_back(bundle.files[k].name);
        }
        arven::LoadedModel loaded = arven::load_bundled_model(name, ".");
        PageGlobalModel page;
        page.source.model = std::move(loaded.model);
        page.source.name = name;
        page.source.sha256 = std::move(loaded.sha256);
        page.source.bundled = true;
        out.set("sha256", page.source.sha256);
        out.set("first", page.source.model.first_epoch());
        out.set("last", page.source.model.last_epoch());
        out.set("uncertain", page.source.model.has_uncertainty());
        out.set("model", val(std::move(page)));
    } catch (const std::exception& e) {
        out.set("error", std::string(e.what()));
    }
    for (const std::string& file : held) std::remove(file.c_str());
    return out;
}

// Dates the form's fields against a global model: a direction (dec, inc,
// a95), an intensity (f, fError, microtesla) or both, the site (lat, lon),
// optionally the epochs (from, to, step) and the model's one-sigma
// uncertainty (sigmaDec, sigmaInc in degrees, sigmaF in microtesla).
// Returns {errors} keyed by field, or the dating: epochs, the model curve
// (dec, inc, f), the densities with their intervals (dec, inc, f when
// measured; combined), the measured values as read (dec, inc, f), the
// summary and the density table `arven date
// --model ... --out arven-date.csv` writes, and `command`.
val date_global(const PageGlobalModel& page, val fields)
{
    Form form{fields};
    val out = val::object();
    const arven::GlobalSource& source = page.source;
    const arven::DateMeasurements measurements = form_measurements(form);
    const std::optional<arven::Measurement>& direction = measurements.direction;
    const std::optional<arven::IntensityMeasurement>& intensity = measurements.intensity;
    arven::ModelSigma sigma{form.number("sigmaDec", false), form.number("sigmaInc", false),
                            form.number("sigmaF", false)};
    check_field(form, "sigma", [&] { arven::check_model_sigma(sigma); });
    const double lat = form.number("lat", true);
    const double lon = form.number("lon", true);
    arven::EpochRange range{arven::FIRST_EPOCH, arven::LAST_EPOCH, 1.0};
    range.from = form.number("from", false, range.from);
    range.to = form.number("to", false, range.to);
    range.step = form.number("step", false, range.step);
    global::Site site;
    if (!form.errors.hasOwnProperty("lat") && !form.errors.hasOwnProperty("lon")) {
        // Both coordinates are within their ranges.
        check_field(form, "site", [&] { site = global::make_site(lat, lon); });
    }
    std::vector<double> epochs;
    if (!form.failed) {
        check_field(form, "range", [&] {
            epochs = arven::dating_epochs_of(range, source.model.first_epoch(), source.model.last_epoch());
        });
    }
    if (form.failed) {
        out.set("errors", form.errors);
        return out;
    }
    std::string command =
        "arven date --model " + source.name + " --lat " + form.option("lat") + " --lon " + form.option("lon");
    command += dating_options(form, measurements);
    if (sigma.stated()) {
        auto text = [&](const char* key) { return form.option(key).empty() ? std::string("0") : form.option(key); };
        command += " --model-sigma " + text("sigmaDec") + "," + text("sigmaInc") + "," + text("sigmaF");
    }
    command += std::string(" --out ") + DENSITY_FILE;
    std::vector<arven::FieldPoint> curve;
    arven::IntensityDatingResult result;
    check_field(form, "range", [&] {
        curve = arven::global_curve(source.model, site, epochs);
        result = arven::date_with_intensity(curve, direction, intensity, sigma);
    });
    if (form.failed) {
        out.set("errors", form.errors);
        return out;
    }
    const std::string summary = arven::global_dating_summary(source, site, direction, intensity, sigma, result);
    val model_curve = val::object();
    model_curve.set("dec", column(curve, &arven::FieldPoint::dec));
    model_curve.set("inc", column(curve, &arven::FieldPoint::inc));
    model_curve.set("f", column(curve, &arven::FieldPoint::f));
    val measured = val::object();
    if (direction) {
        measured.set("dec", direction->dec);
        measured.set("inc", direction->inc);
    }
    if (intensity) measured.set("f", intensity->f);
    set_intensity_dating(out, result, measurements, command, summary, model_curve, measured);
    val files = val::object();
    files.set(DENSITY_FILE, arven::global_density_csv(source, command, site, summary, curve, result));
    out.set("files", files);
    return out;
}

// Load reference curves from the bytes of the files chosen: `files` holds
// any of inc, dec and f, each {name, bytes}.  Returns {curves} or {error},
// the reader's one-line message naming the file and the line.
val load_reference_curves(val files)
{
    val out = val::object();
    std::vector<std::string> held;
    try {
        arven::CurveFiles names;
        for (const auto& [key, slot] :
             {std::pair{"inc", &names.inc}, std::pair{"dec", &names.dec}, std::pair{"f", &names.f}}) {
            if (!files.hasOwnProperty(key)) continue;
            const std::string name = files[key]["name"].as<std::string>();
            const std::string trouble = hold_file(name, files[key]["bytes"].as<std::string>(), "curve file");
            if (!trouble.empty()) throw arven::Error(trouble);
            held.push_back(name);
            *slot = name;
        }
        arven::check_curve_files(names);
        out.set("curves", val(PageCurves{arven::read_curve_files(names), names}));
    } catch (const std::exception& e) {
        out.set("error", std::string(e.what()));
    }
    for (const std::string& file : held) std::remove(file.c_str());
    return out;
}

// Dates the form's fields against reference curves: the measurement (a
// direction, an intensity or both) at lat, lon, the curves' site curveLat,
// curveLon (the measurement's site when both are empty) and the epochs
// (from, to, step; the span the curves share by default).  Returns {errors}
// keyed by field, or the dating in the form dateGlobal gives, the curves in
// place of a model's and the measured values as moved to the curves' site.
val date_reference(const PageCurves& page, val fields)
{
    Form form{fields};
    val out = val::object();
    const arven::DateMeasurements measurements = form_measurements(form);
    const double lat = form.number("lat", true);
    const double lon = form.number("lon", true);
    if (!form.errors.hasOwnProperty("lat") && !form.errors.hasOwnProperty("lon")) {
        check_field(form, "site", [&] { arven::check_site(lat, lon, "the measurement's site"); });
    }
    std::optional<arven::GeoPoint> curve_site;
    if (!form.option("curveLat").empty() || !form.option("curveLon").empty()) {
        const double curve_lat = form.number("curveLat", true);
        const double curve_lon = form.number("curveLon", true);
        if (!form.errors.hasOwnProperty("curveLat") && !form.errors.hasOwnProperty("curveLon")) {
            check_field(form, "curveSite", [&] {
                arven::check_site(curve_lat, curve_lon, "the curve's site");
                curve_site = arven::GeoPoint{curve_lat, curve_lon};
            });
        }
    }
    arven::ReferenceCurves curves = page.curves;
    arven::UsedComponents used;
    if (!form.failed) {
        check_field(form, "curveUse", [&] {
            used = arven::used_components(curves.dec.has_value(), curves.inc.has_value(), curves.f.has_value(),
                                          measurements.direction.has_value(), measurements.intensity.has_value(), true);
        });
    }
    if (!used.dec) curves.dec.reset();
    if (!used.inc) curves.inc.reset();
    if (!used.f) curves.f.reset();
    std::vector<double> epochs;
    if (!form.failed) {
        check_field(form, "range", [&] {
            const arven::EpochSpan span = arven::common_span(curves);
            const arven::EpochRange range{form.number("from", false, span.first), form.number("to", false, span.last),
                                          form.number("step", false, 1.0)};
            epochs = arven::dating_epochs_of(range, span.first, span.last);
        });
    }
    arven::ReferenceDating dating;
    const arven::GeoPoint measured_at{lat, lon};
    if (!form.failed) {
        check_field(form, "range", [&] {
            dating = arven::date_against_curves(curves, measured_at, curve_site, measurements.direction,
                                                measurements.intensity, epochs, arven::DEFAULT_LEVEL);
        });
    }
    if (form.failed) {
        out.set("errors", form.errors);
        return out;
    }
    std::string command = "arven date";
    for (const auto& [option, name] :
         {std::pair{" --curve-inc ", &page.files.inc}, std::pair{" --curve-dec ", &page.files.dec},
          std::pair{" --curve-f ", &page.files.f}}) {
        if (!name->empty()) command += option + *name;
    }
    if (curve_site) command += " --curve-site " + form.option("curveLat") + "," + form.option("curveLon");
    command += " --lat " + form.option("lat") + " --lon " + form.option("lon");
    command += dating_options(form, measurements);
    command += std::string(" --out ") + DENSITY_FILE;
    arven::ReferenceDatingFacts facts;
    facts.curves = &curves;
    facts.measured_at = measured_at;
    facts.curve_site = curve_site;
    facts.direction = measurements.direction;
    facts.intensity = measurements.intensity;
    facts.relocated = dating.relocated;
    const arven::IntensityDatingResult& result = dating.result;
    const std::string summary = arven::reference_dating_summary(facts, result);
    val curve = val::object();
    val measured = val::object();
    if (used.dec) {
        curve.set("dec", column(dating.field, &arven::FieldPoint::dec));
        measured.set("dec", dating.relocated.direction->dec);
    }
    if (used.inc) {
        curve.set("inc", column(dating.field, &arven::FieldPoint::inc));
        measured.set("inc", dating.relocated.direction->inc);
    }
    if (used.f) {
        curve.set("f", column(dating.field, &arven::FieldPoint::f));
        measured.set("f", dating.relocated.intensity->f);
    }
    set_intensity_dating(out, result, measurements, command, summary, curve, measured);
    val files = val::object();
    files.set(DENSITY_FILE, arven::reference_density_csv(command, summary, dating.field, curves, result));
    out.set("files", files);
    return out;
}

// The reference curves for a chronology program at the form's site over the
// form's epochs (one-year steps unless a step is given): the two files
// `arven curve ... --format chronomodel --out arven-curve` writes, keyed by
// name, and the command.  Or {errors} keyed by field.
val reference_curves(const PageModel& page, val fields)
{
    Form form{fields};
    SiteRequest request;
    val out = val::object();
    if (!site_request(form, request)) {
        out.set("errors", form.errors);
        return out;
    }
    const std::string command =
        "arven curve" + request.options + " --format chronomodel --out " + CURVE_BASE + " --coef " + page.file_name;
    const arven::Provenance provenance = arven::provenance_of(page.model, command);
    std::vector<arven::Direction> curve;
    check_field(form, "range", [&] {
        arven::check_whole_year_epochs(request.range);
        curve = arven::curve_at(request.site, arven::placed_epochs(page.model, request.epochs));
    });
    if (form.failed) {
        out.set("errors", form.errors);
        return out;
    }
    val files = val::object();
    for (const arven::CurveComponent& component : arven::reference_components()) {
        files.set(arven::reference_file_name(CURVE_BASE, component),
                  arven::curve_reference(provenance, request.site, curve, component));
    }
    out.set("command", command);
    out.set("files", files);
    return out;
}

// The region the model is meant for and its cap: {west, east, south, north,
// poleLat, poleLon, halfAngle}, degrees.
val region()
{
    val out = val::object();
    out.set("west", arven::MAP_WEST);
    out.set("east", arven::MAP_EAST);
    out.set("south", arven::MAP_SOUTH);
    out.set("north", arven::MAP_NORTH);
    out.set("poleLat", model::CAP_POLE_LATITUDE);
    out.set("poleLon", model::CAP_POLE_LONGITUDE);
    out.set("halfAngle", model::CAP_HALF_ANGLE);
    return out;
}

// The coastlines over the region, or with `world` over the whole Earth: an
// array of polylines, each a flat array lon0, lat0, lon1, lat1, ... in
// degrees.
val coastlines(bool world)
{
    val out = val::array();
    for (const arven::Polyline& line : world ? arven::world_coastlines() : arven::coastlines()) {
        std::vector<double> flat;
        flat.reserve(2 * line.points.size());
        for (const auto& [lon, lat] : line.points) {
            flat.push_back(lon);
            flat.push_back(lat);
        }
        out.call<void>("push", array_of(flat));
    }
    return out;
}

std::string version()
{
    return arven::version();
}

// A year for people as the tool writes it: "1453 AD", "500 BC".
std::string year_for_people(double year)
{
    return arven::year_text(year, 0);
}

}  // namespace

EMSCRIPTEN_BINDINGS(arven_page)
{
    emscripten::class_<PageModel>("PageModel")
        .function("fileName", emscripten::optional_override([](const PageModel& p) { return p.file_name; }));
    emscripten::class_<PageGlobalModel>("PageGlobalModel");
    emscripten::class_<PageCurves>("PageCurves");
    emscripten::function("loadReferenceCurves", &load_reference_curves);
    emscripten::function("dateReference", &date_reference);
    emscripten::function("loadModel", &load_model);
    emscripten::function("loadGlobalModel", &load_global_model);
    emscripten::function("bundledFiles", &bundled_files);
    emscripten::function("loadBundledModel", &load_bundled_model);
    emscripten::function("dateGlobal", &date_global);
    emscripten::function("date", &date);
    emscripten::function("datingFiles", &dating_files);
    emscripten::function("referenceCurves", &reference_curves);
    emscripten::function("checkSite", &check_site);
    emscripten::function("region", &region);
    emscripten::function("coastlines", &coastlines);
    emscripten::function("version", &version);
    emscripten::function("yearText", &year_for_people);
}
