// The tool's coefficient history and choice of file, its ranges of epochs,
// and curves evaluated from the records.
#include "fieldwork/regional_model.hpp"

#include <cmath>
#include <filesystem>
#include <system_error>

namespace arven {
std::string resolve_coefficient_file(const std::string& given, const std::string& bundled)
{
    if (!given.empty()) return given;
    // Anything under the default name, even a link to nothing, is the file
    // meant: it is read (and a fault in it reported), never passed over for
    // the bundled file.
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(model::COEFFICIENT_FILE, ec))) return bundled;
    if (!std::filesystem::exists(model::COEFFICIENT_FILE, ec)) {
        throw Error(std::string("coefficient file '") + model::COEFFICIENT_FILE +
                    "' in the working directory is a link to a missing file; mend or remove it, or give --coef");
    }
    return model::COEFFICIENT_FILE;
}

Model Model::load(const std::string& path)
{
    Model loaded;
    loaded.history_ = model::CoefficientHistory::load(path);
    loaded.columns_ = std::make_shared<const RecordColumns>(record_columns(loaded.history_.records()));
    return loaded;
}

PlacedEpochs placed_epochs(const Model& model, const std::vector<double>& epochs)
{
    PlacedEpochs table;
    table.epochs = epochs;
    table.placement = place_epochs(epochs);
    table.columns = model.columns();
    return table;
}

void curve_columns(const Site& site, const PlacedEpochs& table, CurveWorkspace& work, SiteCurve& curve, CurveForm form)
{
    site_curve(*table.columns, table.placement, site, work, curve, form);
}

std::vector<Direction> curve_at(const Site& site, const PlacedEpochs& table)
{
    CurveWorkspace work;
    SiteCurve c;
    curve_columns(site, table, work, c);
    std::vector<Direction> out(table.epochs.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = Direction{table.epochs[i], c.dec[i], c.inc[i], c.edec[i], c.einc[i], c.north[i], c.east[i], c.down[i]};
    }
    return out;
}

}  // namespace arven
