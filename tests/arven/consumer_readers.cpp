/*
 * Parses exported reference-curve files and MagIC tables the way their consuming programs do,
 * recording each breach as a test failure instead of stopping. split and number give both readers
 * their field splitting and strict numeric checks, and whole_number gives the reference curve's
 * epoch rule. read_reference_curve and read_magic return whatever they could read, so a test can
 * still compare values after a failure. check_magic_sites then range-checks the table that
 * read_magic built.
 */
#include <cctype>
#include "consumer_readers.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "scratch.hpp"

namespace arven_test {
namespace {

// Every separator starts a new field, so "a,,b" gives {"a", "", "b"}, a trailing comma gives an
// empty last field, and an empty line gives one empty field.
std::vector<std::string> split(const std::string& line, char separator)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = line.find(separator, start);
        fields.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return fields;
        start = end + 1;
    }
}

// The whole text as a double; a failure otherwise.
double number(const std::string& text, const std::string& what)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // *end must be the terminator, so trailing text such as "1.5x" fails; the empty text is ruled
    // out separately because strtod stops at once and *end is already '\0'.
    EXPECT_TRUE(!text.empty() && *end == '\0') << what << " '" << text << "' is not a number";
    return value;
}

// The epoch as the chronology program reads it: a whole number, else 0.
long whole_number(const std::string& text)
{
    // One leading sign is skipped; a sign alone, like the empty text, gives 0, "1000.00" gives 0
    // at its point, while "-12" and "+7" parse.
    std::size_t at = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    if (at == text.size()) return 0;
    for (std::size_t i = at; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
    }
    return std::stol(text);
}

}  // namespace

std::vector<ReferencePoint> read_reference_curve(const std::filesystem::path& path)
{
    EXPECT_EQ(path.extension(), ".ref") << path;
    std::istringstream lines(read_file(path));
    std::vector<ReferencePoint> points;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        // A line naming both words ends the curve, wherever it stands.
        std::string lower = line;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // This test comes before the comment test, so even a commented line naming both words ends
        // the curve.
        if (lower.find("reference") != std::string::npos && lower.find("point") != std::string::npos) break;
        if (line[0] == '#' || line[0] == '!' || line.rfind("//", 0) == 0 || line.rfind("/*", 0) == 0) continue;
        const std::vector<std::string> f = split(line, ',');
        EXPECT_EQ(f.size(), 3u) << line;
        // A malformed line is reported and skipped, so the points before and after it still come
        // back.
        if (f.size() != 3) continue;
        points.push_back({whole_number(f[0]), number(f[1], "value"), number(f[2], "error")});
    }
    return points;
}

std::vector<std::string> offered_reference_files(const std::filesystem::path& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        for (const char* tag : {"_I.ref", "_D.ref", "_F.ref"}) {
            // Containment, not a suffix test: a name holding a tag anywhere is offered, and the
            // break keeps a name holding two tags from being listed twice.
            if (name.find(tag) != std::string::npos) {
                names.push_back(name);
                break;
            }
        }
    }
    // Sorting makes the result independent of the directory's iteration order.
    std::sort(names.begin(), names.end());
    return names;
}

MagicTable read_magic(const std::string& text)
{
    MagicTable table;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    const std::vector<std::string> first = split(line, '\t');
    EXPECT_TRUE(first.size() == 2 && first[0] == "tab") << "first line: " << line;
    if (first.size() == 2) table.table = first[1];
    std::getline(lines, line);
    table.columns = split(line, '\t');
    for (std::size_t n = 3; std::getline(lines, line); ++n) {
        EXPECT_NE(line[0], '#') << "comment line " << n;
        const std::vector<std::string> f = split(line, '\t');
        EXPECT_EQ(f.size(), table.columns.size()) << "line " << n;
        std::map<std::string, std::string> row;
        // Fields beyond the header are dropped, and a short row lacks the keys of its missing
        // columns.
        for (std::size_t c = 0; c < f.size() && c < table.columns.size(); ++c) row[table.columns[c]] = f[c];
        table.rows.push_back(row);
    }
    return table;
}

void check_magic_sites(const MagicTable& table)
{
    EXPECT_EQ(table.table, "sites");
    for (const char* required : {"site", "location", "lat", "lon", "method_codes", "citations", "geologic_classes",
                                 "geologic_types", "lithologies"}) {
        EXPECT_NE(std::find(table.columns.begin(), table.columns.end(), required), table.columns.end()) << required;
    }
    for (const auto& row : table.rows) {
        for (const char* required :
             {"site", "location", "method_codes", "citations", "geologic_classes", "geologic_types", "lithologies"}) {
            EXPECT_FALSE(row.at(required).empty()) << required;
        }
        const double lat = number(row.at("lat"), "lat");
        EXPECT_TRUE(lat >= -90 && lat <= 90) << lat;
        const double lon = number(row.at("lon"), "lon");
        EXPECT_TRUE(lon >= 0 && lon < 360) << lon;
        // A direction may be left empty (an intensity alone), but not half of it.
        EXPECT_EQ(row.at("dir_dec").empty(), row.at("dir_inc").empty());
        if (!row.at("dir_dec").empty()) {
            const double dec = number(row.at("dir_dec"), "dir_dec");
            EXPECT_TRUE(dec >= 0 && dec < 360) << dec;
            const double inc = number(row.at("dir_inc"), "dir_inc");
            EXPECT_TRUE(inc >= -90 && inc <= 90) << inc;
        }
        // The age bounds are checked only for rows whose fields reached an age_low column named in
        // the header.
        if (row.count("age_low")) {
            const double age = number(row.at("age"), "age");
            EXPECT_LE(number(row.at("age_low"), "age_low"), age);
            EXPECT_GE(number(row.at("age_high"), "age_high"), age);
        }
    }
}

}  // namespace arven_test
