/*
 * Produces the command-line text for a number that is unreadable or outside its range.
 * read_decimal classifies the text, and a finite value is tested against bounds that are each open
 * or closed. An empty string means the value passes.
 */
#include "request/number_values.hpp"

#include <cmath>
#include <cstdio>

#include "decimal/fixed_text.hpp"
#include "model/model.hpp"

namespace arven {
namespace {

constexpr std::size_t SHOWN_CHARS = 40;

// The text as given, quoted, cut and with control bytes escaped.
std::string quoted(const std::string& text)
{
    // At most 40 characters are shown, followed by "..." when the text was cut.
    const std::string shown = model::shown_text(text.substr(0, SHOWN_CHARS));
    return "'" + shown + (text.size() > SHOWN_CHARS ? "..." : "") + "'";
}

// A bound as a person writes it: 90, -360, 0.
std::string bound(double x)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", x);
    return text;
}

}  // namespace

std::string number_problem(const std::string& text, const NumberRange& range)
{
    double value = 0.0;
    switch (read_decimal(text, value)) {
        case DecimalText::NotANumber:
            return quoted(text) + " is not a number";
        case DecimalText::NotFinite:
            return quoted(text) + " is not a finite number";
        case DecimalText::Number:
            break;
    }
    // Open bounds compare strictly, so with an open low bound of 0 the value 0 fails and 0.001
    // passes.
    const bool above_low = range.low_open ? value > range.low : value >= range.low;
    const bool below_high = range.high_open ? value < range.high : value <= range.high;
    if (!above_low || !below_high) {
        if (range.high == LARGEST) {
            // With LARGEST as the high bound, only the lower bound is worded.
            return quoted(text) + " must be " + (range.low_open ? "greater than " : "at least ") + bound(range.low);
        }
        // The brackets follow interval notation, as in (-90, 90) for open ends and [0, 360] for
        // closed ones.
        return quoted(text) + " lies outside " + (range.low_open ? "(" : "[") + bound(range.low) + ", " +
               bound(range.high) + (range.high_open ? ")" : "]");
    }
    return "";
}

}  // namespace arven
