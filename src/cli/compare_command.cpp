// The compare subcommand.
#include "cli/compare_command.hpp"

#include "cli/file_output.hpp"
#include "cli/global_commands.hpp"
#include "formats/comparison_files.hpp"
#include "request/epoch_range.hpp"

namespace arven {

// Needs at least two global models: each is loaded into a GlobalSource, the outputs are checked
// against the model files, the epochs are limited to the span the models share, and the CSV and
// SVG are committed together. Any std::exception becomes one "arven: error:" line and status 1,
// with nothing written.
int compare_command(const CommonOptions& common, const CompareOptions& options, std::ostream& out, std::ostream& err)
{
    try {
        if (options.models.size() < 2) {
            throw Error("compare needs at least two models: --model A --model B ...");
        }
        std::vector<NamedPath> outputs;
        if (!common.out.empty()) outputs.push_back({common.out, "--out"});
        if (!common.svg.empty()) outputs.push_back({common.svg, "--svg"});
        std::vector<NamedPath> inputs;
        std::vector<GlobalSource> sources;
        for (const std::string& name : options.models) {
            // is_regional_model also holds for an empty name, so an empty --model value is refused
            // here as the regional model.
            if (is_regional_model(name)) {
                throw Error("compare draws global models; the regional model ARVEN.MA.3 covers Europe only");
            }
            // A copy of the shared options with this one model in it, so global_model_path and
            // load_global_source see one model at a time; a given --coef is carried along and
            // makes load_global_source throw.
            CommonOptions one = common;
            one.model = name;
            inputs.push_back({global_model_path(one), "the model file of " + name});
            sources.push_back(load_global_source(one));
        }
        // Runs after every model has been read but before any output file is started, so an --out
        // or --svg naming a model file fails without writing anything.
        refuse_outputs_naming_inputs(outputs, inputs);
        std::vector<const global::GlobalModel*> models;
        std::vector<const GlobalSource*> source_list;
        std::vector<std::string> names;
        // Pointers into `sources`, which is not changed after this, so they stay valid until the
        // command returns.
        for (const GlobalSource& source : sources) {
            models.push_back(&source.model);
            source_list.push_back(&source);
            names.push_back(source.name);
        }
        const auto [first, last] = shared_span(models, names);
        // --from and --to fall back to the ends of the span the models share, and epochs_of gets
        // that span as its bounds.
        const EpochRange range{options.from.value_or(first), options.to.value_or(last), options.step};
        const std::vector<double> epochs = epochs_of(range, first, last);
        if (epochs.size() < 2) throw Error("a comparison needs at least two epochs");
        const global::Site site = global::make_site(options.lat, options.lon);
        const std::vector<ComparedCurve> curves = compare_curves(models, names, site, epochs);
        const std::string table = comparison_csv(source_list, common.command_line, site, curves);
        OutputFiles files;
        // The picture is added before emit(), so with --out the table and the picture are renamed
        // into place together by the one commit().
        if (!common.svg.empty()) files.add(common.svg, comparison_svg(source_list, common.command_line, site, curves));
        emit(common, table, out, files);
        files.commit();
        return EXIT_OK;
    } catch (const std::exception& e) {
        err << "arven: error: " << e.what() << "\n";
    }
    return EXIT_FAILURE_ONE_LINE;
}

}  // namespace arven
