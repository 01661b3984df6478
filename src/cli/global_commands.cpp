// The subcommands on a global model.
#include "cli/global_commands.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

#include "formats/batch_table.hpp"
#include "formats/global_text.hpp"
#include "formats/magic.hpp"
#include "formats/provenance.hpp"
#include "formats/svg.hpp"
#include "request/names.hpp"
#include "request/number_values.hpp"
#include "cli/file_output.hpp"
#include "decimal/fixed_text.hpp"
#include "formats/dating_text.hpp"
#include "formats/curve_files.hpp"
#include "request/date_request.hpp"
#include "request/epoch_range.hpp"
#include "request/measurement.hpp"
#include "fieldwork/bundled_model.hpp"
#include "request/bundled_models.hpp"
#include "request/model_choice.hpp"
#include "request/region.hpp"

namespace arven {
namespace {

// The --model-sigma values, when given.
std::optional<ModelSigma> model_sigma_of(const std::vector<double>& values)
{
    // An empty list means --model-sigma was not given; any count other than three, such as "1,2",
    // is an error.
    if (values.empty()) return std::nullopt;
    if (values.size() != 3) throw Error("--model-sigma takes three values DEC,INC,F (degrees, degrees, microtesla)");
    const ModelSigma sigma{values[0], values[1], values[2]};
    // The three values go through check_model_sigma, which may throw, before they are used.
    check_model_sigma(sigma);
    return sigma;
}

void refuse_pictures(const CommonOptions& common)
{
    // Used only by the map command, which has no picture.
    if (!common.svg.empty())
        throw Error("--svg draws a curve or a dating; a global model's map is written as csv only");
}

// The provenance lines an SVG document carries.
std::vector<std::string> svg_metadata(const GlobalSource& source, const CommonOptions& common, const std::string& what,
                                      const global::Site& site)
{
    // The site is passed by address and the prefix is empty, unlike the "#" used for CSV headers.
    return global_provenance_header(source, common.command_line, what, &site, "");
}

// A site for a picture's title.
std::string site_title(const global::Site& site)
{
    return site_text(site.latitude, site.longitude, 2);
}

}  // namespace

bool is_regional_model(const std::string& model)
{
    // An empty name is the default and counts as regional without calling choose_model.
    return model.empty() || choose_model(model).kind == ModelKind::Regional;
}

void check_regional_options(const CommonOptions& common, const CurveOptions& options)
{
    // Only the regional model is checked here; a global model accepts --model-sigma.
    if (is_regional_model(common.model) && !options.model_sigma.empty()) {
        throw Error(
            "--model-sigma states the uncertainty of a global model; the regional model ARVEN.MA.3 "
            "carries its own errors");
    }
}

void check_regional_options(const CommonOptions& common, const DateOptions& options)
{
    // Every check below applies only to the regional model; global models return at once.
    if (!is_regional_model(common.model)) return;
    if (options.f || options.f_error) {
        throw Error(
            "--f and --f-error date an intensity, which needs a global model (--model ARCH10k.1 or "
            "CALS10k.2); the regional model ARVEN.MA.3 gives directions only");
    }
    if (!options.model_sigma.empty()) {
        throw Error(
            "--model-sigma states the uncertainty of a global model; the regional model ARVEN.MA.3 "
            "carries its own errors");
    }
}

void check_regional_options(const CommonOptions& common, const MapOptions& options)
{
    // --region is refused only for the regional model; a global model's map reads it in
    // global_map_command.
    if (is_regional_model(common.model)) {
        if (!options.region.empty()) {
            throw Error(
                "--region chooses the area of a global model's map; the regional model ARVEN.MA.3 is "
                "mapped over its own grid");
        }
    }
}

bool is_bundled_global_model(const std::string& model)
{
    // An empty name is never a bundled global model, because the default is the regional model.
    return !model.empty() && choose_model(model).kind == ModelKind::BundledGlobal;
}

std::string global_model_path(const CommonOptions& common)
{
    const ModelChoice choice = choose_model(common.model);
    // Any choice other than a bundled global model returns its name unchanged as the path.
    if (choice.kind != ModelKind::BundledGlobal) return choice.name;
    const BundledModel& bundle = bundled_model(choice.name);
    // A bundled model uses its second file when tabulated, else its first, looked up in the
    // directory of the bundled coefficient file.
    const std::string& file = bundle.files[bundle.tabulated ? 1 : 0].name;
    return (std::filesystem::path(common.bundled_coef).parent_path() / file).string();
}

GlobalSource load_global_source(const CommonOptions& common)
{
    // --coef belongs to the regional model only, so every global command that loads a model
    // refuses it here.
    if (!common.coef.empty()) {
        throw Error("--coef gives the regional model's coefficient file; it does not go with --model " + common.model);
    }
    GlobalSource source;
    const ModelChoice choice = choose_model(common.model);
    source.bundled = choice.kind == ModelKind::BundledGlobal;
    source.name = choice.name;
    if (source.bundled) {
        LoadedModel loaded =
            load_bundled_model(choice.name, std::filesystem::path(common.bundled_coef).parent_path().string());
        source.model = std::move(loaded.model);
        source.sha256 = std::move(loaded.sha256);
        return source;
    }
    source.model = global::GlobalModel::load(choice.name);
    // The checksum of the bytes read: a named pipe cannot be read twice.
    source.sha256 = source.model.sha256();
    return source;
}

int global_curve_command(const CommonOptions& common, const CurveOptions& options, std::ostream& out)
{
    // The format and the sigma are checked before the model is loaded, so a bad option fails
    // without reading any file.
    const CurveFormat format = curve_format(options.format);
    const std::optional<ModelSigma> sigma = model_sigma_of(options.model_sigma);
    EpochRange range = options.range;
    if (format == CurveFormat::Chronomodel) {
        if (common.out.empty()) {
            throw Error(
                "--format chronomodel writes one reference-curve file per component (BASE_D.ref, "
                "BASE_I.ref, BASE_F.ref); give their base name with --out BASE");
        }
        // Chronomodel curves take a step of one year unless --step was given; e.g. the default
        // step of 5 becomes 1, and check_whole_year_epochs then checks the range.
        if (!options.step_given) range.step = 1.0;
        check_whole_year_epochs(range);
    }
    const GlobalSource source = load_global_source(common);
    // A reference file needs an error for each value: either --model-sigma or the model's own
    // uncertainty must supply it, otherwise the command fails before computing any curve.
    if (format == CurveFormat::Chronomodel && !sigma && !source.model.has_uncertainty()) {
        throw Error("a reference curve gives each value's error, and " + source.name +
                    " publishes none: state the model's uncertainty with --model-sigma DEC,INC,F or use a model "
                    "that carries uncertainties (" +
                    uncertain_model_names() + ")");
    }
    // The requested range is given the model's own first and last epochs as its bounds.
    const std::vector<double> epochs = epochs_of(range, source.model.first_epoch(), source.model.last_epoch());
    const global::Site site = global::make_site(options.lat, options.lon);
    const std::vector<FieldPoint> curve = global_curve(source.model, site, epochs);
    OutputFiles files;
    // The picture joins the same OutputFiles as the table or the three .ref files, so every output
    // of the command is renamed into place together or not at all.
    if (!common.svg.empty()) {
        files.add(common.svg, global_curve_svg(svg_metadata(source, common, "field curve at a site", site),
                                               source.name + " field at " + site_title(site), curve));
    }
    switch (format) {
        case CurveFormat::Csv:
            emit(common, global_curve_csv(source, common.command_line, site, curve), out, files);
            break;
        case CurveFormat::Magic:
            emit(common, global_curve_magic(source, common.command_line, site, curve, sigma), out, files);
            break;
        case CurveFormat::Chronomodel:
            // One file per component, named from the --out base; without --model-sigma a default
            // ModelSigma is passed, which is reached only for a model that carries its own
            // uncertainty.
            for (const GlobalComponent component : {GlobalComponent::Dec, GlobalComponent::Inc, GlobalComponent::F}) {
                files.add(global_reference_file_name(common.out, component),
                          global_curve_reference(source, common.command_line, site, curve, component,
                                                 sigma.value_or(ModelSigma{})));
            }
            break;
    }
    // Nothing is renamed into place until every output has been built, so a failure anywhere above
    // leaves the existing files as they were.
    files.commit();
    return EXIT_OK;
}

namespace {

// Dates every sample of the batch file against the global model: a row per
// dated sample (CSV or a MagIC sites table), a notice per row skipped.
int global_batch_command(const CommonOptions& common, const DateOptions& options, const ModelSigma& sigma,
                         BatchFormat format, std::ostream& out, std::ostream& err)
{
    // In batch mode every sample takes its site and values from its row, so any single-sample
    // option is refused.
    if (options.lat || options.lon || options.dec || options.inc || options.a95 || options.f || options.f_error) {
        throw Error(
            "--batch takes the samples from its file; leave out --lat, --lon, --dec, --inc, --a95, --f, "
            "--f-error");
    }
    const GlobalSource source = load_global_source(common);
    const std::vector<double> epochs =
        dating_epochs_of(options.range, source.model.first_epoch(), source.model.last_epoch());
    std::ifstream in = open_input_file(options.batch);
    // read_batch collects unreadable rows as problems; in.bad() is checked afterwards to tell a
    // read error apart from the end of the file.
    BatchReader reader(in, options.batch, true);
    const BatchInput input = read_batch(reader);
    if (in.bad()) throw Error("cannot read '" + options.batch + "'");
    std::string text;
    // Built in both formats but filled only for MagIC: the dating columns plus the input's extra
    // columns.
    MagicSites magic(magic_columns(global_dating_magic_columns(), input.extra_columns));
    // CSV output begins with "#" provenance lines, one explanatory line and the column header; the
    // MagIC text is produced only at the end.
    if (format == BatchFormat::Csv) {
        for (const std::string& line : global_provenance_header(
                 source, common.command_line,
                 "batch dating, " + level_text(options.level) + " % highest-density intervals", nullptr, "#")) {
            text += line + "\n";
        }
        text +=
            "# combined, declination, inclination, intensity: the highest-density intervals, each with its "
            "probability; mode, median: of the combined density, signed astronomical years (0 = 1 BC); f, "
            "f_error in microtesla; chi2, p: the combined density's minimum chi-square and p-value\n";
        text += global_batch_header(input.extra_columns) + "\n";
    }
    // Notices start with the reader's problems; sample warnings and skipped rows are added after
    // them, then everything is sorted by line.
    std::vector<BatchNotice> notices = input.problems;
    std::size_t dated = 0;
    // The curve of the last site, reused while the site stays the same.
    double curve_lat = NAN, curve_lon = NAN;
    std::vector<FieldPoint> curve;
    for (const BatchSample& s : input.samples) {
        try {
            std::optional<Measurement> direction;
            if (s.has_direction) {
                // The declination is wrapped before it is checked, and a sample without a
                // direction is dated on intensity alone.
                direction = Measurement{wrapped_declination(s.measurement.dec), s.measurement.inc, s.measurement.a95};
                check_global_measurement(*direction);
            }
            // A failed check throws, which skips only this row.
            if (s.intensity) check_intensity(*s.intensity);
            if (!(s.lat == curve_lat && s.lon == curve_lon)) {
                curve = global_curve(source.model, global::make_site(s.lat, s.lon), epochs);
                curve_lat = s.lat;
                curve_lon = s.lon;
            }
            const IntensityDatingResult r = date_with_intensity(curve, direction, s.intensity, sigma, options.level);
            // Counted as soon as the dating succeeds; a row with a poor-fit warning still counts
            // as dated and is written.
            ++dated;
            if (format == BatchFormat::Csv) {
                text += global_batch_row(s, r) + "\n";
            } else {
                MagicValues values;
                // Non-empty site description columns come first under lower-cased names, then the
                // computed values, then every extra column again under its own name.
                for (std::size_t c = 0; c < s.extra.size(); ++c) {
                    if (site_description_column(input.extra_columns[c]) && !s.extra[c].empty())
                        values.emplace_back(lower_case(input.extra_columns[c]), s.extra[c]);
                }
                for (auto& v : global_dating_magic_values(source, common.command_line, s.id, s.lat, s.lon, direction,
                                                          s.intensity, r)) {
                    values.push_back(std::move(v));
                }
                for (std::size_t c = 0; c < s.extra.size(); ++c)
                    values.emplace_back(input.extra_columns[c], s.extra[c]);
                magic.add_row(values);
            }
            // A poor fit is a warning (skipped = false): the row stays in the output and the exit
            // status is not changed.
            if (r.combined.p_value < POOR_FIT_P_VALUE) {
                notices.push_back({s.line,
                                   "the measurement is far from the model at every epoch (p < 0.05 at the "
                                   "best epoch)",
                                   false});
            }
        } catch (const std::runtime_error& e) {
            // Only std::runtime_error skips a row; any other exception leaves the loop and fails
            // the whole command.
            notices.push_back({s.line, e.what(), true});
        }
    }
    // A stable sort by line number puts reader problems and sample notices in file order, and
    // several notices on one line keep the order they were added in.
    std::stable_sort(notices.begin(), notices.end(),
                     [](const BatchNotice& a, const BatchNotice& b) { return a.line < b.line; });
    std::size_t skipped = 0;
    for (const BatchNotice& notice : notices) {
        skipped += notice.skipped ? 1 : 0;
        // The file name and the message both pass through model::shown_text before they are
        // printed.
        err << "arven: " << model::shown_text(options.batch) << ":" << notice.line
            << (notice.skipped ? ": row skipped: " : ": warning: ") << model::shown_text(notice.message) << "\n";
    }
    // With no row dated the command fails with status 1 after the notices have been printed, and
    // nothing is written.
    if (dated == 0) {
        throw Error("'" + options.batch + "' yielded no sample to date" +
                    (skipped > 0 ? " (every row was skipped)" : " (it has no rows)"));
    }
    // In MagIC format the table replaces `text`, which holds nothing in that format.
    if (format == BatchFormat::Magic) text = magic.text();
    OutputFiles files;
    emit(common, text, out, files);
    files.commit();
    // Any skipped row gives status 2, even though every other row was written.
    return skipped == 0 ? EXIT_OK : EXIT_ROWS_SKIPPED;
}

}  // namespace

int global_date_command(const CommonOptions& common, const DateOptions& options, std::ostream& out, std::ostream& err)
{
    // The format is chosen before it is checked; any name other than csv or magic fails on the
    // next line.
    const BatchFormat format = options.format == "magic" ? BatchFormat::Magic : BatchFormat::Csv;
    if (options.format != "csv" && options.format != "magic") {
        throw Error("unknown format '" + excerpt(options.format) + "'; expected csv or magic");
    }
    // The level is checked before the batch branch, so it applies to both single and batch dating.
    check_level(options.level);
    if (!options.batch.empty()) {
        if (!common.svg.empty()) throw Error("--svg draws one sample; it does not go with --batch");
        // Without --model-sigma the batch gets a default-constructed ModelSigma.
        return global_batch_command(common, options, model_sigma_of(options.model_sigma).value_or(ModelSigma{}), format,
                                    out, err);
    }
    std::vector<DateProblem> problems;
    // date_measurements collects every problem, and only the first one is reported.
    const DateMeasurements measured =
        date_measurements({options.dec, options.inc, options.a95, options.f, options.f_error}, problems);
    if (!problems.empty()) throw Error(problems.front().message);
    const std::optional<Measurement>& direction = measured.direction;
    const std::optional<IntensityMeasurement>& intensity = measured.intensity;
    const ModelSigma sigma = model_sigma_of(options.model_sigma).value_or(ModelSigma{});
    // Site options are checked after the measurements, so a measurement problem is reported first.
    if (!options.lat || !options.lon) throw Error("date needs --lat and --lon");
    const global::Site site = global::make_site(*options.lat, *options.lon);
    const GlobalSource source = load_global_source(common);
    const std::vector<double> epochs =
        dating_epochs_of(options.range, source.model.first_epoch(), source.model.last_epoch());
    const std::vector<FieldPoint> curve = global_curve(source.model, site, epochs);
    const IntensityDatingResult result = date_with_intensity(curve, direction, intensity, sigma, options.level);
    const std::string summary = global_dating_summary(source, site, direction, intensity, sigma, result);
    OutputFiles files;
    // The picture is added before the table so that both are committed together.
    if (!common.svg.empty()) {
        files.add(common.svg, global_dating_svg(svg_metadata(source, common, "dating", site),
                                                "Dating at " + site_title(site) + " with " + source.name, curve,
                                                direction, intensity, sigma, result));
    }
    if (format == BatchFormat::Magic) {
        MagicSites table(global_dating_magic_columns());
        // The site id is built from the latitude and longitude, each passed through fixed(…, 4).
        table.add_row(global_dating_magic_values(source, common.command_line,
                                                 "site_" + fixed(*options.lat, 4) + "_" + fixed(*options.lon, 4),
                                                 *options.lat, *options.lon, direction, intensity, result));
        emit(common, table.text(), out, files);
        files.commit();
        // The summary goes to `out` only when the table went to --out, and only after the commit
        // succeeded; otherwise `out` holds the table alone.
        if (!common.out.empty()) out << summary;
        return EXIT_OK;
    }
    // In CSV format the density table is written only to --out, while the summary always goes to
    // `out` after the commit.
    if (!common.out.empty()) {
        files.add(common.out, global_density_csv(source, common.command_line, site, summary, curve, result));
    }
    files.commit();
    out << summary;
    return EXIT_OK;
}

int global_map_command(const CommonOptions& common, const MapOptions& options, std::ostream& out)
{
    refuse_pictures(common);
    // Without --region a default Region is passed to global_map; the command checks only the count
    // of values, and global_map gets them as given.
    Region region;
    if (!options.region.empty()) {
        if (options.region.size() != 4) throw Error("--region takes four values WEST,EAST,SOUTH,NORTH (degrees)");
        region = Region{options.region[0], options.region[1], options.region[2], options.region[3]};
    }
    const GlobalSource source = load_global_source(common);
    // The map is computed at one epoch on a grid of the given spacing in degrees, and is written
    // as CSV only.
    const GlobalMap map = global_map(source.model, region, options.epoch, options.spacing);
    OutputFiles files;
    emit(common, global_map_csv(source, common.command_line, map), out, files);
    files.commit();
    return EXIT_OK;
}

}  // namespace arven
