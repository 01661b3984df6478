/*
 * Turns a dating request's optional fields into the measurements to date, collecting every problem
 * rather than stopping at the first. The local check wrapper turns each thrown FieldError into a
 * DateProblem, so range wordings stay those of check_measurement, check_global_measurement and
 * check_intensity. dating_epochs_of adds a two-epoch minimum on top of epochs_of.
 */
#include "request/date_request.hpp"

#include "request/error.hpp"
#include "request/field_problem.hpp"

namespace arven {
namespace {

// Appends the message of the check's failure, if any, as the field's problem.
template <class Check>
void check(DateField field, std::vector<DateProblem>& problems, Check check)
{
    // Only FieldError is caught, and any other exception leaves this function. The entry takes the
    // caller's field rather than e.field(), so the fixed companion values in each lambda must be
    // ones that always pass.
    try {
        check();
    } catch (const FieldError& e) {
        problems.push_back({field, e.what(), e.form()});
    }
}

}  // namespace

DateMeasurements date_measurements(const DateInput& input, std::vector<DateProblem>& problems)
{
    DateMeasurements out;
    if (input.dec || input.inc || input.a95) {
        const char* const missing = "a direction needs all of --dec, --inc and --a95";
        const char* const missing_form = "A direction needs all of the declination, the inclination and the alpha95";
        if (!input.dec) problems.push_back({DateField::Dec, missing, missing_form});
        if (!input.inc) problems.push_back({DateField::Inc, missing, missing_form});
        if (!input.a95) problems.push_back({DateField::A95, missing, missing_form});
        // Each component is checked on its own (the others standing in with
        // values that pass), so that its message is its field's.
        if (input.dec) check(DateField::Dec, problems, [&] { check_measurement({*input.dec, 0.0, 1.0}); });
        if (input.inc) check(DateField::Inc, problems, [&] { check_measurement({0.0, *input.inc, 1.0}); });
        // The inclination of 0 and the alpha95 check pass check_measurement, then the global floor
        // applies, so a95 = 0.005 passes the (0, 180) bound and fails here.
        if (input.a95) check(DateField::A95, problems, [&] { check_global_measurement({0.0, 0.0, *input.a95}); });
        // This is set whenever all three values are present, even if one failed its range check
        // above. Callers must look at problems before using the result.
        if (input.dec && input.inc && input.a95) out.direction = Measurement{*input.dec, *input.inc, *input.a95};
    }
    if (input.f || input.f_error) {
        const char* const missing = "an intensity needs both --f and --f-error";
        const char* const missing_form = "An intensity needs both the intensity and its error";
        if (!input.f) problems.push_back({DateField::F, missing, missing_form});
        if (!input.f_error) problems.push_back({DateField::FError, missing, missing_form});
        if (input.f) check(DateField::F, problems, [&] { check_intensity({*input.f, 1.0}); });
        if (input.f_error) check(DateField::FError, problems, [&] { check_intensity({1.0, *input.f_error}); });
        if (input.f && input.f_error) out.intensity = IntensityMeasurement{*input.f, *input.f_error};
    }
    // A request with no measurement at all is filed under the declination field.
    if (!(input.dec || input.inc || input.a95 || input.f || input.f_error)) {
        problems.push_back(
            {DateField::Dec, "date needs a direction (--dec, --inc, --a95), an intensity (--f, --f-error) or both",
             "Give a direction (declination, inclination and alpha95), an intensity (intensity and its error) or "
             "both"});
    }
    return out;
}

std::vector<double> dating_epochs_of(const EpochRange& range, double first, double last)
{
    std::vector<double> epochs = epochs_of(range, first, last);
    // For example, from 1000 to 1003 with step 5 gives floor(0.6 + 1e-6) = 0 intervals, which is
    // one epoch, so this throws on the last epoch's field.
    if (epochs.size() < 2) {
        throw FieldError(Field::To, "dating needs a range of at least two epochs",
                         "The last epoch must be at least one step after the first: a dating needs two epochs or more");
    }
    return epochs;
}

}  // namespace arven
