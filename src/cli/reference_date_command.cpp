/*
 * Dates one measurement against reference curves, or hands a --batch table to
 * reference_batch_command. Options that belong to a model are refused first. Then the measurement
 * and its site are checked, the curves are read and trimmed to the components the measurement
 * uses, the epochs are taken from the trimmed curves' common span, and the dating is run. The
 * summary is printed to out, and with --out a density CSV replaces the named file.
 */
#include "cli/reference_date_command.hpp"

#include "cli/file_output.hpp"
#include "cli/reference_batch.hpp"
#include "fieldwork/reference_dating.hpp"
#include "formats/reference_curve_file.hpp"
#include "formats/reference_dating_text.hpp"
#include "request/date_request.hpp"

namespace arven {
namespace {

// Called before the batch dispatch, so these refusals also apply to --batch.
void refuse_model_options(const CommonOptions& common, const DateOptions& options)
{
    if (!common.model.empty() || !common.coef.empty())
        throw Error("reference curves replace the model: leave out --model and --coef with --curve");
    if (!options.model_sigma.empty())
        throw Error("a reference curve gives its own errors; --model-sigma does not go with --curve");
    if (!common.svg.empty()) throw Error("--svg draws a dating against the regional model; leave it out with --curve");
}

}  // namespace

int reference_date_command(const CommonOptions& common, const DateOptions& options, std::ostream& out,
                           std::ostream& err)
{
    refuse_model_options(common, options);
    // The batch branch returns before the csv check, so a batch may use its own formats.
    if (!options.batch.empty()) return reference_batch_command(common, options, out, err);
    if (options.format != "csv") throw Error("a dating against reference curves is written as csv");
    check_curve_files(options.curves);
    check_level(options.level);
    std::vector<DateProblem> problems;
    const DateMeasurements measured =
        date_measurements({options.dec, options.inc, options.a95, options.f, options.f_error}, problems);
    // Only the first problem found is reported.
    if (!problems.empty()) throw Error(problems.front().message);
    if (!options.lat || !options.lon) throw Error("date needs --lat and --lon (the measurement's site)");
    std::optional<GeoPoint> curve_site;
    if (!options.curve_site.empty()) {
        const CurveSite site = curve_site_of(options.curve_site);
        curve_site = GeoPoint{site.lat, site.lon};
    }

    ReferenceCurves curves = read_curve_files(options.curves);
    // Unused curves are reset before common_span, so the epoch range covers only the curves the
    // dating reads.
    const UsedComponents used =
        used_components(curves.dec.has_value(), curves.inc.has_value(), curves.f.has_value(),
                        measured.direction.has_value(), measured.intensity.has_value(), options.curves.base.empty());
    if (!used.dec) curves.dec.reset();
    if (!used.inc) curves.inc.reset();
    if (!used.f) curves.f.reset();

    const EpochSpan span = common_span(curves);
    EpochRange range = options.range;
    if (!options.from_given) range.from = span.first;
    if (!options.to_given) range.to = span.last;
    const std::vector<double> epochs = dating_epochs_of(range, span.first, span.last);
    const GeoPoint measured_at{*options.lat, *options.lon};
    const ReferenceDating dating = date_against_curves(curves, measured_at, curve_site, measured.direction,
                                                       measured.intensity, epochs, options.level);
    ReferenceDatingFacts facts;
    // Points at the local curves, so facts is valid only within this call.
    facts.curves = &curves;
    facts.measured_at = measured_at;
    facts.curve_site = curve_site;
    facts.direction = measured.direction;
    facts.intensity = measured.intensity;
    facts.relocated = dating.relocated;
    const IntensityDatingResult& result = dating.result;
    const std::vector<FieldPoint>& field = dating.field;
    const std::string summary = reference_dating_summary(facts, result);
    if (!common.out.empty()) {
        // The file is written before the summary is printed, so a failed write throws before
        // anything reaches out.
        replace_file(common.out, reference_density_csv(common.command_line, summary, field, curves, result));
    }
    out << summary;
    return EXIT_OK;
}

}  // namespace arven
