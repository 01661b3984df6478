/*
 * Range checks for what a person measured. Each throws a FieldError whose field names the value
 * that failed, so a caller can attach both wordings to that field. check_global_measurement runs
 * check_measurement and then adds the alpha95 floor. check_level throws a plain Error with no
 * field.
 */
#include "request/measurement.hpp"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "decimal/fixed_text.hpp"
#include "request/error.hpp"
#include "request/field_problem.hpp"

namespace arven {

void check_measurement(const Measurement& m)
{
    // The checks run declination, then inclination, then alpha95, and only the first failure is
    // thrown.
    if (!std::isfinite(m.dec)) {
        throw FieldError(Field::Dec, "declination must be a finite number of degrees",
                         "The declination must be a finite number of degrees");
    }
    // The negated test also rejects NaN, and -90 and 90 themselves are excluded.
    if (!(m.inc > -90.0 && m.inc < 90.0)) {
        throw FieldError(Field::Inc, "inclination must lie strictly between -90 and 90 degrees, got " + fixed(m.inc, 4),
                         "The inclination must lie strictly between -90 and 90 degrees");
    }
    if (!(m.a95 > 0.0 && m.a95 < 180.0)) {
        throw FieldError(Field::A95, "a95 must lie strictly between 0 and 180 degrees, got " + fixed(m.a95, 4),
                         "The alpha95 must lie strictly between 0 and 180 degrees");
    }
}

namespace {

// A value as given, in few characters however large or small (1e-300 is not
// shown as 0.0000).
std::string given(double x)
{
    char text[32];
    // %.6g keeps six significant digits, so 1e-300 prints as 1e-300 and 1000 as 1000.
    std::snprintf(text, sizeof text, "%.6g", x);
    return text;
}

}  // namespace

void check_intensity(const IntensityMeasurement& m)
{
    // The intensity is tested before its error, so when both fail only F is reported. No upper
    // bound applies to the error.
    if (!(std::isfinite(m.f) && m.f > 0.0 && m.f <= INTENSITY_CEILING))
        throw FieldError(Field::F,
                         "the intensity --f must be a positive number of microtesla, at most " +
                             given(INTENSITY_CEILING) + ", got " + given(m.f),
                         "The intensity must be a positive number of microtesla, at most " + given(INTENSITY_CEILING));
    if (!(std::isfinite(m.f_error) && m.f_error >= INTENSITY_ERROR_FLOOR)) {
        throw FieldError(
            Field::FError,
            "the intensity error --f-error must be at least " + given(INTENSITY_ERROR_FLOOR) +
                " microtesla (one sigma), got " + given(m.f_error),
            "The error of the intensity must be at least " + given(INTENSITY_ERROR_FLOOR) + " microtesla (one sigma)");
    }
}

void check_global_measurement(const Measurement& m)
{
    check_measurement(m);
    // By this point alpha95 already lies in (0, 180), so 0.005 passes that check and fails here.
    if (!(m.a95 >= GLOBAL_A95_FLOOR)) {
        throw FieldError(Field::A95,
                         "--a95 must be at least " + given(GLOBAL_A95_FLOOR) +
                             " degrees with a global model (which publishes no uncertainty of its own), got " +
                             given(m.a95),
                         "With a global model the alpha95 must be at least " + given(GLOBAL_A95_FLOOR) +
                             " degrees (the model publishes no uncertainty of its own)");
    }
}

void check_model_sigma(const ModelSigma& sigma)
{
    // The sigmas are tested as declination, inclination, intensity. The first failure names its
    // own field, while the command-line message shows all three values. Zero passes.
    for (const auto& [s, field] : {std::pair{sigma.dec, Field::SigmaDec}, std::pair{sigma.inc, Field::SigmaInc},
                                   std::pair{sigma.f, Field::SigmaF}}) {
        if (!(std::isfinite(s) && s >= 0.0)) {
            throw FieldError(
                field,
                "--model-sigma takes three sigmas DEC,INC,F (degrees, degrees, microtesla), none negative, got " +
                    fixed(sigma.dec, 4) + "," + fixed(sigma.inc, 4) + "," + fixed(sigma.f, 4),
                field_words(field) + " must be zero or a positive number of " +
                    (field == Field::SigmaF ? "microtesla" : "degrees"));
        }
    }
}

void check_level(double level)
{
    // The test is negated so NaN fails, and 0 and 1 themselves are rejected.
    if (!(level > 0.0 && level < 1.0)) {
        throw Error("the level (probability of the intervals) must lie strictly between 0 and 1, got " +
                    fixed(level, 4));
    }
}

}  // namespace arven
