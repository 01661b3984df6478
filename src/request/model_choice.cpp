/*
 * Resolves a typed model name, first against the regional and bundled names through same_name and
 * only then as a file path. model_names supplies the list quoted in errors.
 */
#include "request/model_choice.hpp"

#include <filesystem>
#include <system_error>

#include "request/error.hpp"
#include "request/names.hpp"

namespace arven {

std::string model_names()
{
    std::string names = REGIONAL_MODEL_NAME;
    for (const char* name : BUNDLED_GLOBAL_MODELS) names += std::string(", ") + name;
    return names;
}

std::optional<ModelChoice> model_by_name(const std::string& name)
{
    if (same_name(name, REGIONAL_MODEL_NAME)) return ModelChoice{ModelKind::Regional, REGIONAL_MODEL_NAME};
    for (const char* bundled : BUNDLED_GLOBAL_MODELS) {
        // The returned name is the table's spelling, so "cals10k.2" yields "CALS10k.2".
        if (same_name(name, bundled)) return ModelChoice{ModelKind::BundledGlobal, bundled};
    }
    return std::nullopt;
}

ModelChoice choose_model(const std::string& name)
{
    if (name.empty())
        throw Error("the model name is empty; expected " + model_names() + " or the path of a global model file");
    // Names win over paths, so a path equal to a model name apart from case is never taken as a
    // file.
    if (const std::optional<ModelChoice> named = model_by_name(name)) return *named;
    std::error_code ec;
    // This overload does not throw, and a filesystem error counts as absent. Only existence is
    // tested.
    if (!std::filesystem::exists(name, ec)) {
        throw Error("--model " + name + ": no such model; expected " + model_names() +
                    " or the path of a global model file");
    }
    return {ModelKind::GlobalFile, name};
}

}  // namespace arven
