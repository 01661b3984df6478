/*
 * Finds the span of epochs that several global models share and evaluates each model's curve at a
 * site over chosen epochs. shared_span narrows the first and last epoch across all models and
 * builds a text of every model's span for its error message. compare_curves pairs each model with
 * its name by index, so `names` must hold at least as many entries as `models`.
 */
#include "fieldwork/model_comparison.hpp"

#include <algorithm>

#include "decimal/fixed_text.hpp"
#include "request/error.hpp"
#include "fieldwork/global_curves.hpp"

namespace arven {

std::pair<double, double> shared_span(const std::vector<const global::GlobalModel*>& models,
                                      const std::vector<std::string>& names)
{
    if (models.size() < 2) throw Error("a comparison needs at least two models (--model A --model B ...)");
    double first = models.front()->first_epoch();
    double last = models.front()->last_epoch();
    std::string spans;
    for (std::size_t k = 0; k < models.size(); ++k) {
        first = std::max(first, models[k]->first_epoch());
        last = std::min(last, models[k]->last_epoch());
        spans += (k == 0 ? "" : ", ") + names[k] + " " + fixed(models[k]->first_epoch(), 0) + " to " +
                 fixed(models[k]->last_epoch(), 0);
    }
    // The negated test also rejects spans that meet at a single epoch: models over 0 to 1000 and
    // 1000 to 1900 give first == last and fail.
    if (!(first < last)) throw Error("the models share no span of epochs: " + spans + " (years AD)");
    return {first, last};
}

std::vector<ComparedCurve> compare_curves(const std::vector<const global::GlobalModel*>& models,
                                          const std::vector<std::string>& names, const global::Site& site,
                                          const std::vector<double>& epochs)
{
    std::vector<ComparedCurve> curves;
    for (std::size_t k = 0; k < models.size(); ++k) {
        curves.push_back({names[k], models[k]->has_uncertainty(), global_curve(*models[k], site, epochs)});
    }
    return curves;
}

}  // namespace arven
