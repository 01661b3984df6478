// Fuzz target for the command line's numbers: any text, any of the tool's
// ranges.  Properties: a text is accepted exactly when it is a plain decimal
// number (optional sign, digits with an optional point, optional exponent),
// finite and within the range, read as strtod reads it; a refusal quotes at
// most about 40 characters of the text; an accepted declination wraps into
// (-180, 180] by whole turns.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "request/number_values.hpp"
#include "fuzz_support.hpp"

namespace {

// The plain decimal syntax, checked character by character.
bool plain_decimal(const std::string& t)
{
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++exponent_digits;
        if (exponent_digits == 0) return false;
    }
    return i == t.size();
}

bool within(double x, const arven::NumberRange& r)
{
    return (r.low_open ? x > r.low : x >= r.low) && (r.high_open ? x < r.high : x <= r.high);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const arven::NumberRange ranges[] = {
        arven::LATITUDE_RANGE, arven::LONGITUDE_RANGE, arven::DECLINATION_RANGE, arven::INCLINATION_RANGE,
        arven::ALPHA95_RANGE,  arven::ANY_FINITE,      arven::POSITIVE,          arven::NOT_NEGATIVE};
    fuzz::Bytes bytes(data, size);
    const auto which = bytes.take<std::uint8_t>() % (sizeof ranges / sizeof ranges[0]);
    const arven::NumberRange& range = ranges[which];
    const std::string text(bytes.rest());

    const std::string problem = arven::number_problem(text, range);
    const double value = std::strtod(text.c_str(), nullptr);
    const bool expected =
        text.find('\0') == std::string::npos && plain_decimal(text) && std::isfinite(value) && within(value, range);
    FUZZ_CHECK(problem.empty() == expected,
               "text " + fuzz::shown(text) + (expected ? " refused: " + problem : " accepted"));
    if (!problem.empty()) {
        FUZZ_CHECK(problem.front() == '\'' && problem.size() <= 40 * 4 + 80,
                   "message " + fuzz::shown(problem) + " does not quote a short excerpt");
        return 0;
    }
    if (which == 2) {
        const double wrapped = arven::wrapped_declination(value);
        FUZZ_CHECK(wrapped > -180.0 && wrapped <= 180.0, "declination " + text + " wrapped out of (-180, 180]");
        FUZZ_CHECK(std::fabs(std::remainder(wrapped - value, 360.0)) < 1e-9,
                   "declination " + text + " wrapped by other than whole turns");
    }
    return 0;
}
