// The coefficient history: its reading in any layout and its interpolation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <string>

#include "console_session.hpp"
#include "model/model.hpp"

namespace {

// Entry k of record r (both 0-based) holds a value that names both.
model::CoefficientRecords numbered_records()
{
    // Entry k of record r holds 1000 r + k + 0.25, e.g. record 3 entry 17 holds 3017.25, so a
    // value from the wrong record or entry is visible in the number, and the 0.25 keeps even
    // record 0 entry 0 nonzero.
    model::CoefficientRecords records{};
    for (int r = 0; r < model::NRECORDS; ++r)
        for (int k = 0; k < model::NENTRIES; ++k) records[r][k] = 1000.0 * r + k + 0.25;
    return records;
}

TEST(Interpolation, EpochsOnRecordsGiveTheRecordExactly)
{
    const model::CoefficientRecords table = numbered_records();
    const model::CoefficientHistory history = model::CoefficientHistory::from_records(table);
    const struct {
        double time;
        int record;
    } cases[] = {{0.0, 0}, {5.0, 1}, {1500.0, 300}, {1895.0, 379}, {1900.0, 380}};
    for (const auto& c : cases) {
        const model::CoefficientRecord coef = history.at(c.time);
        for (int k = 0; k < model::NENTRIES; ++k)
            EXPECT_EQ(coef[k], table[c.record][k]) << "time " << c.time << " entry " << k;
    }
}

TEST(Interpolation, BetweenRecordsIsLinearForCoefficientsAndErrorsAlike)
{
    model::CoefficientRecords table = numbered_records();
    // Errors of opposite signs would cancel in quadrature, not linearly.
    table[0][9] = -3.0;
    table[1][9] = 5.0;
    const model::CoefficientHistory history = model::CoefficientHistory::from_records(table);
    const struct {
        double time;
        int base;
        double weight;
    } cases[] = {{2.5, 0, 0.5}, {1897.5, 379, 0.5}, {1.0, 0, 0.2}, {1712.5, 342, 0.5}};
    for (const auto& c : cases) {
        const model::CoefficientRecord coef = history.at(c.time);
        for (int k = 0; k < model::NENTRIES; ++k) {
            const double a = table[c.base][k], b = table[c.base + 1][k];
            // EXPECT_DOUBLE_EQ allows a few units in the last place, so any rounding of the linear
            // form a + w (b - a) passes.
            EXPECT_DOUBLE_EQ(coef[k], a + c.weight * (b - a)) << "time " << c.time << " entry " << k;
        }
    }
    // Entry 9 at time 2.5 is -3 + 0.5 (5 - (-3)) = 1.0 when combined linearly.
    EXPECT_DOUBLE_EQ(history.at(2.5)[9], 1.0);
}

TEST(CoefficientFile, LineBreaksCarryNoMeaningAndTrailingNumbersAreNotRead)
{
    std::string numbers[model::NRECORDS * model::NENTRIES];
    // Number i is written as "i.5E-1", i.e. (i + 0.5) / 10, so "12.5E-1" must read as 1.25 and its
    // place in the table is checkable.
    for (int i = 0; i < model::NRECORDS * model::NENTRIES; ++i) numbers[i] = std::to_string(i) + ".5E-1";

    std::string one_line, by_record, irregular;
    for (int i = 0; i < model::NRECORDS * model::NENTRIES; ++i) {
        one_line += " " + numbers[i];
        by_record += numbers[i] + ((i + 1) % model::NENTRIES == 0 ? "\n" : "  ");
        // This layout breaks lines at every i with i % 7 == 3, with a blank line and tabs
        // elsewhere, so breaks fall inside records.
        irregular += numbers[i] + (i % 7 == 3 ? "\n\n" : "\t");
    }
    // Three surplus numbers follow the last one the table needs.
    const std::string with_extra = by_record + "99 98 97\n";

    const std::string layouts[] = {one_line, by_record, irregular, with_extra};
    for (const std::string& layout : layouts) {
        const model::CoefficientHistory history = model::CoefficientHistory::parse(layout, "layout.inp");
        const model::CoefficientRecords& table = history.records();
        for (int i = 0; i < model::NRECORDS * model::NENTRIES; ++i)
            ASSERT_EQ(table[i / model::NENTRIES][i % model::NENTRIES], (i + 0.5) / 10.0) << i;
    }
}

std::string bundled_bytes()
{
    return test_support::read_file(std::filesystem::path(ARVEN_DATA_DIR) / "ARV_coeff_00.inp");
}

// The digest sha256sum gives for `path`.
std::string sha256sum(const std::filesystem::path& path)
{
    // The path is quoted for the shell, and the first 64 characters of the output are the hex
    // digest.
    const std::string command = "sha256sum '" + path.string() + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    char digest[65] = {};
    const bool read = pipe != nullptr && std::fread(digest, 1, 64, pipe) == 64;
    if (pipe != nullptr) ::pclose(pipe);
    // A failed command yields a text no digest can equal, so the comparison fails instead of the
    // test crashing.
    return read ? std::string(digest, 64) : std::string("(sha256sum failed)");
}

TEST(CoefficientFile, BundledFileLoadsCompletelyFromThePathAndFromMemoryAlike)
{
    const model::CoefficientHistory history =
        model::CoefficientHistory::load(std::string(ARVEN_DATA_DIR) + "/ARV_coeff_00.inp");
    EXPECT_EQ(history.records()[0][0], 2.6837687E+04);
    EXPECT_EQ(history.records()[0][17], 1.4102936E+02);
    EXPECT_NE(history.records()[380][17], 0.0);
    EXPECT_EQ(history.sha256(), "3e732c1360153fd6b11bd0fc34fa4e8527f36b614717c0324540f38913365e39");

    // Parsing the same bytes from memory must give the same records and digest, while name() is
    // the label passed to parse.
    const model::CoefficientHistory again = model::CoefficientHistory::parse(bundled_bytes(), "bundled");
    EXPECT_EQ(again.records(), history.records());
    EXPECT_EQ(again.sha256(), history.sha256());
    EXPECT_EQ(again.name(), "bundled");
}

TEST(CoefficientFile, ChecksumCoversTheWholeFileBeyondTheNumbersRead)
{
    // Trailing text far beyond the reader's buffer is never parsed but is
    // part of the file the checksum stands for.
    test_support::ScratchDirectory directory;
    directory.write("long.inp", bundled_bytes() + std::string(300000, '#') + "\nnot numbers\n");
    const model::CoefficientHistory history = model::CoefficientHistory::load((directory / "long.inp").string());
    EXPECT_EQ(history.sha256(), sha256sum(directory / "long.inp"));
    // The last entry read is unchanged by the trailing text.
    EXPECT_EQ(history.records()[380][17], model::CoefficientHistory::parse(bundled_bytes(), "b").records()[380][17]);
}

TEST(CoefficientFile, SlashEndsTheReadingAndLeavesTheRestZero)
{
    // The slash stops the reading without the end-of-file error that a five-number file raises.
    const model::CoefficientHistory history = model::CoefficientHistory::parse("1 2 3 / 4 5", "slash.inp");
    EXPECT_EQ(history.records()[0][2], 3.0);
    EXPECT_EQ(history.records()[0][3], 0.0);
    EXPECT_EQ(history.records()[380][17], 0.0);
}

TEST(CoefficientFile, FailuresAreOneLineNamingTheFileLineAndValue)
{
    test_support::ScratchDirectory directory;
    directory.write("short.inp", "1 2 3\n4 5\n");
    directory.write("bad.inp", "1 2 3\n4 5x 6\n");
    std::filesystem::create_directory(directory / "folder.inp");
    // A named pipe with no writer tests that load neither blocks nor reports it as a device or
    // directory.
    ASSERT_EQ(::mkfifo((directory / "pipe.inp").c_str(), 0600), 0);
    const std::string dir = directory.path().string();
    using Kind = model::LoadError::Kind;
    const struct {
        std::string path;
        Kind kind;
        std::string message;
    } cases[] = {
        {dir + "/missing.inp", Kind::Open, "coefficient file '" + dir + "/missing.inp' does not exist"},
        {dir + "/folder.inp", Kind::Open,
         "coefficient file '" + dir + "/folder.inp' is a directory, not a regular file"},
        {"/dev/null", Kind::Open, "coefficient file '/dev/null' is a device, not a regular file"},
        // A pipe without a writer is an empty stream, never a wait.
        {dir + "/pipe.inp", Kind::Short,
         "cannot read coefficient file '" + dir + "/pipe.inp': end of file '" + dir +
             "/pipe.inp' after 0 of 6858 numbers (the file is empty)"},
        {dir + "/short.inp", Kind::Short,
         "cannot read coefficient file '" + dir + "/short.inp': end of file '" + dir +
             "/short.inp' after 5 of 6858 numbers (the file ends after line 2)"},
        {dir + "/bad.inp", Kind::BadValue,
         "cannot read coefficient file '" + dir + "/bad.inp': \"5x\" is not a number (file '" + dir +
             "/bad.inp', line 2, value 5 of 6858)"},
    };
    // Each path must throw LoadError, and both its kind and its whole message are compared.
    for (const auto& c : cases) {
        try {
            model::CoefficientHistory::load(c.path);
            ADD_FAILURE() << c.path << " loaded";
        } catch (const model::LoadError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.path;
            EXPECT_EQ(error.what(), c.message);
        }
    }
    // Opening a missing path must not create it.
    EXPECT_FALSE(std::filesystem::exists(directory / "missing.inp"));  // never created

    try {
        model::CoefficientHistory::parse("1 2 '3'", "memory");
        ADD_FAILURE() << "a text constant was read as a number";
    } catch (const model::LoadError& error) {
        EXPECT_EQ(error.kind(), Kind::BadValue);
        EXPECT_STREQ(error.what(),
                     "cannot read coefficient file 'memory': a text constant \"'3'\" where a number is "
                     "expected (file 'memory', line 1, value 3 of 6858)");
    }
}

TEST(Interpolation, EpochsOutsideTheModelAreRefused)
{
    const model::CoefficientHistory history = model::CoefficientHistory::from_records(numbered_records());
    // Just before the first record (0), just past the last (1900), a NaN and a huge negative epoch
    // must each throw.
    for (const double epoch : {-0.001, 1900.001, std::nan(""), -1e300}) {
        EXPECT_THROW(history.at(epoch), model::Error) << epoch;
    }
}

}  // namespace
