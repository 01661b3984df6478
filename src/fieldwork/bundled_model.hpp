// Loading a bundled global model from the data directory, its files'
// checksums checked first.
#pragma once

#include <string>

#include "global/global_model.hpp"

namespace arven {

// A bundled model as loaded.
struct LoadedModel {
    global::GlobalModel model;
    std::string sha256;  // of the model file (a tabulated model's coefficients file)
};

// The bundled global model `name` (its own spelling) from `directory`.
// Throws arven::Error when a file's SHA-256 is not the one it was shipped
// with (the file was changed or damaged), and global::ModelError or
// arven::Error when a file cannot be read.
LoadedModel load_bundled_model(const std::string& name, const std::string& directory);

}  // namespace arven
