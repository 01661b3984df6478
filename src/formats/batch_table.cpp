// Batch tables: reading the sample table record by record, and the summary
// rows of the dated samples.
#include "formats/batch_table.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <numeric>
#include <string_view>

#include "decimal/fixed_text.hpp"
#include "formats/dating_text.hpp"
#include "formats/text_encoding.hpp"
#include "request/number_values.hpp"

#include "request/names.hpp"

namespace arven {
namespace {

constexpr std::size_t FIELDS = 6;  // id, lat, lon, dec, inc, a95
constexpr std::size_t EXCERPT_LENGTH = 40;

// The accepted names of each of the six columns, lower case.
const std::vector<std::string> ALIASES[FIELDS] = {
    {"id", "site", "sample", "name"}, {"lat", "latitude"},     {"lon", "long", "longitude"},
    {"dec", "dir_dec", "d"},          {"inc", "dir_inc", "i"}, {"a95", "alpha95", "dir_alpha95"},
};

const char* const EXPECTED_HEADER =
    "expected a header row such as id,lat,lon,dec,inc,a95 (columns in any order; also accepted: "
    "site/sample/name, latitude, long/longitude, dir_dec/D, dir_inc/I, alpha95/dir_alpha95)";

bool blank(char c)
{
    return c == ' ' || c == '\t';
}

// A header name without a unit after it in parentheses or brackets, as in
// "Lat (°N)" or "Dec [deg]".
std::string without_unit(const std::string& name)
{
    if (name.empty() || (name.back() != ')' && name.back() != ']')) return name;
    const std::size_t open = name.find_last_of(name.back() == ')' ? '(' : '[');
    if (open == std::string::npos || open == 0) return name;
    std::size_t end = open;
    while (end > 0 && blank(name[end - 1])) --end;
    return end > 0 ? name.substr(0, end) : name;
}

// The column (0 to 5) a header name stands for, or FIELDS when none.
std::size_t column_of(const std::string& name)
{
    const std::string key = lower_case(without_unit(name));
    for (std::size_t f = 0; f < FIELDS; ++f) {
        if (std::find(ALIASES[f].begin(), ALIASES[f].end(), key) != ALIASES[f].end()) return f;
    }
    return FIELDS;
}

// The whole of `text` as a finite number; false if any part of it is not.
// A magnitude below the smallest double reads as zero (or the nearest
// subnormal), as the command line reads it.
bool parse_number(const std::string& text, double& value)
{
    return read_decimal(text, value) == DecimalText::Number;
}

// True for a number written with a decimal comma, as "48,85" or "-3,7".
bool decimal_comma(const std::string& text)
{
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos) return false;
    std::string point = text;
    point[comma] = '.';
    double ignored;
    return parse_number(point, ignored);
}

}  // namespace

std::string split_fields(const std::string& line, char separator, std::vector<std::string>& fields)
{
    // The strings of `fields` are reused (and keep their room) from one line
    // to the next; `count` of them hold this line's fields.
    std::size_t count = 0;
    const auto next_field = [&]() -> std::string& {
        if (count == fields.size()) fields.emplace_back();
        std::string& field = fields[count++];
        field.clear();
        return field;
    };
    std::size_t at = 0;
    const std::size_t n = line.size();
    const auto is_blank = [&](char c) { return c != separator && blank(c); };
    while (true) {
        while (at < n && is_blank(line[at])) ++at;
        std::string& field = next_field();
        if (at < n && line[at] == '"') {
            ++at;
            bool closed = false;
            while (at < n) {
                const std::size_t quote = std::min(line.find('"', at), n);
                field.append(line, at, quote - at);
                at = quote;
                if (at == n) break;
                if (at + 1 < n && line[at + 1] == '"') {
                    field += '"';
                    at += 2;
                    continue;
                }
                ++at;
                closed = true;
                break;
            }
            if (!closed) {
                fields.resize(count - 1);
                return "a quoted field is not closed on its line";
            }
            while (at < n && is_blank(line[at])) ++at;
            if (at < n && line[at] != separator) {
                std::string problem = "text after the closing quote of \"" + excerpt(field) + "\"";
                fields.resize(count - 1);
                return problem;
            }
        } else {
            const std::size_t end = std::min(line.find(separator, at), n);
            std::size_t last = end;
            while (last > at && is_blank(line[last - 1])) --last;
            field.assign(line, at, last - at);
            at = end;
            // Only a field that begins with a quote is quoted; a quote inside
            // another is a mistake (an unbalanced quote would make the rest of
            // the file one field), never taken as text.
            if (field.find('"') != std::string::npos) {
                std::string problem = "a quote inside the unquoted field '" + excerpt(field) + "'";
                fields.resize(count - 1);
                return problem;
            }
        }
        if (at >= n) break;
        ++at;  // the separator
        if (at == n) {
            next_field();
            break;
        }
    }
    fields.resize(count);
    return {};
}

std::string csv_field(const std::string& text)
{
    std::string out;
    append_csv_field(out, text);
    return out;
}

namespace {

// The most characters write_csv_field writes for `text`: every character a
// doubled quote, and the two outer quotes.
std::size_t csv_room(const std::string& text)
{
    return 2 * text.size() + 2;
}

// Writes csv_field(text) at `out`, which has room for csv_room(text)
// characters, and returns the end of what it wrote.
char* write_csv_field(char* out, const std::string& text)
{
    // Line ends become blanks, so they count as blanks at the ends.
    const auto blank_or_line_end = [](char c) { return blank(c) || c == '\n' || c == '\r'; };
    // One table look-up per character (every row passes its carried fields
    // here): what the text holds decides how it is written.
    enum : std::uint8_t { SEPARATOR = 1, QUOTE = 2, LINE_END = 4 };
    static constexpr std::array<std::uint8_t, 256> kind = [] {
        std::array<std::uint8_t, 256> k{};
        for (const unsigned char c : {',', ';', '\t'}) k[c] = SEPARATOR;
        k['"'] = QUOTE;
        for (const unsigned char c : {'\n', '\r'}) k[c] = LINE_END;
        return k;
    }();
    unsigned found = 0;
    for (const char c : text) found |= kind[static_cast<unsigned char>(c)];
    const bool quote = (found & (SEPARATOR | QUOTE)) != 0 ||
                       (!text.empty() && (blank_or_line_end(text.front()) || blank_or_line_end(text.back())));
    if (quote) *out++ = '"';
    if ((found & (QUOTE | LINE_END)) == 0) {
        // Nothing inside to double or to blank out.
        std::memcpy(out, text.data(), text.size());
        out += text.size();
    } else {
        for (const char c : text) {
            if (c == '"') *out++ = '"';
            *out++ = c == '\n' || c == '\r' ? ' ' : c;
        }
    }
    if (quote) *out++ = '"';
    return out;
}

}  // namespace

void append_csv_field(std::string& out, const std::string& text)
{
    const std::size_t used = out.size();
    out.resize(used + csv_room(text));
    out.resize(static_cast<std::size_t>(write_csv_field(out.data() + used, text) - out.data()));
}

std::string excerpt(const std::string& text)
{
    std::string cut = text;
    if (cut.size() > EXCERPT_LENGTH) {
        std::size_t keep = EXCERPT_LENGTH - 3;
        // Never cut inside a UTF-8 sequence: back off over continuation bytes.
        while (keep > 0 && (static_cast<unsigned char>(cut[keep]) & 0xC0) == 0x80) --keep;
        cut = cut.substr(0, keep) + "...";
    }
    for (char& c : cut) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return cut;
}

namespace {

// The names of a measured intensity's columns (lower case) with the
// microtesla per unit of each.
struct IntensityName {
    const char* name;
    double scale;
};
const IntensityName INTENSITY_NAMES[2][4] = {
    {{"f", 1.0}, {"intensity", 1.0}, {"f_microtesla", 1.0}, {"int_abs", 1e6}},
    {{"f_error", 1.0}, {"f_sigma", 1.0}, {"sigma_f", 1.0}, {"int_abs_sigma", 1e6}},
};

}  // namespace

BatchReader::BatchReader(std::istream& in, std::string name, bool intensity) : in_(in), name_(std::move(name))
{
    // A byte-order mark before the first line.
    if (in_.peek() == 0xEF) {
        char bom[3] = {};
        in_.read(bom, 3);
        if (in_.gcount() != 3 || bom[1] != '\xBB' || bom[2] != '\xBF') {
            throw Error(name_ +
                        ":1: the file does not begin with text (a stray byte where a byte-order mark "
                        "would be)");
        }
    }
    const auto where = [&] { return name_ + ":" + std::to_string(line_number_) + ": "; };
    bool magic = false;
    std::vector<std::string> fields;
    while (true) {
        const LineState state = read_line();
        if (state == LineState::End) throw Error(name_ + ": no header row; " + EXPECTED_HEADER);
        if (state == LineState::TooLong) throw Error(where() + "the line is longer than 64 KiB (65536 bytes)");
        const std::size_t first = line_.find_first_not_of(" \t");
        if (first == std::string::npos || line_[first] == '#') continue;
        const std::string encoding = to_utf8(line_);
        if (!encoding.empty()) throw Error(where() + encoding);
        split_fields(line_, '\t', fields);
        if (!magic && fields.size() >= 2 && fields[0] == "tab") {
            if (lower_case(fields[1]) != "sites") {
                throw Error(where() + "a MagIC '" + excerpt(fields[1]) +
                            "' table; batch dating reads a MagIC sites table (tab, TAB, sites)");
            }
            magic = true;
            continue;
        }
        break;
    }
    // The separator is the one whose fields name the most of the six columns.
    std::size_t best = 0;
    for (char candidate : magic ? std::string("\t") : std::string("\t;,")) {
        if (!split_fields(line_, candidate, fields).empty()) continue;
        std::size_t named = 0;
        for (const std::string& f : fields) named += column_of(f) < FIELDS ? 1 : 0;
        if (named > best) {
            best = named;
            separator_ = candidate;
        }
    }
    if (best == 0) {
        throw Error(where() + "the first line \"" + excerpt(line_) + "\" is not a header row; " + EXPECTED_HEADER);
    }
    split_fields(line_, separator_, fields);
    while (fields.size() > 1 && fields.back().empty()) fields.pop_back();
    columns_ = fields.size();
    bool found[FIELDS] = {};
    for (std::size_t c = 0; c < fields.size(); ++c) {
        const std::size_t f = column_of(fields[c]);
        if (f == FIELDS) {
            extra_index_.push_back(c);
            extra_names_.push_back(fields[c]);
            continue;
        }
        if (found[f]) {
            throw Error(where() + "the header names two " + ALIASES[f][0] + " columns, '" + excerpt(names_[f]) +
                        "' and '" + excerpt(fields[c]) + "'; keep one");
        }
        found[f] = true;
        index_[f] = c;
        names_[f] = fields[c];
    }
    if (intensity) {
        bool given[2] = {};
        for (std::size_t e = extra_names_.size(); e-- > 0;) {
            const std::string key = lower_case(without_unit(extra_names_[e]));
            for (std::size_t q = 0; q < 2; ++q) {
                for (const IntensityName& n : INTENSITY_NAMES[q]) {
                    if (key != n.name || given[q]) continue;
                    given[q] = true;
                    intensity_index_[q] = extra_index_[e];
                    intensity_scale_[q] = n.scale;
                    intensity_names_[q] = extra_names_[e];
                    extra_index_.erase(extra_index_.begin() + static_cast<std::ptrdiff_t>(e));
                    extra_names_.erase(extra_names_.begin() + static_cast<std::ptrdiff_t>(e));
                }
            }
        }
        intensity_columns_ = given[0] && given[1];
        if (given[0] != given[1]) {
            throw Error(where() + "the header names an intensity without its error (or an error without the " +
                        "intensity); give both f and f_error (microtesla)");
        }
        if (intensity_columns_ && !found[3] && !found[4] && !found[5]) {
            // An intensity alone: the direction's columns point at an empty field.
            direction_columns_ = false;
            for (std::size_t f = 3; f < FIELDS; ++f) {
                found[f] = true;
                index_[f] = index_[0];
                names_[f] = ALIASES[f][0];
            }
        }
    }
    for (std::size_t f = 0; f < FIELDS; ++f) {
        if (found[f]) continue;
        std::string accepted;
        for (const std::string& a : ALIASES[f]) {
            if (!accepted.empty()) accepted += ", ";
            accepted += a;
        }
        throw Error(where() + "the header has no " + ALIASES[f][0] + " column (accepted names: " + accepted + "); " +
                    EXPECTED_HEADER);
    }
}

bool BatchReader::fill()
{
    // Blocks of this size keep the calls to the stream few; the reader still
    // holds a bounded amount of the input.
    constexpr std::size_t BLOCK = 65536;
    if (block_.empty()) block_.resize(BLOCK);
    at_ = 0;
    filled_ = static_cast<std::size_t>(in_.rdbuf()->sgetn(block_.data(), static_cast<std::streamsize>(BLOCK)));
    find_line_feed();
    return filled_ > 0;
}

void BatchReader::find_line_feed()
{
    const void* found = std::memchr(block_.data() + at_, '\n', filled_ - at_);
    line_feed_ = found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - block_.data()) : filled_;
}

BatchReader::LineState BatchReader::read_line()
{
    line_.clear();
    bool any = false;
    bool too_long = false;
    while (true) {
        if (at_ == filled_ && !fill()) {
            if (!any) return LineState::End;
            break;
        }
        any = true;
        const char* const block = block_.data();
        // The line ends at the first line feed or carriage return.  The next
        // line feed is remembered, so that a file whose lines end in carriage
        // returns alone is not searched to the end of the block for each line.
        if (line_feed_ < at_) find_line_feed();
        const void* return_found = std::memchr(block + at_, '\r', line_feed_ - at_);
        const std::size_t stop = return_found != nullptr
                                     ? static_cast<std::size_t>(static_cast<const char*>(return_found) - block)
                                     : line_feed_;
        // Bytes beyond the longest line allowed are passed over.
        std::size_t take = stop - at_;
        if (take > MAX_BATCH_LINE - line_.size()) {
            take = MAX_BATCH_LINE - line_.size();
            too_long = true;
        }
        line_.append(block + at_, take);
        at_ = stop;
        if (at_ == filled_) continue;  // the line goes on in the next block
        ++at_;
        if (block[stop] == '\r') {
            // CR LF ends one line, though the two be in different blocks.
            if (at_ == filled_) fill();
            if (at_ < filled_ && block_[at_] == '\n') ++at_;
        }
        break;
    }
    ++line_number_;
    if (too_long) {
        line_.clear();
        return LineState::TooLong;
    }
    return LineState::Line;
}

std::string BatchReader::problem_of(std::vector<std::string>& fields, BatchSample& sample) const
{
    // Spreadsheets leave out trailing empty fields: a row may stop early
    // when only carried columns are missing.
    const std::size_t needed = *std::max_element(std::begin(index_), std::end(index_)) + 1;
    if (fields.size() < columns_ && fields.size() >= needed) fields.resize(columns_);
    // and they leave separators after the last field: empty fields beyond
    // the header's are passed over.
    while (fields.size() > columns_ && fields.back().empty()) fields.pop_back();
    if (fields.size() != columns_) {
        std::string p =
            "expected " + std::to_string(columns_) + " fields as in the header, found " + std::to_string(fields.size());
        if (separator_ == ',' && fields.size() > columns_) {
            p += " (decimal commas? numbers need a decimal point)";
        }
        return p;
    }
    sample.id = fields[index_[0]];
    if (sample.id.empty()) return "the " + excerpt(names_[0]) + " is empty";
    if (intensity_columns_) {
        const std::string* text[2] = {&fields[intensity_index_[0]], &fields[intensity_index_[1]]};
        sample.intensity.reset();
        if (!text[0]->empty() || !text[1]->empty()) {
            double value[2];
            for (std::size_t q = 0; q < 2; ++q) {
                std::string number = *text[q];
                if (separator_ != ',' && decimal_comma(number)) number[number.find(',')] = '.';
                if (number.empty()) return excerpt(intensity_names_[q]) + " is empty";
                if (!parse_number(number, value[q])) {
                    return excerpt(intensity_names_[q]) + " '" + excerpt(number) + "' is not a number";
                }
                value[q] *= intensity_scale_[q];
            }
            sample.intensity = IntensityMeasurement{value[0], value[1]};
        }
        const bool no_direction = !direction_columns_ ||
                                  (fields[index_[3]].empty() && fields[index_[4]].empty() && fields[index_[5]].empty());
        if (no_direction) {
            if (!sample.intensity) return "the row gives neither a direction nor an intensity";
            sample.has_direction = false;
            for (std::size_t f = 1; f < 3; ++f) {
                const std::string& text_f = fields[index_[f]];
                double* target = f == 1 ? &sample.lat : &sample.lon;
                std::string number = text_f;
                if (separator_ != ',' && decimal_comma(number)) number[number.find(',')] = '.';
                if (number.empty()) return excerpt(names_[f]) + " is empty";
                if (!parse_number(number, *target))
                    return excerpt(names_[f]) + " '" + excerpt(text_f) + "' is not a number";
            }
            sample.lon = east_longitude(sample.lon);
            sample.extra.clear();
            for (std::size_t c : extra_index_) sample.extra.push_back(fields[c]);
            return {};
        }
    }
    double* targets[FIELDS] = {
        nullptr, &sample.lat, &sample.lon, &sample.measurement.dec, &sample.measurement.inc, &sample.measurement.a95};
    for (std::size_t f = 1; f < FIELDS; ++f) {
        const std::string& text = fields[index_[f]];
        if (parse_number(text, *targets[f])) continue;
        const std::string name = excerpt(names_[f]);
        if (text.empty()) return name + " is empty";
        if (decimal_comma(text)) {
            // With a semicolon or a tab between fields a comma inside a
            // number can only be a decimal comma.
            if (separator_ != ',') {
                std::string point = text;
                point[point.find(',')] = '.';
                parse_number(point, *targets[f]);
                continue;
            }
            return name + " '" + excerpt(text) +
                   "' has a decimal comma; write numbers with a decimal point (or separate the fields with ';')";
        }
        return name + " '" + excerpt(text) + "' is not a number";
    }
    // A MagIC table's longitudes lie in [0, 360).
    sample.lon = east_longitude(sample.lon);
    sample.extra.clear();
    for (std::size_t c : extra_index_) sample.extra.push_back(fields[c]);
    return {};
}

namespace {

// Whether `line` ends inside a quoted field, given whether it began inside
// one (it continues a field opened on an earlier line): a quote opens a field
// only at its start (after blanks), and inside one a doubled quote is a quote
// of the text and a single one closes it.
bool ends_inside_quotes(const std::string& line, char separator, bool inside)
{
    bool field_start = !inside;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (inside) {
            if (c == '"') {
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    ++i;
                } else {
                    inside = false;
                }
            }
        } else if (c == separator) {
            field_start = true;
        } else if (c == '"' && field_start) {
            inside = true;
            field_start = false;
        } else if (!(field_start && blank(c))) {
            field_start = false;
        }
    }
    return inside;
}

}  // namespace

bool BatchReader::next(BatchRecord& record)
{
    std::vector<std::string>& fields = fields_;
    while (true) {
        const LineState state = read_line();
        if (state == LineState::End) return false;
        record.line = line_number_;
        record.sample = BatchSample{};
        record.sample.line = line_number_;
        if (state == LineState::TooLong) {
            record.problem = "the line is longer than 64 KiB (65536 bytes)";
            return true;
        }
        const std::size_t first = line_.find_first_not_of(" \t");
        if (first == std::string::npos || line_[first] == '#') continue;
        // A quoted field may hold line breaks: the record goes on over the
        // next lines until the field closes, each break kept as a line feed.
        // A record longer than a line may be is read to its end all the same
        // (only its quotes are followed), then reported.
        std::string& text = record_;
        text = line_;
        bool too_long = false;
        for (bool inside = ends_inside_quotes(line_, separator_, false); inside;) {
            const LineState more = read_line();
            if (more == LineState::End) {
                record.problem = "a quoted field opened on this line is not closed before the end of the file";
                return true;
            }
            if (more == LineState::TooLong || text.size() + 1 + line_.size() > MAX_BATCH_LINE) too_long = true;
            // A line too long to hold is taken as the field's last.
            inside = more == LineState::Line && ends_inside_quotes(line_, separator_, true);
            if (!too_long) {
                text += '\n';
                text += line_;
            }
        }
        if (too_long) {
            record.problem = "the row is longer than 64 KiB (65536 bytes)";
            return true;
        }
        record.problem = to_utf8(text);
        if (!record.problem.empty()) return true;
        record.problem = split_fields(text, separator_, fields);
        if (!record.problem.empty()) return true;
        if (std::all_of(fields.begin(), fields.end(), [](const std::string& f) { return f.empty(); })) continue;
        record.problem = problem_of(fields, record.sample);
        return true;
    }
}

BatchInput read_batch(BatchReader& reader)
{
    BatchInput input;
    input.extra_columns = reader.extra_columns();
    BatchRecord record;
    while (reader.next(record)) {
        if (record.problem.empty()) {
            input.samples.push_back(std::move(record.sample));
        } else {
            input.problems.push_back({record.line, record.problem, true});
        }
    }
    return input;
}

namespace {

}  // namespace

std::string batch_header(const std::vector<std::string>& extra)
{
    std::string h = "id,lat,lon,dec,inc,a95,combined,declination,inclination,mode,median,chi2,p";
    for (const std::string& name : extra) {
        h += ',';
        h += csv_field(name);
    }
    return h;
}

namespace {

// The most characters write_batch_row writes for the sample and its result.
std::size_t batch_row_room(const BatchSample& s, const DatingSummary& r)
{
    std::size_t room = csv_room(s.id) + 8 * (1 + FIXED_ROOM) + 1 + THREE_SIGNIFICANT_ROOM;
    for (const DensitySummary* density : {&r.combined, &r.dec, &r.inc}) room += 3 + intervals_room(density->hpd.size());
    for (const std::string& field : s.extra) room += 1 + csv_room(field);
    return room;
}

// Writes batch_row(s, r) at `out`, which has room for batch_row_room(s, r)
// characters, and returns the end of what it wrote.
char* write_batch_row(char* out, const BatchSample& s, const DatingSummary& r)
{
    const int d = r.epoch_decimals;
    out = write_csv_field(out, s.id);
    for (const auto& [value, decimals] : {std::pair{s.lat, 4}, std::pair{s.lon, 4}, std::pair{s.measurement.dec, 2},
                                          std::pair{s.measurement.inc, 2}, std::pair{s.measurement.a95, 2}}) {
        *out++ = ',';
        out = write_fixed(out, value, decimals);
    }
    for (const DensitySummary* density : {&r.combined, &r.dec, &r.inc}) {
        // An intervals text holds a comma between intervals and never a
        // quote, a line end or blanks at its ends: as a CSV field it is
        // quoted exactly when it lists more than one interval.
        const bool quote = density->hpd.size() > 1;
        *out++ = ',';
        if (quote) *out++ = '"';
        out = write_intervals(out, density->hpd, d);
        if (quote) *out++ = '"';
    }
    *out++ = ',';
    out = write_fixed(out, r.combined.mode, d);
    *out++ = ',';
    out = write_fixed(out, r.combined.median, d);
    *out++ = ',';
    out = write_fixed(out, r.combined.min_chi2, 2);
    *out++ = ',';
    out = write_three_significant(out, r.combined.p_value);
    for (const std::string& field : s.extra) {
        *out++ = ',';
        out = write_csv_field(out, field);
    }
    return out;
}

}  // namespace

// The sample's row, written in `buffer` (grown as needed and kept for the
// next row, so that rows are written without allocating).
std::string_view batch_row_in(std::string& buffer, const BatchSample& s, const DatingSummary& r)
{
    const std::size_t room = batch_row_room(s, r);
    if (buffer.size() < room) buffer.resize(room);
    return {buffer.data(), static_cast<std::size_t>(write_batch_row(buffer.data(), s, r) - buffer.data())};
}

std::string batch_row(const BatchSample& s, const DatingSummary& r)
{
    std::string buffer;
    return std::string(batch_row_in(buffer, s, r));
}

}  // namespace arven
