// The reference-curve reader: comments, rows, the end at the reference
// points, and the tool's own CSV.
#include "formats/reference_curve_file.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "request/error.hpp"
#include "formats/batch_table.hpp"
#include "model/model.hpp"

namespace arven {
namespace {

constexpr double SIGMA_PER_95 = model::SIGMA_PER_95;  // a 95 % error is 1.96 standard deviations

// Uses isspace on unsigned char values; an all-blank string gives an empty one.
std::string trimmed(const std::string& text)
{
    std::size_t a = 0;
    std::size_t b = text.size();
    while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
    return text.substr(a, b - a);
}

std::string lowered(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool is_comment(const std::string& line)
{
    return line.rfind("//", 0) == 0 || line.rfind("#", 0) == 0 || line.rfind("/*", 0) == 0 || line.rfind("!", 0) == 0;
}

bool ends_curve(const std::string& line)
{
    const std::string low = lowered(line);
    // A case-insensitive substring test anywhere in the line. It runs before the comment test, so
    // a comment such as "# reference points follow" also ends the curve.
    return low.find("reference") != std::string::npos && low.find("point") != std::string::npos;
}

std::vector<std::string> fields_of(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        // Splits at every comma, with no quoting, and trims each field. n commas give n + 1
        // fields, so "a,,b" has an empty middle field.
        fields.push_back(trimmed(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return fields;
}

// A plain decimal number filling the whole field, finite; false otherwise.
bool number_of(const std::string& field, double& value)
{
    if (field.empty()) return false;
    // Only digits, ".", signs and e/E may appear, which turns away "nan", "inf" and hexadecimal
    // before strtod sees them. The end-pointer check then rejects forms such as "1-2".
    for (const char c : field) {
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    }
    errno = 0;
    char* end = nullptr;
    value = std::strtod(field.c_str(), &end);
    return end == field.c_str() + field.size() && errno != ERANGE && std::isfinite(value);
}

// A spreadsheet's error value standing where a number belongs (#REF!,
// #N/A, #VALUE!, #DIV/0!, ...), or empty.
std::string spreadsheet_error(const std::vector<std::string>& fields)
{
    for (const std::string& f : fields) {
        // Returns the first field of three or more characters that starts with "#" and ends in "!"
        // or "?", such as "#REF!" or "#NAME?", or that is exactly "#N/A".
        if (f.size() >= 3 && f[0] == '#' && (f.back() == '!' || f.back() == '?' || f == "#N/A")) return f;
    }
    return {};
}

// Where a message points: "NAME:LINE: ".
std::string at(const std::string& name, std::size_t line)
{
    return name + ":" + std::to_string(line) + ": ";
}

// The columns of the tool's own CSV that give one component.
struct CsvColumns {
    // Indices into a row's fields. count is the header's field count, and every data row must
    // match it.
    std::size_t epoch = 0, value = 0, error = 0, count = 0;
    double error_per_sigma = 1.0;  // 1.96 for 95 % errors
};

CsvColumns csv_columns(const std::vector<std::string>& header, FieldComponent component, const std::string& where)
{
    const std::string name = component == FieldComponent::Dec ? "dec" : component == FieldComponent::Inc ? "inc" : "f";
    const auto find = [&](const std::string& column) {
        // A missing name gives header.size(), which the checks below treat as absent. Names must
        // match exactly, case included.
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), column) - header.begin());
    };
    CsvColumns c;
    c.count = header.size();
    c.epoch = find("epoch");
    c.value = find(name);
    if (c.value == header.size()) {
        throw Error(where + "the curve table has no column '" + name + "' for the " + component_name(component) +
                    " (a curve of the regional model gives no intensity)");
    }
    // A sigma_ column of one-sigma errors is preferred. Otherwise an e column of 95 % errors is
    // used and later divided by 1.96; for example, einc 3.92 gives sigma 2.
    c.error = find("sigma_" + name);
    if (c.error == header.size()) {
        c.error = find("e" + name);
        c.error_per_sigma = SIGMA_PER_95;
    }
    if (c.error == header.size()) {
        throw Error(where + "the curve table has no error column for the " + std::string(component_name(component)) +
                    " (sigma_" + name + " or e" + name +
                    "); a reference curve needs each value's error: export a global model's curve with --format "
                    "chronomodel and --model-sigma");
    }
    return c;
}

// The first of the names --curve BASE may stand for that exists, or empty.
std::string existing_curve_file(const std::string& base, char letter)
{
    // Tries the candidates in their order. A filesystem error on one name counts as not found.
    for (const std::string& name : reference_file_candidates(base, letter)) {
        std::error_code ignored;
        if (std::filesystem::is_regular_file(name, ignored)) return name;
    }
    return {};
}

}  // namespace

const char* component_name(FieldComponent component)
{
    switch (component) {
        case FieldComponent::Dec:
            return "declination";
        case FieldComponent::Inc:
            return "inclination";
        case FieldComponent::F:
            return "intensity";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

ReferenceSeries read_reference_curve(std::istream& in, const std::string& name, FieldComponent component)
{
    ReferenceSeries series;
    series.component = component;
    series.source = name;
    // Set only when the first non-comment line begins "epoch,"; from then on, the header decides
    // the columns.
    std::optional<CsvColumns> csv;
    std::size_t number = 0;
    std::size_t ended_at = 0;
    bool any_line = false;
    for (std::string raw; std::getline(in, raw);) {
        ++number;
        // Strips the carriage return of CRLF line ends, which the binary-mode stream keeps.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const std::string line = trimmed(raw);
        if (line.empty()) continue;
        if (ends_curve(line)) {
            ended_at = number;
            break;
        }
        if (is_comment(line)) continue;
        const std::string where = at(name, number);
        // Only the first data line can be a header. A later line beginning "epoch," is parsed as a
        // row and fails as not a row of numbers.
        if (!any_line && line.rfind("epoch,", 0) == 0) {
            csv = csv_columns(fields_of(line), component, where);
            any_line = true;
            continue;
        }
        any_line = true;
        // A semicolon anywhere, even in an otherwise valid row, rejects the line before it is
        // split.
        if (line.find(';') != std::string::npos) {
            throw Error(where + "'" + excerpt(line) +
                        "' has fields separated by ';' (a table with decimal commas, not a reference curve); a "
                        "reference curve has rows year,value,sigma separated by commas, the sigma a one-sigma "
                        "error");
        }
        std::vector<std::string> fields = fields_of(line);
        double epoch = 0.0;
        double value = 0.0;
        double sigma = 0.0;
        if (csv) {
            if (fields.size() != csv->count) {
                throw Error(where + "expected " + std::to_string(csv->count) + " fields as in the header, found " +
                            std::to_string(fields.size()));
            }
            if (!number_of(fields[csv->epoch], epoch) || !number_of(fields[csv->value], value) ||
                !number_of(fields[csv->error], sigma)) {
                throw Error(where + "'" + excerpt(line) + "' is not a row of numbers");
            }
            // Converts to one sigma; error_per_sigma is 1 for sigma_ columns.
            sigma /= csv->error_per_sigma;
        } else {
            while (fields.size() > 3 && fields.back().empty()) fields.pop_back();
            if (fields.size() != 3 || !number_of(fields[0], epoch) || !number_of(fields[1], value) ||
                !number_of(fields[2], sigma)) {
                const std::string spreadsheet = spreadsheet_error(fields);
                if (!spreadsheet.empty()) {
                    // Such values come in runs (a formula copied down): say
                    // how far this one goes.
                    std::size_t last = number;
                    std::size_t count = 1;
                    std::size_t next = number;
                    for (std::string more; std::getline(in, more);) {
                        ++next;
                        if (more.find(spreadsheet) == std::string::npos) break;
                        last = next;
                        ++count;
                    }
                    throw Error(where + "'" + excerpt(line) + "' holds the spreadsheet error value " + spreadsheet +
                                " where a number belongs (" + std::to_string(count) + " such rows, lines " +
                                std::to_string(number) + " to " + std::to_string(last) +
                                "); the curve has no values there: correct the file or date without it");
                }
                throw Error(where + "'" + excerpt(line) +
                            "' is not a row year,value,sigma of three numbers separated by commas");
            }
        }
        // Years must strictly increase, so a repeated year is rejected as well as a decreasing
        // one.
        if (!series.epochs.empty() && !(epoch > series.epochs.back())) {
            throw Error(where + "the year " + fields[csv ? csv->epoch : 0] +
                        " does not follow the one before; the years of a reference curve must increase");
        }
        // Zero and negative sigmas are rejected. Messages quote the field text as written, not the
        // number after the 95 % conversion.
        if (!(sigma > 0.0)) {
            throw Error(where + "the sigma " + fields[csv ? csv->error : 2] +
                        " is not above zero; a reference curve gives each value's one-sigma error");
        }
        // Only inclination and intensity values are range-checked; declination is not.
        if (component == FieldComponent::Inc && std::fabs(value) > 90.0) {
            throw Error(where + "the inclination " + fields[csv ? csv->value : 1] + " lies outside [-90, 90]");
        }
        if (component == FieldComponent::F && !(value > 0.0)) {
            throw Error(where + "the intensity " + fields[csv ? csv->value : 1] +
                        " is not above zero (microtesla expected)");
        }
        series.epochs.push_back(epoch);
        series.values.push_back(value);
        series.sigmas.push_back(sigma);
    }
    // Only bad() counts as a read failure; reaching end of file ends the loop normally.
    if (in.bad()) throw Error(name + ": cannot be read");
    // ended_at tells whether a reference-points line stopped reading before any row.
    if (series.epochs.empty()) {
        throw Error(name + ": no row year,value,sigma" +
                    (ended_at > 0 ? " before line " + std::to_string(ended_at) +
                                        ", which ends the curve (it names reference points)"
                                  : std::string(" (only comments or blank lines)")));
    }
    return series;
}

ReferenceSeries read_reference_curve_file(const std::string& path, FieldComponent component)
{
    // Binary mode keeps the bytes of each line as stored; read_reference_curve strips the carriage
    // return of CRLF ends.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error(path + ": cannot be opened");
    return read_reference_curve(in, path, component);
}

ReferenceCurves read_curve_files(const CurveFiles& files)
{
    check_curve_files(files);
    CurveFiles named = files;
    // With a base given, the three paths are replaced by those found for the base, even paths
    // given separately, and any component without a file becomes empty.
    if (!files.base.empty()) {
        named.inc = existing_curve_file(files.base, 'I');
        named.dec = existing_curve_file(files.base, 'D');
        named.f = existing_curve_file(files.base, 'F');
        if (named.inc.empty() && named.dec.empty() && named.f.empty()) {
            throw Error("--curve " + files.base + " names no curve file: none of " + files.base + "_I.ref, " +
                        files.base + "_D.ref, " + files.base + "_F.ref exists");
        }
    }
    ReferenceCurves curves;
    // A component is read only when it has a path; the others are left as `curves` was
    // constructed.
    if (!named.dec.empty()) curves.dec = read_reference_curve_file(named.dec, FieldComponent::Dec);
    if (!named.inc.empty()) curves.inc = read_reference_curve_file(named.inc, FieldComponent::Inc);
    if (!named.f.empty()) curves.f = read_reference_curve_file(named.f, FieldComponent::F);
    return curves;
}

}  // namespace arven
