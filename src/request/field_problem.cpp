/*
 * Words a field's problem for both the command line and a form. names_of is the one table of each
 * field's form key, noun and unit, and field_key, field_words and missing_field read from it.
 * number_field_problem pairs number_problem's command-line text with a form sentence built from
 * the same range and the field's unit.
 */
#include "request/field_problem.hpp"

#include <cstdio>

#include "decimal/fixed_text.hpp"
#include "model/model.hpp"

namespace arven {
namespace {

// This is the longest prefix of a non-number shown back on a form; longer text gets an ellipsis.
constexpr std::size_t SHOWN_CHARS = 40;

struct FieldNames {
    const char* key;
    const char* noun;  // after "the"
    // The unit is empty for the curve files, which take no number.
    const char* unit;  // plural, as in "a number of degrees"
};

FieldNames names_of(Field field)
{
    switch (field) {
        case Field::Lat:
            return {"lat", "latitude", "degrees"};
        case Field::Lon:
            return {"lon", "longitude", "degrees"};
        case Field::Site:
            return {"site", "site", "degrees"};
        case Field::Dec:
            return {"dec", "declination", "degrees"};
        case Field::Inc:
            return {"inc", "inclination", "degrees"};
        case Field::A95:
            return {"a95", "alpha95", "degrees"};
        case Field::F:
            return {"f", "intensity", "microtesla"};
        case Field::FError:
            return {"fError", "error of the intensity", "microtesla"};
        case Field::SigmaDec:
            return {"sigmaDec", "model uncertainty of the declination", "degrees"};
        case Field::SigmaInc:
            return {"sigmaInc", "model uncertainty of the inclination", "degrees"};
        case Field::SigmaF:
            return {"sigmaF", "model uncertainty of the intensity", "microtesla"};
        case Field::From:
            return {"from", "first epoch", "years"};
        case Field::To:
            return {"to", "last epoch", "years"};
        case Field::Step:
            return {"step", "step", "years"};
        case Field::CurveLat:
            return {"curveLat", "latitude of the curves' site", "degrees"};
        case Field::CurveLon:
            return {"curveLon", "longitude of the curves' site", "degrees"};
        case Field::CurveSite:
            return {"curveSite", "curves' site", "degrees"};
        case Field::Curves:
            return {"curveUse", "curve files", ""};
    }
    // This is reached only if field holds a value outside the listed enumerators, and the whole
    // site's names are returned then.
    return {"site", "site", "degrees"};
}

// A bound as a person writes it: 90, -360, 0.
std::string bound(double x)
{
    char text[32];
    // %g drops trailing zeros, so 90.0 prints as 90 and -360.0 as -360.
    std::snprintf(text, sizeof text, "%g", x);
    return text;
}

}  // namespace

const char* field_key(Field field)
{
    return names_of(field).key;
}

std::string field_words(Field field)
{
    return std::string("The ") + names_of(field).noun;
}

std::optional<FieldProblem> number_field_problem(Field field, const std::string& option, const std::string& text,
                                                 const NumberRange& range)
{
    const std::string problem = number_problem(text, range);
    // An empty text from number_problem means the value is within its range.
    if (problem.empty()) return std::nullopt;
    const FieldNames names = names_of(field);
    const std::string unit = names.unit;
    std::string form = field_words(field);
    double value = 0.0;
    // The text is read again to choose the form sentence, and any result other than Number,
    // including a non-finite one, takes this branch.
    if (read_decimal(text, value) != DecimalText::Number) {
        const std::string shown = model::shown_text(text.substr(0, SHOWN_CHARS));
        form += " must be a number of " + unit + ", not '" + shown + (text.size() > SHOWN_CHARS ? "...'" : "'");
    } else if (range.high == LARGEST) {
        if (range.low == 0.0) {
            form += range.low_open ? " must be a positive number of " + unit
                                   : " must be zero or a positive number of " + unit;
        } else {
            form += std::string(" must be ") + (range.low_open ? "greater than " : "at least ") + bound(range.low) +
                    " " + unit;
        }
    } else {
        // Either end being open makes the sentence say "strictly". The range -90 to 90, open at
        // both ends, gives "The inclination must lie strictly between -90 and 90 degrees".
        form += std::string(" must lie ") + (range.low_open || range.high_open ? "strictly " : "") + "between " +
                bound(range.low) + " and " + bound(range.high) + " " + unit;
    }
    // The option comes without its dashes, so "f-error" becomes "--f-error: " before
    // number_problem's text.
    return FieldProblem{field, "--" + option + ": " + problem, form};
}

FieldProblem missing_field(Field field, const std::string& command_line)
{
    return {field, command_line, std::string("Give the ") + names_of(field).noun};
}

}  // namespace arven
