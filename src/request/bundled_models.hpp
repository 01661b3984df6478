// The global models shipped with the tool: their files, checksums and
// attributions, and which of them give their coefficients' uncertainties.
#pragma once

#include <string>
#include <vector>

namespace arven {

// The bundled global models that give a one-sigma uncertainty for every
// Gauss coefficient (tabulated models, interpolated linearly in time).
inline constexpr const char* UNCERTAIN_GLOBAL_MODELS[] = {"ArchKalmag14k.r", "SHA.DIF.14k", "BIGMUDI4k.1", "SHAWQ2k"};

// One file of a bundled model and the SHA-256 it must have.
struct BundledFile {
    std::string name;    // file name in the data directory
    std::string sha256;  // 64 lower-case hexadecimal digits
};

// How a bundled global model is stored.
struct BundledModel {
    std::string name;  // the model's own spelling
    // Spline models: one file.  Tabulated models: the epochs, the
    // coefficients and the one-sigma uncertainties, in that order.
    std::vector<BundledFile> files;
    bool tabulated = false;
    std::string attribution;  // the model's authors and publication, one line
};

// The bundled global model of that name (its own spelling, as
// BUNDLED_GLOBAL_MODELS gives it).  Throws arven::Error for any other name.
const BundledModel& bundled_model(const std::string& name);

// "ArchKalmag14k.r, SHA.DIF.14k, BIGMUDI4k.1, SHAWQ2k".
std::string uncertain_model_names();

}  // namespace arven
