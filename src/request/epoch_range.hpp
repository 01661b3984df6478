// The epochs a person asks for: a range and a step, checked against the span
// of the model in use.
#pragma once

#include <span>
#include <vector>

#include "model/model.hpp"

namespace arven {

// Epochs from, from + step, ... up to `to` (years AD, negative before 1 AD).
struct EpochRange {
    double from = model::FIRST_EPOCH;
    double to = model::LAST_EPOCH;
    double step = 5.0;
};

// The epochs of `range`: from + i step (not accumulated) for every i with
// from + i step <= to (within a millionth of a step).  Throws Error unless
// first <= from <= to <= last (years AD; the regional model's span by
// default), step > 0, and there are at most 200,001 epochs.
std::vector<double> epochs_of(const EpochRange& range, double first = model::FIRST_EPOCH,
                              double last = model::LAST_EPOCH);

// Throws arven::Error unless the epochs from + i step are whole years (a
// reference curve's reader takes its epochs as whole numbers).
void check_whole_year_epochs(const EpochRange& range);

// Throws arven::Error unless every epoch (years AD) is above the one before.
void check_ascending_epochs(std::span<const double> epochs);

}  // namespace arven
