// The measurements of a dating request against a global model as a person
// gives them: a direction (declination, inclination, alpha95), an intensity
// (F and its error), or both; each field that is missing or out of range is named with its
// message, so that a form can show it beside the field and a command line can
// report the first.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "request/epoch_range.hpp"
#include "request/measurement.hpp"

namespace arven {

// What a dating request holds, as given: absent fields empty.
struct DateInput {
    std::optional<double> dec{}, inc{}, a95{};  // degrees
    std::optional<double> f{}, f_error{};       // microtesla
};

// The fields of a dating request.
enum class DateField { Dec, Inc, A95, F, FError };

// A field's problem and its message, for the command line and for a form.
struct DateProblem {
    DateField field;
    std::string message;
    std::string form;
};

// The direction and the intensity a request dates.
struct DateMeasurements {
    std::optional<Measurement> direction;
    std::optional<IntensityMeasurement> intensity;
};

// The measurements of `input` (the declination as given, not wrapped), with
// every problem found appended to `problems` in the order the tool reports
// them: a direction missing a field, a value out of range (declination,
// inclination, alpha95 with the global models' floor), an intensity missing a field or out of range, and
// a request with neither a direction nor an intensity (on the declination).
DateMeasurements date_measurements(const DateInput& input, std::vector<DateProblem>& problems);

// The epochs of `range` to date over (first <= from <= to <= last, years
// AD): epochs_of with at least two epochs.  Throws arven::Error otherwise.
std::vector<double> dating_epochs_of(const EpochRange& range, double first = model::FIRST_EPOCH,
                                     double last = model::LAST_EPOCH);

}  // namespace arven
