// A problem of one field of a request, worded twice: for the command line
// (naming the option, "--inc: '95' lies outside (-90, 90)") and for a form
// (naming the field in words, "The inclination must lie strictly between -90
// and 90 degrees").  The rule is one; a face picks the wording it shows.
#pragma once

#include <optional>
#include <string>

#include "request/error.hpp"
#include "request/number_values.hpp"

namespace arven {

// The fields of a request as a person fills them in.
enum class Field {
    Lat,
    Lon,
    Site,  // the site as a whole (both coordinates)
    Dec,
    Inc,
    A95,
    F,
    FError,
    SigmaDec,
    SigmaInc,
    SigmaF,
    From,
    To,
    Step,
    CurveLat,
    CurveLon,
    CurveSite,  // the curves' site as a whole
    Curves,     // the curve files chosen, as against the measurements given
};

// The field's key on the dating page's form: "lat", "fError", "sigmaDec".
const char* field_key(Field field);

// The field in words for a sentence's start: "The inclination".
std::string field_words(Field field);

// One problem with both its wordings, one line each, without a final stop.
struct FieldProblem {
    Field field;
    std::string command_line;
    std::string form;
};

// A failed check of one field.  what() is the command-line wording, so that
// every caller that reports what() keeps the tool's message; form() is the
// wording for a form.
class FieldError : public Error {
public:
    FieldError(Field field, const std::string& command_line, std::string form)
        : Error(command_line), field_(field), form_(std::move(form))
    {
    }
    Field field() const { return field_; }
    const std::string& form() const { return form_; }
    FieldProblem problem() const { return {field_, what(), form_}; }

private:
    Field field_;
    std::string form_;
};

// Nothing when `text` is a number within `range`; otherwise the problem of
// field `field`: on the command line "--OPTION: " and number_problem's text
// (`option` without its dashes, as "f-error"), on a form the rule in words
// with the field's unit ("The step must be a positive number of years").
std::optional<FieldProblem> number_field_problem(Field field, const std::string& option, const std::string& text,
                                                 const NumberRange& range);

// The problem of a field a request needs and that was left empty:
// `command_line` as the tool words it ("date needs --dec"), and on a form
// "Give the declination".
FieldProblem missing_field(Field field, const std::string& command_line);

}  // namespace arven
