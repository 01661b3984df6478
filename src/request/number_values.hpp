// The numbers given on the command line: each must be a plain decimal number
// (no blanks, no hexadecimal), finite, and within its physical range.
#pragma once

#include <cmath>
#include <limits>
#include <string>

namespace arven {

// The range of one option's values; an open end excludes its bound.
struct NumberRange {
    double low;
    double high;
    bool low_open = false;
    bool high_open = false;
};

// Ranges of the tool's options.
inline constexpr NumberRange LATITUDE_RANGE{-90.0, 90.0};
inline constexpr NumberRange LONGITUDE_RANGE{-180.0, 180.0};
inline constexpr NumberRange DECLINATION_RANGE{-360.0, 360.0};  // then wrapped into (-180, 180]
inline constexpr NumberRange REGION_RANGE{-360.0, 360.0};       // bounds of a map region, degrees
inline constexpr NumberRange INCLINATION_RANGE{-90.0, 90.0, true, true};
inline constexpr NumberRange ALPHA95_RANGE{0.0, 180.0, true, true};
inline constexpr double LARGEST = std::numeric_limits<double>::max();
inline constexpr NumberRange ANY_FINITE{-LARGEST, LARGEST};        // epochs: the model checks its own range
inline constexpr NumberRange POSITIVE{0.0, LARGEST, true, false};  // steps, spacings, intensities
inline constexpr NumberRange NOT_NEGATIVE{0.0, LARGEST};           // stated uncertainties

// Empty when `text` is a number within `range`; otherwise what is wrong, with
// the text quoted as given (cut to about 40 characters, control bytes escaped),
// for example "'' is not a number" or "'91' lies outside [-90, 90]".
std::string number_problem(const std::string& text, const NumberRange& range);

// The declination (or a difference of declinations) in degrees wrapped into
// (-180, 180]; NaN stays NaN.
inline double wrapped_declination(double degrees)
{
    // fmod leaves a value below a full turn as it is.
    double d = std::fabs(degrees) < 360.0 ? degrees : std::fmod(degrees, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d <= -180.0) d += 360.0;
    return d;
}

// A longitude in degrees east as [-180, 180] takes it: one in (180, 360) (a
// MagIC table's [0, 360) convention) less a full turn, any other as it is.
inline double east_longitude(double degrees)
{
    return degrees > 180.0 && degrees < 360.0 ? degrees - 360.0 : degrees;
}

}  // namespace arven
