// Readers that follow the rules of the programs the exports are made for, so
// that a test reads each file as its consumer would.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace arven_test {

// A reference-curve row as the chronology program reads it.
struct ReferencePoint {
    long epoch = 0;
    double value = 0.0;
    double error = 0.0;  // one sigma
};

// The reference-curve files the chronology program's form offers in
// `directory`: those whose names hold "_I.ref", "_D.ref" or "_F.ref",
// sorted.
std::vector<std::string> offered_reference_files(const std::filesystem::path& directory);

// Reads a reference curve by the chronology program's rules: only files
// named *.ref; reading stops at the first line holding both "reference" and
// "point" (in any case); lines beginning with "#", "//", "/*" or "!" are comments;
// every other non-empty line is epoch,value,error separated by commas; the
// epoch is read as a whole number, a text that is not one (such as
// "1000.00") silently becoming 0.  Adds a failure for a line that does not
// have three fields or whose value or error is not a number.
std::vector<ReferencePoint> read_reference_curve(const std::filesystem::path& path);

// A MagIC table as the database's reader takes it.
struct MagicTable {
    std::string table;  // "sites"
    std::vector<std::string> columns;
    std::vector<std::map<std::string, std::string>> rows;
};

// Reads a MagIC table by the reader's rules: the first line exactly "tab",
// TAB, the table name; the second the tab-separated column names; every
// other line a row with as many tab-separated fields; no comment lines.
// Adds a failure for each breach.
MagicTable read_magic(const std::string& text);

// Checks a sites table against the data model: the required columns
// present, lat in [-90, 90], lon and dir_dec in [0, 360), dir_inc in
// [-90, 90] (the direction may be empty, both of its columns), and, where
// given, age_low <= age <= age_high.
void check_magic_sites(const MagicTable& table);

}  // namespace arven_test
