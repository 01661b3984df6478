/*
 * Reads and writes years. astronomical_year strips an era word, parses the rest as a decimal and
 * turns BC into astronomical years; year_words turns that back for display. year_field_problem
 * uses astronomical_year as its test and words the refusal for both the command line and a form.
 */
#include "request/years.hpp"

#include <cmath>
#include <cstdio>

#include "decimal/fixed_text.hpp"
#include "model/model.hpp"
#include "request/names.hpp"

namespace arven {
namespace {

constexpr std::size_t SHOWN_CHARS = 40;

bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::optional<double> astronomical_year(const std::string& text)
{
    const std::string lower = lower_case(text);
    std::string number = lower;
    int era = 0;  // -1 BC, +1 AD, 0 none
    // "bce" is tried before "ce"; otherwise "500 bce" would match "ce" and leave "500 b".
    for (const auto& [word, sign] :
         {std::pair{"bce", -1}, std::pair{"bc", -1}, std::pair{"ad", 1}, std::pair{"ce", 1}}) {
        if (ends_with(lower, word)) {
            number = lower.substr(0, lower.size() - std::string(word).size());
            era = sign;
            break;
        }
    }
    while (!number.empty() && (number.back() == ' ' || number.back() == '\t')) number.pop_back();
    double value = 0.0;
    if (read_decimal(number, value) != DecimalText::Number) return std::nullopt;
    if (era == 0) return value;
    // With an era the year must be positive and unsigned: "0 AD", "-5 BC" and "+5 BC" are all
    // refused.
    if (!(value > 0.0) || number.front() == '+' || number.front() == '-') return std::nullopt;
    // 500 BC gives 1 - 500 = -499, and 1 BC gives 0.
    return era < 0 ? 1.0 - value : value;
}

bool before_christ(double year)
{
    return year < 1.0;
}

std::string year_words(double year)
{
    char text[40];
    if (before_christ(year)) {
        // This reverses the BC conversion: -499 prints as "500 BC" and 0 as "1 BC".
        std::snprintf(text, sizeof text, "%g BC", 1.0 - year);
    } else {
        std::snprintf(text, sizeof text, "%g AD", year);
    }
    return text;
}

std::optional<FieldProblem> year_field_problem(Field field, const std::string& option, const std::string& text)
{
    if (astronomical_year(text)) return std::nullopt;
    const std::string shown = model::shown_text(text.substr(0, SHOWN_CHARS));
    // A bare number is a year, so a text refused here is no plain number either.
    return FieldProblem{field, "--" + option + ": " + number_problem(text, ANY_FINITE),
                        field_words(field) +
                            " must be a year such as 500 BC, 1200 AD or -499 (astronomical, 0 = 1 BC), not '" + shown +
                            (text.size() > SHOWN_CHARS ? "...'" : "'")};
}

}  // namespace arven
