/*
 * Reads a tabulated model's epochs, coefficients and sigmas files into a TabulatedModel in nT.
 * number_lines turns each file into one vector of numbers per non-blank line. read_tabulated_model
 * then checks the epochs, takes the degree from the count on the first coefficient line, and has
 * blocks check every line against that count, scaling as it goes. Line numbers in messages count
 * non-blank lines, so a blank line does not shift them.
 */
#include "global/tabulated_file.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "global/global_model.hpp"
#include "global/model_file.hpp"

namespace global {
namespace {

// Longest line the reader accepts: 120 coefficients take about 2000
// characters; the bound keeps a file without line ends from taking memory.
constexpr std::size_t LINE_LIMIT = 1 << 20;

[[noreturn]] void fail(const std::string& path, std::size_t line, const std::string& what)
{
    throw ModelError(path + ": line " + std::to_string(line) + ": " + what);
}

// The numbers of each non-blank line of the file at `path`.
std::vector<std::vector<double>> number_lines(const std::string& path)
{
    std::error_code status_error;
    // The error_code overload reports a missing path as not a directory instead of throwing; the
    // open below then gives the error.
    if (std::filesystem::is_directory(path, status_error))
        throw ModelError(path + ": is a directory, not a model file");
    // Binary mode keeps '\r', which the tokenizer treats as a separator, so files with CRLF line
    // ends read the same.
    std::ifstream file(path, std::ios::binary);
    if (!file) throw ModelError(path + ": cannot open the model file: " + std::strerror(errno));
    std::vector<std::vector<double>> lines;
    std::string text;
    std::size_t number = 0;
    while (std::getline(file, text)) {
        ++number;
        if (text.size() > LINE_LIMIT) fail(path, number, "longer than " + std::to_string(LINE_LIMIT) + " characters");
        std::vector<double> values;
        const char* at = text.data();
        const char* end = at + text.size();
        while (true) {
            while (at < end && (*at == ' ' || *at == '\t' || *at == '\r')) ++at;
            if (at == end) break;
            const char* token_end = at;
            while (token_end < end && *token_end != ' ' && *token_end != '\t' && *token_end != '\r') ++token_end;
            // from_chars takes no leading plus, so one is skipped: "+5" reads as 5, but "+-5"
            // keeps its plus and is refused.
            const char* first = (token_end - at > 1 && *at == '+' && at[1] != '-') ? at + 1 : at;
            double value = 0.0;
            const auto [stop, error] = std::from_chars(first, token_end, value, std::chars_format::general);
            // Rejects a partial parse such as "1.5x" and values that are not finite, such as "inf"
            // or "nan".
            if (error != std::errc() || stop != token_end || !std::isfinite(value)) {
                // The quoted token is cut to 40 bytes so the message stays short.
                const std::string token(at, std::min<std::size_t>(static_cast<std::size_t>(token_end - at), 40));
                fail(path, number, "'" + token + "' is not a finite number");
            }
            values.push_back(value);
            at = token_end;
        }
        // A line of only blanks adds nothing, so it counts as neither an epoch nor a coefficient
        // line.
        if (!values.empty()) lines.push_back(std::move(values));
    }
    // bad() separates a read failure from getline stopping at the end of the file.
    if (file.bad()) throw ModelError(path + ": reading the model file failed");
    return lines;
}

// The degree L with L(L+2) == count, or 0 when there is none in range.
int degree_of(std::size_t count)
{
    // Linear search over the allowed degrees: 3 gives 1, 8 gives 2, 5 gives 0.
    for (int degree = 1; degree <= MAX_DEGREE_LIMIT; ++degree) {
        if (static_cast<std::size_t>(degree * (degree + 2)) == count) return degree;
    }
    return 0;
}

// The coefficient blocks of the `lines` of `path`, one per epoch, each
// `terms` values, scaled by `scale`.
std::vector<double> blocks(const std::string& path, const std::vector<std::vector<double>>& lines, std::size_t epochs,
                           std::size_t terms, double scale, bool sigmas)
{
    // Each epoch needs exactly one non-blank line.
    if (lines.size() != epochs)
        throw ModelError(path + ": " + std::to_string(lines.size()) + " lines of coefficients for " +
                         std::to_string(epochs) + " epochs");
    std::vector<double> out;
    out.reserve(epochs * terms);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].size() != terms)
            fail(path, k + 1,
                 std::to_string(lines[k].size()) + " values, expected " + std::to_string(terms) + " (as on line 1)");
        for (const double value : lines[k]) {
            // Checked before scaling; -0.0 passes because it is not below zero.
            if (sigmas && value < 0.0) fail(path, k + 1, "a negative uncertainty");
            out.push_back(value * scale);
        }
    }
    return out;
}

}  // namespace

TabulatedModel read_tabulated_model(const TabulatedFiles& files, double nanotesla_per_unit)
{
    TabulatedModel model;
    for (const std::vector<double>& line : number_lines(files.epochs)) {
        // Line numbers here equal the count of accepted epochs plus one, which is the index of the
        // non-blank line.
        if (line.size() != 1)
            throw ModelError(files.epochs + ": line " + std::to_string(model.epochs.size() + 1) +
                             ": expected one epoch a line");
        // Written as not-greater so that an equal epoch is also refused.
        if (!model.epochs.empty() && !(line[0] > model.epochs.back()))
            throw ModelError(files.epochs + ": line " + std::to_string(model.epochs.size() + 1) +
                             ": the epochs must ascend strictly");
        model.epochs.push_back(line[0]);
    }
    if (model.epochs.size() < 2) throw ModelError(files.epochs + ": a tabulated model needs at least two epochs");
    const std::vector<std::vector<double>> coefficients = number_lines(files.coefficients);
    // An empty coefficients file gives degree 0 and so takes the same error.
    const int degree = coefficients.empty() ? 0 : degree_of(coefficients.front().size());
    if (degree == 0)
        throw ModelError(files.coefficients + ": line 1 must hold L(L+2) Gauss coefficients for a degree L from 1 to " +
                         std::to_string(MAX_DEGREE_LIMIT));
    model.max_degree = degree;
    const auto terms = static_cast<std::size_t>(degree * (degree + 2));
    model.gauss = blocks(files.coefficients, coefficients, model.epochs.size(), terms, nanotesla_per_unit, false);
    // Uncertainties take the same scale and must have the same shape as the coefficients.
    model.sigma =
        blocks(files.sigmas, number_lines(files.sigmas), model.epochs.size(), terms, nanotesla_per_unit, true);
    return model;
}

}  // namespace global
