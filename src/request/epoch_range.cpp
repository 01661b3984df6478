/*
 * Expands an epoch range into its epochs and checks epoch lists for later steps of a dating.
 * epochs_of tests the bounds, the order, the step and the count in that order, throwing a
 * FieldError tied to the field at fault. It then computes each epoch by multiplication from the
 * start. The other two checks stand alone: one needs a whole-year start and step, the other strict
 * ascent of a built list.
 */
#include "request/epoch_range.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include "decimal/fixed_text.hpp"
#include "request/error.hpp"
#include "request/field_problem.hpp"
#include "request/years.hpp"

namespace arven {
namespace {

// This upper bound on the epoch count is tested before the vector is allocated.
constexpr std::size_t MAX_EPOCHS = 200001;

}  // namespace

std::vector<double> epochs_of(const EpochRange& range, double first, double last)
{
    // The test is negated so a NaN bound fails. When from is inside the span, to is blamed;
    // otherwise from is blamed even if to is outside as well.
    if (!(range.from >= first && range.from <= last && range.to >= first && range.to <= last)) {
        const bool from_inside = range.from >= first && range.from <= last;
        throw FieldError(from_inside ? Field::To : Field::From,
                         "epochs must lie in [" + fixed(first, 0) + ", " + fixed(last, 0) + "] years AD, got " +
                             fixed(range.from, 2) + " to " + fixed(range.to, 2),
                         field_words(from_inside ? Field::To : Field::From) + " must lie between " + year_words(first) +
                             " and " + year_words(last) + ", the span that can be dated");
    }
    if (range.from > range.to) {
        throw FieldError(
            Field::From,
            "the first epoch (" + fixed(range.from, 2) + ") is after the last (" + fixed(range.to, 2) + ")",
            "The first epoch (" + year_words(range.from) + ") must not be after the last (" + year_words(range.to) +
                ")");
    }
    if (!(range.step > 0.0 && std::isfinite(range.step))) {
        throw FieldError(Field::Step, "the epoch step must be positive, got " + fixed(range.step, 4),
                         "The step must be a positive number of years");
    }
    // The 1e-6 absorbs rounding. From 0 to 0.3 with step 0.1 gives 2.9999999999999996, which
    // becomes 3 intervals and four epochs.
    const double intervals = std::floor((range.to - range.from) / range.step + 1e-6);
    // The count is compared as a double before the cast, so a vast count cannot overflow size_t.
    if (intervals + 1.0 > static_cast<double>(MAX_EPOCHS)) {
        throw FieldError(Field::Step, "too many epochs (" + fixed(intervals + 1.0, 0) + "); at most 200001",
                         "The step gives " + fixed(intervals + 1.0, 0) +
                             " epochs, more than 200001: choose a longer step or a shorter range");
    }
    const auto count = static_cast<std::size_t>(intervals) + 1;
    std::vector<double> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The result is clamped to `to`: 3 × 0.1 evaluates to 0.30000000000000004, which becomes
        // 0.3.
        out[i] = std::min(range.from + static_cast<double>(i) * range.step, range.to);
    }
    return out;
}

void check_whole_year_epochs(const EpochRange& range)
{
    for (const auto& [value, name] : {std::pair{range.from, "--from"}, std::pair{range.step, "--step"}}) {
        // Only from and step are tested, and whole values of both make every unclamped from + i
        // step whole.
        if (value != std::floor(value)) {
            const Field field = name == std::string("--from") ? Field::From : Field::Step;
            throw FieldError(
                field,
                std::string("reference curves take whole-year epochs; ") + name + " " + fixed(value, 4) +
                    " is not a whole number of years",
                "Reference curves take whole-year epochs: " + field_words(field) + " must be a whole number of years");
        }
    }
}

void check_ascending_epochs(std::span<const double> epochs)
{
    for (std::size_t i = 1; i < epochs.size(); ++i) {
        // The test is negated so equal neighbours and NaN fail. It throws a plain Error, which
        // carries no field or form wording.
        if (!(epochs[i] > epochs[i - 1])) {
            throw Error("the epochs of a dating must ascend strictly, got " + fixed(epochs[i], 2) + " after " +
                        fixed(epochs[i - 1], 2));
        }
    }
}

}  // namespace arven
