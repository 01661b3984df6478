// Which model a person asks for: the regional model, one of the bundled
// global models (names matched without regard to case), or the path of a
// global model file.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace arven {

inline constexpr char REGIONAL_MODEL_NAME[] = "ARVEN.MA.3";
// The global models shipped with the tool; the last four give their
// coefficients' uncertainties (request/bundled_models.hpp).
inline constexpr const char* BUNDLED_GLOBAL_MODELS[] = {"ARCH10k.1",   "CALS10k.2",   "ArchKalmag14k.r",
                                                        "SHA.DIF.14k", "BIGMUDI4k.1", "SHAWQ2k"};

enum class ModelKind { Regional, BundledGlobal, GlobalFile };

struct ModelChoice {
    ModelKind kind = ModelKind::Regional;
    std::string name;  // the model's own spelling, or the path as given
};

// The model `name` names, ARVEN.MA.3 or a bundled global model in any case;
// nothing for any other text.
std::optional<ModelChoice> model_by_name(const std::string& name);

// The model named `name`: ARVEN.MA.3 or a bundled global model in any case,
// else the path of a global model file, which must exist.  Throws
// arven::Error for an empty name and for a path that names nothing, with
// the list of the models there are.
ModelChoice choose_model(const std::string& name);

// "ARVEN.MA.3, ARCH10k.1, CALS10k.2, ...": the models a name may choose.
std::string model_names();

}  // namespace arven
