/*
 * Finds a bundled model's files under the given directory, hashes each one, and refuses to load if
 * any hash differs from the one it was shipped with. A plain model loads from its first file; a
 * tabulated model loads from its first three files and reports the second file's hash.
 */
#include "fieldwork/bundled_model.hpp"

#include <filesystem>

#include "request/error.hpp"
#include "global/tabulated_file.hpp"
#include "request/bundled_models.hpp"

namespace arven {

LoadedModel load_bundled_model(const std::string& name, const std::string& directory)
{
    const BundledModel& bundle = bundled_model(name);
    std::vector<std::string> paths;
    std::vector<std::string> sums;
    for (const BundledFile& file : bundle.files) {
        paths.push_back((std::filesystem::path(directory) / file.name).string());
        sums.push_back(model::sha256_file_hex(paths.back()));
        if (sums.back() != file.sha256) {
            throw Error(paths.back() + ": the file of the bundled model " + name + " was changed or damaged (sha256 " +
                        sums.back() + ", shipped with " + file.sha256 + ")");
        }
    }
    if (!bundle.tabulated) return {global::GlobalModel::load(paths[0]), sums[0]};
    return {global::GlobalModel::load_tabulated({paths[0], paths[1], paths[2]}), sums[1]};
}

}  // namespace arven
