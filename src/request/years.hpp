// Years as a person writes them in a form: "500 BC", "1200 AD", or a signed
// astronomical year (0 = 1 BC, -499 = 500 BC) as the command line takes them.
#pragma once

#include <optional>
#include <string>

#include "request/field_problem.hpp"

namespace arven {

// The astronomical year of `text`: a plain decimal number, optionally
// followed (after blanks or none) by "BC", "BCE", "AD" or "CE" in any case.
// A year with BC or BCE is positive and counts back from 1 BC (500 BC is
// -499); one with AD or CE is positive; a bare number is astronomical.
// Nothing for any other text, a zero or negative year with an era, or a year
// beyond double precision.
std::optional<double> astronomical_year(const std::string& text);

// True for an astronomical year before 1 AD (written "1 - year BC" for people).
bool before_christ(double year);

// A year for people: "1230 AD", "500 BC" (astronomical -499), as few digits
// as the year needs ("%g").
std::string year_words(double year);

// Nothing when `text` gives a year (astronomical_year); else the problem of
// field `field` (From or To): on the command line as number_field_problem
// words it for option `option`, on a form "The first epoch must be a year
// such as 500 BC, 1200 AD or -499 (astronomical, 0 = 1 BC), not 'x'".
std::optional<FieldProblem> year_field_problem(Field field, const std::string& option, const std::string& text);

}  // namespace arven
