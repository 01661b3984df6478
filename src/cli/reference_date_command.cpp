#include "cli/reference_date_command.hpp"

#include <filesystem>

#include "cli/file_output.hpp"
#include "fieldwork/reference_curve.hpp"
#include "fieldwork/relocation.hpp"
#include "formats/reference_curve_file.hpp"
#include "formats/reference_dating_text.hpp"
#include "request/date_request.hpp"

namespace arven {
namespace {

// The first of the names --curve BASE may stand for that exists, or empty.
std::string existing_curve_file(const std::string& base, char letter)
{
    for (const std::string& name : reference_file_candidates(base, letter)) {
        std::error_code ignored;
        if (std::filesystem::is_regular_file(name, ignored)) return name;
    }
    return {};
}

void refuse_model_options(const CommonOptions& common, const DateOptions& options)
{
    if (!common.model.empty() || !common.coef.empty())
        throw Error("reference curves replace the model: leave out --model and --coef with --curve");
    if (!options.model_sigma.empty())
        throw Error("a reference curve gives its own errors; --model-sigma does not go with --curve");
    if (!options.batch.empty())
        throw Error("--batch dates against a model; date against reference curves one sample at a time");
    if (!common.svg.empty()) throw Error("--svg draws a dating against the regional model; leave it out with --curve");
    if (options.format != "csv") throw Error("a dating against reference curves is written as csv");
}

}  // namespace

ReferenceCurves read_curve_files(const CurveFiles& files)
{
    check_curve_files(files);
    CurveFiles named = files;
    if (!files.base.empty()) {
        named.inc = existing_curve_file(files.base, 'I');
        named.dec = existing_curve_file(files.base, 'D');
        named.f = existing_curve_file(files.base, 'F');
        if (named.inc.empty() && named.dec.empty() && named.f.empty()) {
            throw Error("--curve " + files.base + " names no curve file: none of " + files.base + "_I.ref, " +
                        files.base + "_D.ref, " + files.base + "_F.ref exists");
        }
    }
    ReferenceCurves curves;
    if (!named.dec.empty()) curves.dec = read_reference_curve_file(named.dec, FieldComponent::Dec);
    if (!named.inc.empty()) curves.inc = read_reference_curve_file(named.inc, FieldComponent::Inc);
    if (!named.f.empty()) curves.f = read_reference_curve_file(named.f, FieldComponent::F);
    return curves;
}

int reference_date_command(const CommonOptions& common, const DateOptions& options, std::ostream& out)
{
    refuse_model_options(common, options);
    check_curve_files(options.curves);
    check_level(options.level);
    std::vector<DateProblem> problems;
    const DateMeasurements measured =
        date_measurements({options.dec, options.inc, options.a95, options.f, options.f_error}, problems);
    if (!problems.empty()) throw Error(problems.front().message);
    if (!options.lat || !options.lon) throw Error("date needs --lat and --lon (the measurement's site)");
    std::optional<GeoPoint> curve_site;
    if (!options.curve_site.empty()) {
        const CurveSite site = curve_site_of(options.curve_site);
        curve_site = GeoPoint{site.lat, site.lon};
    }

    ReferenceCurves curves = read_curve_files(options.curves);
    const UsedComponents used =
        used_components(curves.dec.has_value(), curves.inc.has_value(), curves.f.has_value(),
                        measured.direction.has_value(), measured.intensity.has_value(), options.curves.base.empty());
    if (!used.dec) curves.dec.reset();
    if (!used.inc) curves.inc.reset();
    if (!used.f) curves.f.reset();

    const GeoPoint measured_at{*options.lat, *options.lon};
    ReferenceDatingFacts facts;
    facts.curves = &curves;
    facts.measured_at = measured_at;
    facts.curve_site = curve_site;
    facts.direction = measured.direction;
    facts.intensity = measured.intensity;
    facts.relocated = relocate(measured_at, curve_site.value_or(measured_at), measured.direction, measured.intensity);

    const EpochSpan span = common_span(curves);
    EpochRange range = options.range;
    if (!options.from_given) range.from = span.first;
    if (!options.to_given) range.to = span.last;
    const std::vector<double> epochs = dating_epochs_of(range, span.first, span.last);
    const std::vector<FieldPoint> field = reference_field(curves, epochs);
    const IntensityDatingResult result =
        date_with_intensity(field, facts.relocated.direction, facts.relocated.intensity, ModelSigma{}, options.level,
                            DirectionParts{used.dec, used.inc});
    const std::string summary = reference_dating_summary(facts, result);
    if (!common.out.empty()) {
        replace_file(common.out, reference_density_csv(common.command_line, summary, field, curves, result));
    }
    out << summary;
    return EXIT_OK;
}

}  // namespace arven
