// arven: field-work tool on the regional archaeomagnetic model ARVEN.MA.3 -
// field curves at a site, archaeomagnetic dating (one sample or a batch),
// maps.  Parses the command line and calls the library; computes nothing.
#include <iostream>
#include <string>
#include <utility>

#include <CLI/CLI.hpp>

#include "cli/commands.hpp"
#include "cli/compare_command.hpp"
#include "cli/file_output.hpp"
#include "request/number_values.hpp"
#include "formats/coastline.hpp"
#include "request/epoch_range.hpp"

namespace {

// One text appended to the footer of the top-level help and of each of the four subcommands, so
// every help page ends with the same conventions; a change here shows in all five.
const char* const CONVENTION_NOTE =
    "\nConventions: latitudes in degrees north; longitudes in signed degrees east (west is\n"
    "negative: Madrid is --lon -3.70). Declinations are true declinations, degrees east of\n"
    "north in (-180, 180]; inclinations are positive downwards. Errors are the model's 95 %\n"
    "errors. Epochs are years, 0 to 1900. The model covers sites within 40\n"
    "degrees of 45 N, 8 E and is meant for latitudes 35 to 60 and longitudes -15 to 30.\n"
    "With --model ARCH10k.1 or CALS10k.2 (global models): any site on Earth, epochs -8000 to 1990,\n"
    "the intensity F in microtesla, and no model errors unless stated with date --model-sigma. The\n"
    "global models ArchKalmag14k.r (-12000 to 1950), SHA.DIF.14k (-12000 to 1900), BIGMUDI4k.1\n"
    "(-2000 to 2000) and SHAWQ2k (-100 to 1900) publish their coefficients' uncertainties: their\n"
    "curves, maps and datings carry the model's own one-sigma errors.\n"
    "Years: options and table columns take signed astronomical years (year 0 = 1 BC, -1 = 2 BC,\n"
    "-1000 = 1001 BC); summaries for people write years before 1 AD as BC (BC year = 1 - year).\n"
    "Each highest-density interval is given with the probability it holds; an interval of a\n"
    "single epoch spans the step around it. Batch tables may use ';' or tabs with decimal\n"
    "commas, units after column names (\"Lat (N)\"), longitudes in [0, 360) as MagIC writes them,\n"
    "and Latin-1/Windows-1252 text, which is written out as UTF-8.\n";

// The options every subcommand shares, with the same names everywhere.
void add_common(CLI::App& app, arven::CommonOptions& common, const std::string& out_help,
                const std::string& svg_help = "Also draw the result as an SVG picture in this file")
{
    // Every subcommand that calls this binds its options to the one CommonOptions object in main.
    // That is sound because require_subcommand(0, 1) lets at most one subcommand parse, so only
    // that subcommand's values land in it.
    app.add_option("--coef", common.coef,
                   "Coefficient file (default: ARV_coeff_00.inp in the working directory, "
                   "else the bundled file)")
        ->type_name("FILE");
    app.add_option("--model", common.model,
                   "Field model: ARVEN.MA.3 (the regional model, default); a global model, anywhere on Earth "
                   "with the intensity F: ARCH10k.1 or CALS10k.2 (-8000 to 1990, no published uncertainty), "
                   "ArchKalmag14k.r, SHA.DIF.14k, BIGMUDI4k.1 or SHAWQ2k (with their own errors); or the path "
                   "of a global model file")
        ->type_name("NAME|FILE");
    // The help for --out differs per subcommand, so the caller passes it in. Only map overrides
    // the default help of --svg.
    app.add_option("--out", common.out, out_help)->type_name("FILE");
    app.add_option("--svg", common.svg, svg_help)->type_name("FILE");
}

// capture_default_str makes the help show the values the EpochRange already holds as the defaults.
// --step is added by each subcommand on its own, because its help and meaning differ.
void add_range(CLI::App& app, arven::EpochRange& range)
{
    // --from and --to are numbers, so "-499" is taken and a year written with its era is not.
    // Their finiteness check is attached later by add_number_checks.
    app.add_option("--from", range.from, "First epoch, signed astronomical year (0 = 1 BC)")->capture_default_str();
    app.add_option("--to", range.to, "Last epoch, signed astronomical year")->capture_default_str();
}

// Every number on the command line is checked as given: a plain decimal,
// finite, within its option's range (messages quote the text as typed).
void add_number_checks(CLI::App& app)
{
    // Maps an option name to the range its number must fall in. One table serves all four
    // subcommands: names a subcommand lacks are skipped in the loop below.
    const struct {
        const char* name;
        arven::NumberRange range;
    } rules[] = {
        {"--lat", arven::LATITUDE_RANGE},
        {"--lon", arven::LONGITUDE_RANGE},
        {"--dec", arven::DECLINATION_RANGE},
        {"--inc", arven::INCLINATION_RANGE},
        {"--a95", arven::ALPHA95_RANGE},
        {"--from", arven::ANY_FINITE},
        {"--to", arven::ANY_FINITE},
        {"--step", arven::POSITIVE},
        {"--epoch", arven::ANY_FINITE},
        {"--spacing", arven::POSITIVE},
        {"--f", arven::POSITIVE},
        {"--f-error", arven::POSITIVE},
        {"--model-sigma", arven::NOT_NEGATIVE},
        {"--region", arven::REGION_RANGE},
        {"--curve-site", arven::ANY_FINITE},
    };
    for (const auto& rule : rules) {
        // Returns null rather than throwing when this subcommand has no such option. For example,
        // map has no --lat, so that entry does nothing for map.
        CLI::Option* option = app.get_option_no_throw(rule.name);
        if (option == nullptr) continue;
        // The range is copied into the lambda by value because `rules` is a local array that is
        // gone once this function returns, while the validator lives on in the option.
        const arven::NumberRange range = rule.range;
        // CLI11 treats an empty returned string as success and any other string as the error
        // message. number_problem supplies that message. The empty description keeps the help text
        // free of a validator note.
        option->check(CLI::Validator([range](std::string& text) { return arven::number_problem(text, range); }, ""));
    }
}

// A file name or a choice given as an empty value names nothing; it is never
// taken as the default.
void add_text_checks(CLI::App& app)
{
    // The same list serves every subcommand; an option a subcommand lacks returns null and is
    // skipped.
    for (const char* name : {"--coef", "--model", "--out", "--svg", "--format", "--batch", "--curve", "--curve-inc",
                             "--curve-dec", "--curve-f"}) {
        CLI::Option* option = app.get_option_no_throw(name);
        if (option == nullptr) continue;
        option->check(CLI::Validator(
            [](std::string& text) {
                // An empty value is refused instead of being read as "use the default". So `--out
                // ""` is an error, while `--out -` still means standard output, because main
                // clears it after parsing.
                return text.empty() ? std::string(
                                          "the value is empty; leave the option out "
                                          "for its default")
                                    : std::string();
            },
            ""));
    }
}

// The command line as recorded in common.command_line. The program is always named "arven",
// whatever argv[0] is, and the arguments are joined with single spaces exactly as received, with
// no quoting added. With no arguments the result is just "arven".
std::string joined(int argc, char** argv)
{
    std::string line = "arven";
    for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
    return line;
}

}  // namespace

// Builds the parser, parses once, runs the one subcommand given, then hands the held standard
// output and the status to StandardOutput::deliver.
int main(int argc, char** argv)
{
    CLI::App app{
        "arven: field curves, archaeomagnetic dating and maps from the regional "
        "archaeomagnetic model ARVEN.MA.3 (Europe, 0 to 1900 AD).",
        "arven"};
    // ARVEN_VERSION must expand to a string literal, since it is joined to "arven " by literal
    // concatenation at compile time.
    app.set_version_flag("--version", "arven " ARVEN_VERSION);
    // Zero or one subcommand. Zero passes parsing and falls through to the usage branch at the
    // end, which returns 2.
    app.require_subcommand(0, 1);
    app.footer(std::string("\nExamples:\n"
                           "  arven curve --lat 48.85 --lon 2.35 --from 1000 --to 1900 --step 50\n"
                           "  arven date --lat 48.85 --lon 2.35 --dec 10 --inc 62 --a95 2.5\n"
                           "  arven map --epoch 1500 --svg map1500.svg\n") +
               CONVENTION_NOTE);

    arven::CommonOptions common;
    common.bundled_coef = ARVEN_BUNDLED_COEF;
    // Taken from argv before parsing, so the recorded line holds the options exactly as typed.
    common.command_line = joined(argc, argv);

    arven::CurveOptions curve;
    CLI::App* curve_app =
        app.add_subcommand("curve",
                           "The field at one site through time: epoch, declination, inclination, their 95 % errors "
                           "and the north, east and down components (nT), as CSV.");
    // The curve and compare subcommands require the site. date takes --lat and --lon as optional
    // values instead, since a batch table can supply each sample's site.
    curve_app->add_option("--lat", curve.lat, "Site latitude, degrees north (geodetic)")->required();
    curve_app->add_option("--lon", curve.lon, "Site longitude, signed degrees east (west negative)")->required();
    add_range(*curve_app, curve.range);
    // Whether the user gave --step is recorded after parsing, because curve.range.step holds its
    // default either way.
    curve_app->add_option("--step", curve.range.step, "Epoch step, years (chronomodel: default 1, whole years)")
        ->capture_default_str();
    curve_app
        ->add_option("--format", curve.format,
                     "csv | chronomodel (reference curves BASE_D.ref and BASE_I.ref for Bayesian "
                     "chronology: whole-year epochs, value, one-sigma error; needs --out BASE) | magic "
                     "(a MagIC 3.0 sites table, one row per epoch)")
        ->capture_default_str();
    // delimiter(',') splits "1,2,0.5" into three values in model_sigma, in the order DEC, INC, F.
    curve_app
        ->add_option("--model-sigma", curve.model_sigma,
                     "A global model's uncertainty, one sigma: DEC,INC,F in degrees, degrees, microtesla; "
                     "the errors of its chronomodel and magic exports (global models publish none)")
        ->delimiter(',')
        ->type_name("DEC,INC,F");
    add_common(*curve_app, common, "Write the table to this file instead of standard output");
    curve_app->footer(std::string("\nExamples:\n"
                                  "  arven curve --lat 48.85 --lon 2.35 --from 1000 --to 1900 --step 50\n"
                                  "  arven curve --lat 41.9 --lon 12.5 --format chronomodel --out rome\n"
                                  "  arven curve --lat 40.42 --lon -3.70 --format magic --out madrid.txt\n"
                                  "  arven curve --lat 52.5 --lon 13.4 --svg berlin.svg --out berlin.csv\n") +
                      CONVENTION_NOTE);

    arven::DateOptions date;
    CLI::App* date_app = app.add_subcommand(
        "date",
        "Archaeomagnetic dating of a measured direction at a site: probability densities over the "
        "epochs, their highest-density intervals, mode and median, and how well the best epoch fits.");
    // add_option_function calls the callback only when the option appears, so each std::optional
    // stays empty when the option is left out. date_command can therefore tell a missing value
    // from any number, zero included. The captured references stay valid because `date` and
    // `date_app` live until main returns.
    auto optional = [&](const char* name, std::optional<double>& target, const char* help) {
        date_app->add_option_function<double>(
            name, [&target](const double& v) { target = v; }, help);
    };
    optional("--lat", date.lat, "Site latitude, degrees north (geodetic)");
    optional("--lon", date.lon, "Site longitude, signed degrees east (west negative)");
    optional("--dec", date.dec, "Measured declination, degrees east of north");
    optional("--inc", date.inc, "Measured inclination, degrees, positive down, strictly within (-90, 90)");
    optional("--a95", date.a95, "alpha95 of the measurement, degrees, strictly within (0, 180)");
    optional("--f", date.f, "Measured intensity, microtesla (global models)");
    optional("--f-error", date.f_error, "One-sigma error of --f, microtesla");
    date_app
        ->add_option("--model-sigma", date.model_sigma,
                     "Model uncertainty to include, one sigma: DEC,INC,F in degrees, degrees, microtesla "
                     "(global models; default none)")
        ->delimiter(',')
        ->type_name("DEC,INC,F");
    date_app
        ->add_option("--batch", date.batch,
                     "Date every sample of this table instead: CSV with a header row naming the columns "
                     "id,lat,lon,dec,inc,a95 (any order; comma, tab or semicolon), or a MagIC sites table")
        ->type_name("FILE");
    // The three --curve-* options below name the curve files one by one. --curve gives a shared
    // base name instead.
    date_app
        ->add_option("--curve", date.curves.base,
                     "Date against published reference curves instead of a model: BASE_I.ref, BASE_D.ref and "
                     "BASE_F.ref, whichever exist (any case of the letter); with --batch, each sample's direction "
                     "on the declination and inclination curves")
        ->type_name("BASE");
    date_app->add_option("--curve-inc", date.curves.inc, "Inclination reference curve (year,value,sigma rows)")
        ->type_name("FILE");
    date_app->add_option("--curve-dec", date.curves.dec, "Declination reference curve")->type_name("FILE");
    date_app->add_option("--curve-f", date.curves.f, "Intensity reference curve, microtesla")->type_name("FILE");
    // Split on the comma into two numbers, latitude then longitude. Each is checked by the
    // --curve-site rule in add_number_checks.
    date_app
        ->add_option("--curve-site", date.curve_site,
                     "The reference curves' site, degrees; the measurement is moved there first (default: the "
                     "curves are taken to be at --lat, --lon)")
        ->delimiter(',')
        ->type_name("LAT,LON");
    add_range(*date_app, date.range);
    date_app->add_option("--step", date.range.step, "Epoch step, years")->capture_default_str();
    // The help states the open interval (0, 1), but --level has no entry in the number rules of
    // add_number_checks.
    date_app
        ->add_option("--level", date.level,
                     "Probability held by the highest-density intervals, strictly between 0 and 1 "
                     "(0.68 for one-sigma intervals)")
        ->capture_default_str();
    date_app
        ->add_option("--format", date.format,
                     "csv (the summary on standard output; --out: the density table, or with --batch the "
                     "summary rows) | magic (a MagIC 3.0 sites table with age, age_low, age_high, to --out "
                     "or standard output)")
        ->capture_default_str();
    add_common(*date_app, common,
               "Write the density table (CSV) to this file; with --batch or --format magic, the table");
    // A worked case of the formula stated below: a95 = 2.5 at I = 62 gives sigma_I = 2.5/2.448 ≈
    // 1.02 degrees and sigma_D = 2.5/(2.448 × cos 62°) ≈ 2.5/1.149 ≈ 2.18 degrees.
    date_app->footer(std::string("\nExamples:\n"
                                 "  arven date --lat 48.85 --lon 2.35 --dec 10 --inc 62 --a95 2.5\n"
                                 "  arven date --lat 48.85 --lon 2.35 --dec 10 --inc 62 --a95 2.5 "
                                 "--out densities.csv --svg dating.svg\n"
                                 "  arven date --batch samples.csv --out dates.csv\n"
                                 "  arven date --curve Bulgaria --curve-site 42.7,23.3 --lat 43.2 --lon 27.9 "
                                 "--dec 5 --inc 60 --a95 3 --f 60 --f-error 3\n"
                                 "  arven date --batch sites.txt --format magic --out dated_sites.txt\n"
                                 "\nThe model's errors are taken as 1.96 sigma; the measurement's sigma_I = "
                                 "a95/2.448,\nsigma_D = a95/(2.448 cos I). Each component's likelihood is normal "
                                 "with the summed\nvariance; the combined density is their product over a uniform "
                                 "prior on the epochs.\nAn interval end marked (range start) or (range end) is "
                                 "cut by the epochs asked for.\nA warning says when the best epoch fits with p "
                                 "below 0.05. The exit status is 2 when\na batch had rows skipped.\n") +
                     CONVENTION_NOTE);

    // map takes no site. Its nodes span the grid, or the --region area for a global model.
    arven::MapOptions map;
    CLI::App* map_app =
        app.add_subcommand("map",
                           "Declination and inclination over Europe (latitude 35 to 60, longitude -15 to 30) at one "
                           "epoch: a table of nodes as CSV, or an SVG map with contours and coastlines.");
    map_app->add_option("--epoch", map.epoch, "Epoch, signed astronomical year (0 = 1 BC)")->capture_default_str();
    // For example, 0.3125 gives 25/0.3125 = 80 latitude steps and 45/0.3125 = 144 longitude steps,
    // both whole numbers. A spacing of 0.3 would give 83.3 steps and is not on the list.
    map_app
        ->add_option("--spacing", map.spacing,
                     "Node spacing, degrees; it must divide the 25 degrees of latitude and 45 of longitude: "
                     "5, 2.5, 1.25, 1, 0.625, 0.5, 0.3125, 0.25, 0.2, 0.125 or 0.1 (with --region, both "
                     "extents of the region)")
        ->capture_default_str();
    // Four values split on commas, in the order west, east, south, north. Each is checked against
    // REGION_RANGE.
    map_app
        ->add_option("--region", map.region,
                     "Map area of a global model, degrees: WEST,EAST,SOUTH,NORTH (default: the regional "
                     "grid -15,30,35,60)")
        ->delimiter(',')
        ->type_name("W,E,S,N");
    add_common(*map_app, common, "Write the table of nodes (CSV) to this file",
               "Draw the map as an SVG picture in this file; the table then goes only to --out, and nothing is "
               "written to standard output");
    map_app->footer(std::string("\nExamples:\n"
                                "  arven map --epoch 1500 --svg map1500.svg\n"
                                "  arven map --epoch 1000 --spacing 1 --out grid1000.csv\n") +
                    CONVENTION_NOTE);

    // compare does not call add_common. It binds only --out and --svg to `common`, and its --model
    // fills a list of its own, so --coef is not offered here.
    arven::CompareOptions compare;
    CLI::App* compare_app = app.add_subcommand(
        "compare",
        "The curves of several global models at one site: declination, inclination and intensity with each "
        "model's one-sigma errors side by side as CSV, and with --svg one picture with their 95 % bands.");
    // Each repeat of --model appends to compare.models. required() alone demands at least one
    // occurrence.
    compare_app
        ->add_option("--model", compare.models,
                     "A global model to compare, given twice or more: ARCH10k.1, CALS10k.2, ArchKalmag14k.r, "
                     "SHA.DIF.14k, BIGMUDI4k.1, SHAWQ2k or the path of a global model file")
        ->type_name("NAME|FILE")
        ->required();
    compare_app->add_option("--lat", compare.lat, "Site latitude, degrees north (geodetic)")->required();
    compare_app->add_option("--lon", compare.lon, "Site longitude, signed degrees east (west negative)")->required();
    // Assigned only when given, so a left-out --from or --to keeps the initial value of
    // compare.from or compare.to.
    compare_app->add_option_function<double>(
        "--from", [&](const double& v) { compare.from = v; },
        "First epoch, years AD (default: the first the models share)");
    compare_app->add_option_function<double>(
        "--to", [&](const double& v) { compare.to = v; }, "Last epoch, years AD (default: the last the models share)");
    compare_app->add_option("--step", compare.step, "Epoch step, years")->capture_default_str();
    compare_app->add_option("--out", common.out, "Write the table to this file instead of standard output")
        ->type_name("FILE");
    compare_app->add_option("--svg", common.svg, "Also draw the curves and bands as an SVG picture in this file")
        ->type_name("FILE");
    compare_app->footer(std::string("\nExamples:\n"
                                    "  arven compare --model ArchKalmag14k.r --model SHA.DIF.14k --model ARCH10k.1 "
                                    "--lat 40.42 --lon -3.70 --from -1000 --to 1900 --svg madrid.svg\n") +
                        CONVENTION_NOTE);

    // The checks are attached only after every option is declared, because get_option_no_throw
    // finds only options already added; an option added later would go unchecked.
    for (CLI::App* sub : {curve_app, date_app, map_app, compare_app}) {
        add_number_checks(*sub);
        add_text_checks(*sub);
    }

    // Standard output is held and written at the end (a long table as it
    // grows) with every byte checked, help and version included.
    arven::prepare_for_checked_writes();
    // All results, help and version text go through this buffer rather than straight to std::cout.
    // Only deliver() writes them out, together with the exit status.
    arven::StandardOutput standard_output;
    std::ostream out(&standard_output);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit writes help and version text to `out` with status 0, and the parse error
        // messages to std::cerr with a non-zero status. Either way the held text still passes
        // through deliver.
        const int status = app.exit(e, out, std::cerr);
        return standard_output.deliver(status, std::cerr);
    }
    // "-" is standard output, where a result goes without --out.
    if (common.out == "-") common.out.clear();
    // Stays 0 only if the command that runs returns 0. Each command's status is passed on
    // unchanged.
    int status = 0;
    if (curve_app->parsed()) {
        // count tells an explicit --step from the default value, which the field holds in both
        // cases.
        curve.step_given = curve_app->count("--step") > 0;
        status = arven::curve_command(common, curve, out, std::cerr);
    } else if (date_app->parsed()) {
        // As with --step above, --from and --to always hold a value, so only count shows whether
        // the user set them.
        date.from_given = date_app->count("--from") > 0;
        date.to_given = date_app->count("--to") > 0;
        status = arven::date_command(common, date, out, std::cerr);
    } else if (map_app->parsed()) {
        status = arven::map_command(common, map, out, std::cerr);
    } else if (compare_app->parsed()) {
        status = arven::compare_command(common, compare, out, std::cerr);
    } else {
        // No subcommand: the usage, as for any other mistake on the command line.
        std::cerr << app.help();
        // Returns directly without calling deliver. Nothing was written to `out` on this path, and
        // the usage has already gone to std::cerr.
        return 2;
    }
    // A failed command has said so in its one line and writes no result.
    return standard_output.deliver(status, std::cerr, status == arven::EXIT_FAILURE_ONE_LINE);
}
