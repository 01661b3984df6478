// The field at one site through time.
#include "model/model.hpp"

namespace model {

// Interpolates one coefficient record per epoch, in the given order. at() throws for an epoch
// outside the model's span, so no partial table is returned.
EpochTable epoch_table(const CoefficientHistory& history, std::span<const double> epochs)
{
    EpochTable table;
    table.epochs.assign(epochs.begin(), epochs.end());
    table.coefficients.reserve(epochs.size());
    for (const double epoch : epochs) table.coefficients.push_back(history.at(epoch));
    return table;
}

// Pairs each epoch with its coefficients by index. The one site basis is reused for every epoch.
std::vector<Direction> curve(const SiteBasis& basis, const EpochTable& table)
{
    std::vector<Direction> out;
    out.reserve(table.epochs.size());
    for (std::size_t i = 0; i < table.epochs.size(); ++i) {
        out.push_back(direction(field(basis, table.coefficients[i]), table.epochs[i]));
    }
    return out;
}

}  // namespace model
