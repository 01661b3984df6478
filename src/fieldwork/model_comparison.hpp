// Several global models' curves at one site over the epochs they share.
#pragma once

#include <string>
#include <vector>

#include "fieldwork/intensity_dating.hpp"
#include "global/global_model.hpp"

namespace arven {

// One model's curve in a comparison.
struct ComparedCurve {
    std::string name;                // the model's name as the person gave it
    bool has_errors = false;         // the model gives its own errors (sigma_* of the points)
    std::vector<FieldPoint> points;  // at the comparison's epochs
};

// The first and last epoch every model covers, years AD.  Throws
// arven::Error when there are fewer than two models or their spans do not
// overlap (naming each model's span).
std::pair<double, double> shared_span(const std::vector<const global::GlobalModel*>& models,
                                      const std::vector<std::string>& names);

// The curves of `models` (named `names`) at `site` over `epochs`, which must
// lie in shared_span().
std::vector<ComparedCurve> compare_curves(const std::vector<const global::GlobalModel*>& models,
                                          const std::vector<std::string>& names, const global::Site& site,
                                          const std::vector<double>& epochs);

}  // namespace arven
