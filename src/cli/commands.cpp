// The subcommands: load the model, compute, write tables and pictures, and
// turn every failure into one line on the error stream.
#include "cli/commands.hpp"

#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>

#include "formats/batch_table.hpp"
#include "fieldwork/dating.hpp"
#include "cli/file_output.hpp"
#include "cli/global_commands.hpp"
#include "cli/reference_date_command.hpp"
#include "formats/magic.hpp"
#include "fieldwork/field_map.hpp"
#include "request/number_values.hpp"
#include "formats/provenance.hpp"
#include "formats/svg.hpp"
#include "cli/file_output.hpp"
#include "decimal/fixed_text.hpp"
#include "cli/batch_run.hpp"
#include "formats/curve_files.hpp"
#include "formats/dating_text.hpp"
#include "formats/map_csv.hpp"
#include "request/date_request.hpp"
#include "request/epoch_range.hpp"
#include "request/measurement.hpp"
#include "request/region.hpp"

namespace arven {
namespace {

// Runs one command body; whatever escapes it becomes one line on `err`.
int guarded(std::ostream& err, const std::function<int()>& body)
{
    // Runs the body and passes its exit code through; only exceptions derived from std::exception
    // are caught here, and their message goes through model::shown_text before it is printed after
    // the "arven: error: " prefix, after which the command ends with EXIT_FAILURE_ONE_LINE.
    try {
        return body();
    } catch (const std::exception& e) {
        err << "arven: error: " << model::shown_text(e.what()) << "\n";
    }
    return EXIT_FAILURE_ONE_LINE;
}

// The coefficient file comes from resolve_coefficient_file, given both the path the user named and
// the bundled one; Model::load then reads it, so any failure to find or parse it reaches guarded
// as an exception.
Model load_model(const CommonOptions& common)
{
    return Model::load(resolve_coefficient_file(common.coef, common.bundled_coef));
}

// Refuses, before anything is computed or written, outputs that would
// overwrite an input of the command (the coefficient file given, the one in
// the working directory, the bundled one, the batch file, a model file) or
// another of its outputs.
void refuse_clashing_outputs(const CommonOptions& common, const std::vector<std::string>& out_files,
                             const std::string& batch = "")
{
    // Empty names are dropped, so an output that goes to standard output never takes part in the
    // clash check; each kept name is labelled with the option that gave it, for the error message.
    std::vector<NamedPath> outputs;
    for (const std::string& file : out_files) {
        if (!file.empty()) outputs.push_back({file, "--out"});
    }
    if (!common.svg.empty()) outputs.push_back({common.svg, "--svg"});
    // The batch entry may be the default empty string when no --batch was given.
    std::vector<NamedPath> inputs{{common.coef, "the coefficient file"},
                                  {model::COEFFICIENT_FILE, "the coefficient file of the working directory"},
                                  {common.bundled_coef, "the bundled coefficient file"},
                                  {batch, "the batch file"}};
    // A model file is counted as an input only for a model that is not regional.
    if (!is_regional_model(common.model)) inputs.push_back({global_model_path(common), "the model file"});
    refuse_outputs_naming_inputs(outputs, inputs);
}

// A computed value that is not a finite number fails the command rather than
// reaching an output as "nan" or "inf".
void require_finite(const Direction& d)
{
    // Every component is checked, the error terms and the north, east and down parts included; the
    // epoch in the message has two decimals, so 1250.5 reads "1250.50".
    for (const double value : {d.dec, d.inc, d.edec, d.einc, d.north, d.east, d.down}) {
        if (!std::isfinite(value)) {
            throw Error("the model gives a value that is not a finite number at epoch " + fixed(d.epoch, 2) +
                        "; check the coefficient file");
        }
    }
}

void require_finite(const std::vector<Direction>& curve)
{
    for (const Direction& d : curve) require_finite(d);
}

void require_finite(const DatingResult& result)
{
    // The combined density is checked as well as the declination and inclination ones, since all
    // three can reach the outputs.
    for (const Density* density : {&result.dec, &result.inc, &result.combined}) {
        for (const double value : density->value) {
            if (!std::isfinite(value))
                throw Error("a dating density is not a finite number; check the coefficient file");
        }
    }
}

// The warning for a site outside the region the model is meant for.
void warn_outside_region(const Site& site, std::ostream& err)
{
    // An empty warning means the site lies inside the region, and nothing is printed.
    const std::string warning = region_warning(site.latitude, site.longitude);
    if (!warning.empty()) err << "arven: warning: " << warning << "\n";
}

}  // namespace

BatchFormat batch_format(const std::string& name)
{
    // Names match exactly, so "CSV" is refused; the message quotes the name only through excerpt.
    if (name == "csv") return BatchFormat::Csv;
    if (name == "magic") return BatchFormat::Magic;
    throw Error("unknown format '" + excerpt(name) + "'; expected csv or magic");
}

std::ifstream open_input_file(const std::string& path)
{
    // The error_code form of status keeps a failing lookup from throwing its own exception; both a
    // lookup error and a missing path are reported as "does not exist", and a directory fails the
    // regular-file test.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) throw Error("file '" + path + "' does not exist");
    if (!std::filesystem::is_regular_file(status)) throw Error("'" + path + "' is not a regular file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error("cannot open '" + path + "'");
    return in;
}

namespace {

double required(const std::optional<double>& value, const char* name)
{
    // The message names the missing option and points to --batch, the other way of giving samples.
    if (!value) throw Error(std::string("date needs ") + name + " (or --batch FILE)");
    return *value;
}

}  // namespace

int curve_command(const CommonOptions& common, const CurveOptions& options, std::ostream& out, std::ostream& err)
{
    return guarded(err, [&] {
        // By default the only output is --out, which may be empty; it is replaced below when
        // chronomodel writes several files.
        std::vector<std::string> out_files{common.out};
        // For chronomodel with a base name, every reference file it will write is checked for
        // clashes, plus the F file for a global model, before anything is loaded.
        if (options.format == "chronomodel" && !common.out.empty()) {
            out_files.clear();
            for (const CurveComponent& component : reference_components()) {
                out_files.push_back(reference_file_name(common.out, component));
            }
            if (!is_regional_model(common.model)) {
                out_files.push_back(global_reference_file_name(common.out, GlobalComponent::F));
            }
        }
        refuse_clashing_outputs(common, out_files);
        check_regional_options(common, options);
        // Global models branch off only after the clash check and the regional-option check have
        // passed.
        if (!is_regional_model(common.model)) return global_curve_command(common, options, out);
        const CurveFormat format = curve_format(options.format);
        EpochRange range = options.range;
        if (format == CurveFormat::Chronomodel) {
            if (common.out.empty()) {
                throw Error(
                    "--format chronomodel writes one reference-curve file per component (BASE_D.ref, "
                    "BASE_I.ref); give their base name with --out BASE");
            }
            // Chronomodel takes whole-year epochs: the step falls back to one year unless the user
            // gave one, and the range is then checked.
            if (!options.step_given) range.step = 1.0;
            check_whole_year_epochs(range);
        }
        const std::vector<double> epochs = epochs_of(range);
        const Site site = make_site(options.lat, options.lon);
        // The model is loaded only after the cheaper argument checks, so a bad argument fails
        // without reading the coefficient file.
        const Model model = load_model(common);
        const Provenance provenance = provenance_of(model, common.command_line);
        const std::vector<Direction> curve = curve_at(site, placed_epochs(model, epochs));
        require_finite(curve);
        // Each text is added first and committed only once all of them are formed, so a failure
        // while forming one leaves commit unreached.
        OutputFiles files;
        switch (format) {
            case CurveFormat::Csv:
                emit(common, curve_csv(provenance, site, curve), out, files);
                break;
            case CurveFormat::Magic:
                emit(common, curve_magic(provenance, site, curve), out, files);
                break;
            case CurveFormat::Chronomodel:
                for (const CurveComponent& component : reference_components()) {
                    files.add(reference_file_name(common.out, component),
                              curve_reference(provenance, site, curve, component));
                }
                break;
        }
        if (!common.svg.empty()) files.add(common.svg, curve_svg(provenance, site, curve));
        files.commit();
        // The region warning comes after the commit, so it is printed only for a run whose outputs
        // were written.
        warn_outside_region(site, err);
        return EXIT_OK;
    });
}

int date_command(const CommonOptions& common, const DateOptions& options, std::ostream& out, std::ostream& err)
{
    return guarded(err, [&] {
        // The clash check includes the batch file, so --out cannot name the file being read.
        refuse_clashing_outputs(common, {common.out}, options.batch);
        if (options.curves.any() || !options.curve_site.empty())
            return reference_date_command(common, options, out, err);
        check_regional_options(common, options);
        // The global models' dating has its own summary and tables.
        if (!is_regional_model(common.model)) return global_date_command(common, options, out, err);
        const BatchFormat format = batch_format(options.format);
        check_level(options.level);
        if (!options.batch.empty()) {
            // A batch takes its samples from the file, so the single-sample options and --svg,
            // which draws one sample, are refused.
            if (options.lat || options.lon || options.dec || options.inc || options.a95) {
                throw Error("--batch takes the samples from its file; leave out --lat, --lon, --dec, --inc, --a95");
            }
            if (!common.svg.empty()) throw Error("--svg draws one sample; it does not go with --batch");
            // The range is expanded only to check it; the result is discarded, so a bad range
            // fails before the file is opened or the model loaded.
            epochs_of(options.range);
            std::ifstream in = open_input_file(options.batch);
            const Model model = load_model(common);
            BatchReader reader(in, options.batch);
            // The rows go out as each window of samples is dated: into the
            // new file under --out (renamed over the name once complete), or
            // to `out`; the notices go to `err` as they come.
            OutputFiles files;
            // The index is 0 and never used when the table goes to standard output.
            const std::size_t table = common.out.empty() ? 0 : files.start(common.out);
            const BatchSink sink{[&](std::string_view text) {
                                     if (common.out.empty()) {
                                         out << text;
                                     } else {
                                         files.append(table, text);
                                     }
                                 },
                                 [&](const BatchNotice& notice) {
                                     // Each notice reads "arven: FILE:LINE: row skipped: MESSAGE"
                                     // or, for a warning, "…: warning: MESSAGE", with the file
                                     // name and message shown through model::shown_text.
                                     err << "arven: " << model::shown_text(options.batch) << ":" << notice.line
                                         << (notice.skipped ? ": row skipped: " : ": warning: ")
                                         << model::shown_text(notice.message) << "\n";
                                 }};
            // The defaults apply: threads 0 means one per processor, and the window is
            // BATCH_WINDOW.
            const BatchCounts result = stream_batch(model, options.range, options.level, reader,
                                                    provenance_of(model, common.command_line), format, sink);
            // The stream's bad bit is examined only after the whole batch has been streamed, so a
            // read failure fails the command even when some rows were dated.
            if (in.bad()) throw Error("cannot read '" + options.batch + "'");
            // A batch with nothing dated fails before commit; the message tells whether all rows
            // were skipped or there were none.
            if (result.dated == 0) {
                throw Error("'" + options.batch + "' yielded no sample to date" +
                            (result.skipped > 0 ? " (every row was skipped)" : " (it has no rows)"));
            }
            files.commit();
            // A batch that dated samples but skipped rows still succeeds, with the distinct
            // EXIT_ROWS_SKIPPED code.
            return result.skipped == 0 ? EXIT_OK : EXIT_ROWS_SKIPPED;
        }
        // The options are demanded in the order dec, inc, a95, lat, lon, so the first missing one
        // is the one named; the declination is wrapped before the measurement is checked.
        const Measurement m{wrapped_declination(required(options.dec, "--dec")), required(options.inc, "--inc"),
                            required(options.a95, "--a95")};
        const double lat = required(options.lat, "--lat");
        const double lon = required(options.lon, "--lon");
        check_measurement(m);
        // Dating uses dating_epochs_of, not the epochs_of of the curve command.
        const std::vector<double> epochs = dating_epochs_of(options.range);
        const Site site = make_site(lat, lon);
        const Model model = load_model(common);
        const Provenance provenance = provenance_of(model, common.command_line);
        const PlacedEpochs table = placed_epochs(model, epochs);
        const std::vector<Direction> curve = curve_at(site, table);
        require_finite(curve);
        const DatingResult result = date_at_site(site, table, m, options.level);
        require_finite(result);
        OutputFiles files;
        if (format == BatchFormat::Magic) {
            MagicSites table(dating_magic_columns());
            // The site id is built from the coordinates at four decimals: lat 45.5 and lon -6.25
            // give "site_45.5000_-6.2500".
            table.add_row(dating_magic_values(provenance, "site_" + fixed(lat, 4) + "_" + fixed(lon, 4), lat, lon, m,
                                              summary_of(result)));
            // With no --out the table alone takes standard output, so the fit warnings go to the
            // error stream instead of a summary.
            if (common.out.empty()) {
                // The table takes standard output; the fit warnings go with the other warnings.
                out << table.text();
                for (const std::string& w : fit_warnings(summary_of(result))) err << "arven: warning: " << w << "\n";
            } else {
                files.add(common.out, table.text());
                out << dating_summary(site, m, result);
            }
        } else {
            // In CSV form the density table is written only under --out, while the text summary
            // always goes to standard output.
            if (!common.out.empty()) files.add(common.out, density_csv(provenance, site, m, curve, result));
            out << dating_summary(site, m, result);
        }
        if (!common.svg.empty()) files.add(common.svg, dating_svg(provenance, site, m, curve, result));
        files.commit();
        warn_outside_region(site, err);
        return EXIT_OK;
    });
}

int map_command(const CommonOptions& common, const MapOptions& options, std::ostream& out, std::ostream& err)
{
    return guarded(err, [&] {
        refuse_clashing_outputs(common, {common.out});
        check_regional_options(common, options);
        if (!is_regional_model(common.model)) return global_map_command(common, options, out);
        const Model model = load_model(common);
        const Provenance provenance = provenance_of(model, common.command_line);
        const FieldMap map = field_map(model, options.epoch, options.spacing);
        require_finite(map.nodes);
        OutputFiles files;
        // With --svg the map picture is written and the CSV only if --out names it; without --svg
        // the CSV goes to --out or standard output.
        if (!common.svg.empty()) {
            files.add(common.svg, map_svg(provenance, map, map_contours(map)));
            if (!common.out.empty()) files.add(common.out, map_csv(provenance, map));
        } else {
            emit(common, map_csv(provenance, map), out, files);
        }
        files.commit();
        return EXIT_OK;
    });
}

// An empty --out sends the text straight to the stream; otherwise it joins the files committed
// later.
void emit(const CommonOptions& common, const std::string& text, std::ostream& out, OutputFiles& files)
{
    if (common.out.empty()) {
        out << text;
    } else {
        files.add(common.out, text);
    }
}

}  // namespace arven
