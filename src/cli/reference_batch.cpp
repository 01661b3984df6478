/*
 * Dates every row of a batch table against the declination and inclination reference curves, and
 * writes one row per dated sample either as the text table or as MagIC rows.
 * reference_batch_command checks the options, reads the curves and sets the epoch grid once from
 * the curves' common span. It then reads rows one at a time; each row is dated, summarised and
 * written at once through the write lambda. curves_text and magic_row build the description, which
 * names the curves where a model and coefficient file would stand. A row that fails is counted and
 * reported on err rather than ending the batch.
 */
#include "cli/reference_batch.hpp"

#include <fstream>

#include "cli/file_output.hpp"
#include "decimal/fixed_text.hpp"
#include "fieldwork/reference_dating.hpp"
#include "formats/batch_table.hpp"
#include "formats/dating_text.hpp"
#include "formats/magic.hpp"
#include "formats/provenance.hpp"
#include "formats/reference_curve_file.hpp"
#include "request/date_request.hpp"
#include "request/names.hpp"

namespace arven {
namespace {

// Lists the inclination curve before the declination, each as its component name and source, with
// ", " between them; an absent curve is left out, so with neither the text is empty.
std::string curves_text(const ReferenceCurves& curves)
{
    std::string s;
    for (const std::optional<ReferenceSeries>* c : {&curves.inc, &curves.dec}) {
        if (!*c) continue;
        s += (s.empty() ? "" : ", ") + std::string(component_name((*c)->component)) + " " + (*c)->source;
    }
    return s;
}

// The MagIC row of a sample: the dating's values with `description` naming
// the reference curves and the site they were taken at instead of a
// coefficient file.
MagicValues magic_row(const std::string& command, const std::string& curves, const std::vector<std::string>& names,
                      const BatchSample& s, const DatingSummary& summary)
{
    // Site-description columns with a value come first, under lower-cased names; empty cells are
    // left out here.
    MagicValues values;
    for (std::size_t c = 0; c < s.extra.size(); ++c) {
        if (site_description_column(names[c]) && !s.extra[c].empty())
            values.emplace_back(lower_case(names[c]), s.extra[c]);
    }
    // The provenance carries only the command; its other fields are empty or false.
    const Provenance provenance{command, "", "", false};
    for (auto& v : dating_magic_values(provenance, s.id, s.lat, s.lon, s.measurement, summary)) {
        if (v.first == "description") {
            // The row's text names the regional model and a coefficient
            // file; here the reference curves stand in both places.
            const std::string model = ", regional model ARVEN.MA.3;";
            const std::size_t named = v.second.find(model);
            if (named != std::string::npos) v.second.replace(named, model.size(), " against " + curves + ";");
            // Everything from "; coefficient file " onward is cut and replaced by the command, so
            // any text after that point in the description is lost.
            const std::size_t from = v.second.find("; coefficient file ");
            if (from != std::string::npos) v.second = v.second.substr(0, from) + "; command: " + command;
        }
        values.push_back(std::move(v));
    }
    // Every extra column is appended again under its name as given, so a site-description column
    // appears twice, once lower-cased.
    for (std::size_t c = 0; c < s.extra.size(); ++c) values.emplace_back(names[c], s.extra[c]);
    return values;
}

}  // namespace

int reference_batch_command(const CommonOptions& common, const DateOptions& options, std::ostream& out,
                            std::ostream& err)
{
    const BatchFormat format = batch_format(options.format);
    check_level(options.level);
    // Each sample's site and measurement come from its row, so giving any of these options is an
    // error rather than being ignored.
    if (options.lat || options.lon || options.dec || options.inc || options.a95 || options.f || options.f_error) {
        throw Error(
            "--batch takes the samples from its file; leave out --lat, --lon, --dec, --inc, --a95, --f, --f-error");
    }
    if (!options.curves.f.empty()) throw Error("a batch table gives directions; --curve-f does not go with --batch");
    std::optional<GeoPoint> curve_site;
    if (!options.curve_site.empty()) {
        const CurveSite site = curve_site_of(options.curve_site);
        curve_site = GeoPoint{site.lat, site.lon};
    }
    ReferenceCurves curves = read_curve_files(options.curves);
    // An intensity curve read through a --curve base is dropped, so only directions are dated.
    curves.f.reset();
    if (!curves.dec || !curves.inc) {
        throw Error(
            "a batch dates directions on the declination and the inclination curves; give both (--curve-dec "
            "and --curve-inc, or BASE_D.ref and BASE_I.ref with --curve)");
    }
    // Unless --from or --to is given, the range's ends default to the first and last epochs that
    // the two curves share.
    const EpochSpan span = common_span(curves);
    EpochRange range = options.range;
    if (!options.from_given) range.from = span.first;
    if (!options.to_given) range.to = span.last;
    const std::vector<double> epochs = dating_epochs_of(range, span.first, span.last);
    const int decimals = epoch_decimals(range.from, range.step);

    std::ifstream in = open_input_file(options.batch);
    BatchReader reader(in, options.batch);
    const std::vector<std::string>& names = reader.extra_columns();
    // The same text goes into the table header and into each MagIC row's description.
    const std::string described =
        "reference curves " + curves_text(curves) +
        (curve_site ? " at " + fixed(curve_site->lat, 4) + ", " + fixed(curve_site->lon, 4) +
                          " (each sample moved there by conversion via the pole, alpha95 unchanged)"
                    : " (taken to be at each sample's site)");
    OutputFiles files;
    // Without --out nothing is started, and the index 0 is never used, because write sends the
    // text to out.
    const std::size_t table = common.out.empty() ? 0 : files.start(common.out);
    const auto write = [&](const std::string& text) {
        if (common.out.empty()) {
            out << text;
        } else {
            files.append(table, text);
        }
    };
    // Built for both formats, but used only for MagIC output.
    MagicSites magic(magic_columns(dating_magic_columns(), names));
    if (format == BatchFormat::Magic) {
        write(magic.header());
    } else {
        write("# arven " + version() + ": batch dating against " + described + ", " + level_text(options.level) +
              " % highest-density intervals\n# command: " + common.command_line +
              "\n# combined, declination, inclination: the highest-density intervals; mode, median: of the "
              "combined density; chi2, p: its minimum chi-square (2 degrees of freedom) and p-value\n" +
              batch_header(names) + "\n");
    }
    std::size_t dated = 0;
    std::size_t skipped = 0;
    const auto notice = [&](std::size_t line, bool skip, const std::string& message) {
        err << "arven: " << model::shown_text(options.batch) << ":" << line
            << (skip ? ": row skipped: " : ": warning: ") << model::shown_text(message) << "\n";
    };
    // A row the reader could not parse carries a problem and is skipped before any dating.
    for (BatchRecord record; reader.next(record);) {
        if (!record.problem.empty()) {
            ++skipped;
            notice(record.line, true, record.problem);
            continue;
        }
        const BatchSample& s = record.sample;
        try {
            check_site(s.lat, s.lon, "the sample's site");
            check_global_measurement(s.measurement);
            const ReferenceDating dating = date_against_curves(curves, GeoPoint{s.lat, s.lon}, curve_site,
                                                               s.measurement, std::nullopt, epochs, options.level);
            const DatingSummary summary = direction_summary(dating.result, decimals);
            const std::string far = relocation_warning(dating.relocated.distance_km);
            // Drops the warning up to and including its first colon and the character after it, so
            // that notice adds its own prefix.
            if (!far.empty()) notice(s.line, false, far.substr(far.find(':') + 2));
            if (summary.combined.p_value < POOR_FIT_P_VALUE)
                notice(s.line, false,
                       "the direction is far from the curves at every epoch (p < 0.05 at the best epoch)");
            if (format == BatchFormat::Magic) {
                magic.add_row(magic_row(common.command_line, described, names, s, summary));
                // Each row is taken from magic as soon as it is added, so output grows row by row.
                write(magic.take_rows());
            } else {
                write(batch_row(s, summary) + "\n");
            }
            ++dated;
        } catch (const Error& e) {
            ++skipped;
            notice(s.line, true, e.what());
        }
    }
    if (in.bad()) throw Error("cannot read '" + options.batch + "'");
    // With no dated row the command throws before files.commit, so a file named by --out is not
    // committed.
    if (dated == 0) {
        throw Error("'" + options.batch + "' yielded no sample to date" +
                    (skipped > 0 ? " (every row was skipped)" : " (it has no rows)"));
    }
    files.commit();
    // Any skipped row changes the exit status even though the other rows were written.
    return skipped == 0 ? EXIT_OK : EXIT_ROWS_SKIPPED;
}

}  // namespace arven
