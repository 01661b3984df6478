// The subcommands on a global model.
#include "cli/global_commands.hpp"

#include <algorithm>
#include <filesystem>

#include "formats/provenance.hpp"
#include "cli/file_output.hpp"
#include "decimal/fixed_text.hpp"
#include "formats/curve_files.hpp"
#include "formats/dating_text.hpp"
#include "formats/map_csv.hpp"
#include "request/epoch_range.hpp"
#include "request/measurement.hpp"
#include "request/model_choice.hpp"
#include "request/region.hpp"

namespace arven {
namespace {

// The --model-sigma values, when given.
std::optional<ModelSigma> model_sigma_of(const std::vector<double>& values)
{
    if (values.empty()) return std::nullopt;
    if (values.size() != 3) throw Error("--model-sigma takes three values DEC,INC,F (degrees, degrees, microtesla)");
    const ModelSigma sigma{values[0], values[1], values[2]};
    check_model_sigma(sigma);
    return sigma;
}

void refuse_pictures(const CommonOptions& common)
{
    if (!common.svg.empty())
        throw Error("--svg draws the regional model ARVEN.MA.3 only; leave it out with --model " + common.model);
}

}  // namespace

bool is_regional_model(const std::string& model)
{
    return model.empty() || choose_model(model).kind == ModelKind::Regional;
}

void check_regional_options(const CommonOptions& common, const CurveOptions& options)
{
    if (is_regional_model(common.model) && !options.model_sigma.empty()) {
        throw Error(
            "--model-sigma states the uncertainty of a global model; the regional model ARVEN.MA.3 "
            "carries its own errors");
    }
}

void check_regional_options(const CommonOptions& common, const DateOptions& options)
{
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
    return !model.empty() && choose_model(model).kind == ModelKind::BundledGlobal;
}

std::string global_model_path(const CommonOptions& common)
{
    const ModelChoice choice = choose_model(common.model);
    if (choice.kind != ModelKind::BundledGlobal) return choice.name;
    return (std::filesystem::path(common.bundled_coef).parent_path() / choice.name).string();
}

GlobalSource load_global_source(const CommonOptions& common)
{
    if (!common.coef.empty()) {
        throw Error("--coef gives the regional model's coefficient file; it does not go with --model " + common.model);
    }
    GlobalSource source;
    const std::string path = global_model_path(common);
    source.bundled = is_bundled_global_model(common.model);
    source.model = global::GlobalModel::load(path);
    source.name = choose_model(common.model).name;
    source.sha256 = model::sha256_file_hex(path);
    return source;
}

int global_curve_command(const CommonOptions& common, const CurveOptions& options, std::ostream& out)
{
    const CurveFormat format = curve_format(options.format);
    refuse_pictures(common);
    const std::optional<ModelSigma> sigma = model_sigma_of(options.model_sigma);
    EpochRange range = options.range;
    if (format == CurveFormat::Chronomodel) {
        if (common.out.empty()) {
            throw Error(
                "--format chronomodel writes one reference-curve file per component (BASE_D.ref, "
                "BASE_I.ref, BASE_F.ref); give their base name with --out BASE");
        }
        if (!sigma) {
            throw Error(
                "a reference curve gives each value's error, and the global models publish none: "
                "state the model's uncertainty with --model-sigma DEC,INC,F");
        }
        if (!options.step_given) range.step = 1.0;
        check_whole_year_epochs(range);
    }
    const GlobalSource source = load_global_source(common);
    const std::vector<double> epochs = epochs_of(range, source.model.first_epoch(), source.model.last_epoch());
    const global::Site site = global::make_site(options.lat, options.lon);
    const std::vector<FieldPoint> curve = global_curve(source.model, site, epochs);
    switch (format) {
        case CurveFormat::Csv:
            emit(common, global_curve_csv(source, common.command_line, site, curve), out);
            break;
        case CurveFormat::Magic:
            emit(common, global_curve_magic(source, common.command_line, site, curve, sigma), out);
            break;
        case CurveFormat::Chronomodel:
            for (const GlobalComponent component : {GlobalComponent::Dec, GlobalComponent::Inc, GlobalComponent::F}) {
                replace_file(global_reference_file_name(common.out, component),
                             global_curve_reference(source, common.command_line, site, curve, component, *sigma));
            }
            break;
    }
    return EXIT_OK;
}

int global_date_command(const CommonOptions& common, const DateOptions& options, std::ostream& out)
{
    if (!options.batch.empty()) {
        throw Error("--batch dates with the regional model ARVEN.MA.3; date samples one at a time with --model " +
                    common.model);
    }
    refuse_pictures(common);
    std::optional<Measurement> direction;
    if (options.dec || options.inc || options.a95) {
        if (!(options.dec && options.inc && options.a95)) {
            throw Error("a direction needs all of --dec, --inc and --a95");
        }
        direction = Measurement{*options.dec, *options.inc, *options.a95};
        check_measurement(*direction);
    }
    std::optional<IntensityMeasurement> intensity;
    if (options.f || options.f_error) {
        if (!(options.f && options.f_error)) throw Error("an intensity needs both --f and --f-error");
        intensity = IntensityMeasurement{*options.f, *options.f_error};
        check_intensity(*intensity);
    }
    if (!direction && !intensity) {
        throw Error("date needs a direction (--dec, --inc, --a95), an intensity (--f, --f-error) or both");
    }
    const ModelSigma sigma = model_sigma_of(options.model_sigma).value_or(ModelSigma{});
    if (!options.lat || !options.lon) throw Error("date needs --lat and --lon");
    const global::Site site = global::make_site(*options.lat, *options.lon);
    const GlobalSource source = load_global_source(common);
    const std::vector<double> epochs = epochs_of(options.range, source.model.first_epoch(), source.model.last_epoch());
    if (epochs.size() < 2) throw Error("dating needs a range of at least two epochs");
    const std::vector<FieldPoint> curve = global_curve(source.model, site, epochs);
    const IntensityDatingResult result = date_with_intensity(curve, direction, intensity, sigma, options.level);
    const std::string summary = global_dating_summary(source, site, direction, intensity, sigma, result);
    if (!common.out.empty()) {
        replace_file(common.out, global_density_csv(source, common.command_line, site, summary, curve, result));
    }
    out << summary;
    return EXIT_OK;
}

int global_map_command(const CommonOptions& common, const MapOptions& options, std::ostream& out)
{
    refuse_pictures(common);
    Region region;
    if (!options.region.empty()) {
        if (options.region.size() != 4) throw Error("--region takes four values WEST,EAST,SOUTH,NORTH (degrees)");
        region = Region{options.region[0], options.region[1], options.region[2], options.region[3]};
    }
    const GlobalSource source = load_global_source(common);
    const GlobalMap map = global_map(source.model, region, options.epoch, options.spacing);
    emit(common, global_map_csv(source, common.command_line, map), out);
    return EXIT_OK;
}

}  // namespace arven
