// Faults injected into whole runs of the field-work tool: standard output
// full or closed for every subcommand, a full file system under --out and
// --svg, outputs that name an input, option values that are empty, not finite
// or out of range, a default coefficient file that is a dangling link,
// coefficient files whose values would overflow the field, and huge inputs (a
// coefficient file of a gigabyte, a batch field of 100 MB) read in bounded
// memory.  Each run is the real binary in a scratch working directory; its
// exit status, its one error line and the files around it are checked.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "console_session.hpp"

namespace fs = std::filesystem;

namespace {

using faults::Outcome;
using test_support::read_file;
using test_support::write_file;

const char* const COEFFICIENTS = "ARV_coeff_00.inp";

// A scratch working directory (work/) with the captured streams beside it.
class Arven {
public:
    Arven() { fs::create_directory(work()); }
    fs::path work() const { return directory_ / "work"; }

    // Runs arven with `arguments` in work/.
    Outcome run(const std::vector<std::string>& arguments, const std::string& output_device = "",
                bool close_output = false, long file_size_bytes = -1) const
    {
        faults::Child child;
        child.argv = {ARVEN_BINARY};
        child.argv.insert(child.argv.end(), arguments.begin(), arguments.end());
        child.working_directory = work();
        child.output_path = directory_ / "stdout";
        child.error_path = directory_ / "stderr";
        child.output_device = output_device;
        child.close_output = close_output;
        child.file_size_bytes = file_size_bytes;
        return faults::run(child);
    }

    // The working directory's entries other than `expected`.
    std::string unexpected(const std::vector<std::string>& expected) const
    {
        return faults::unexpected_entries(work(), expected);
    }

private:
    test_support::ScratchDirectory directory_;
};

const std::string BUNDLED = ARVEN_DATA_DIR "/ARV_coeff_00.inp";

// The one error line a failed command writes, and its exit status 1.
void expect_error_line(const Outcome& outcome, const std::string& part)
{
    EXPECT_EQ(outcome.exit_status, 1) << "signal " << outcome.signal << "; " << outcome.err;
    EXPECT_EQ(outcome.err.rfind("arven: error: ", 0), 0u) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_NE(outcome.err.find(part), std::string::npos) << outcome.err;
}

// One command of each kind that writes to standard output, help and
// version included.
std::vector<std::vector<std::string>> commands_writing_standard_output(const std::string& batch)
{
    return {
        {"--help"},
        {"--version"},
        {"curve", "--help"},
        {"curve", "--lat", "48.85", "--lon", "2.35", "--coef", BUNDLED},
        {"curve", "--lat", "48.85", "--lon", "2.35", "--format", "magic", "--coef", BUNDLED},
        {"date", "--lat", "48.85", "--lon", "2.35", "--dec", "5", "--inc", "62", "--a95", "2.5", "--coef", BUNDLED},
        {"date", "--batch", batch, "--coef", BUNDLED},
        {"map", "--epoch", "1500", "--spacing", "5", "--coef", BUNDLED},
    };
}

std::string joined(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& w : words) line += w + " ";
    return line;
}

// Output lost on a full or closed standard output is never a success.
TEST(ArvenFaults, FullOrClosedStandardOutputFailsEveryCommand)
{
    Arven arven;
    write_file(arven.work() / "samples.csv", "id,lat,lon,dec,inc,a95\nparis,48.85,2.35,5,62,2.5\n");
    for (const auto& arguments : commands_writing_standard_output("samples.csv")) {
        SCOPED_TRACE(joined(arguments));
        {
            const Outcome ok = arven.run(arguments);
            EXPECT_EQ(ok.exit_status, 0) << ok.err;
            EXPECT_FALSE(ok.out.empty());
        }
        expect_error_line(arven.run(arguments, "/dev/full"),
                          "arven: error: cannot write to standard output: No space left on device\n");
        expect_error_line(arven.run(arguments, "", true),
                          "arven: error: cannot write to standard output: Bad file descriptor\n");
    }
}

// A file system that fills up under --out or --svg (a file-size limit on the
// run): one error line naming the file and the reason, exit status 1, the
// earlier file untouched and nothing left beside it.
TEST(ArvenFaults, FullFileSystemLeavesEarlierOutputs)
{
    const std::vector<std::vector<std::string>> cases = {
        {"curve", "--lat", "48.85", "--lon", "2.35", "--out", "result", "--coef", BUNDLED},
        {"curve", "--lat", "48.85", "--lon", "2.35", "--svg", "result", "--coef", BUNDLED},
        {"date", "--lat", "48.85", "--lon", "2.35", "--dec", "5", "--inc", "62", "--a95", "2.5", "--out", "result",
         "--coef", BUNDLED},
        {"map", "--epoch", "1500", "--svg", "result", "--coef", BUNDLED},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(joined(arguments));
        Arven arven;
        write_file(arven.work() / "result", "earlier result\n");
        const Outcome outcome = arven.run(arguments, "", false, 4096);
        expect_error_line(outcome, "cannot write 'result': File too large\n");
        EXPECT_EQ(read_file(arven.work() / "result"), "earlier result\n");
        EXPECT_EQ(arven.unexpected({"result"}), "");
    }
}

// An output that names an input, by any spelling, or another output is
// refused before anything is written: every input keeps its bytes and no
// output appears.
TEST(ArvenFaults, OutputNamingAnInputIsRefused)
{
    const struct {
        std::vector<std::string> arguments;
        const char* names;
    } cases[] = {
        {{"curve", "--lat", "48.85", "--lon", "2.35", "--coef", "coef.inp", "--out", "coef.inp"},
         "names the coefficient file"},
        {{"curve", "--lat", "48.85", "--lon", "2.35", "--coef", "coef.inp", "--out", "./sub/../coef.inp"},
         "names the coefficient file"},
        {{"curve", "--lat", "48.85", "--lon", "2.35", "--coef", "coef.inp", "--svg", "link.inp"},
         "names the coefficient file"},
        {{"curve", "--lat", "48.85", "--lon", "2.35", "--coef", "coef.inp", "--out", COEFFICIENTS},
         "the coefficient file of the working directory"},
        {{"map", "--out", COEFFICIENTS}, "names the coefficient file"},
        {{"curve", "--lat", "48.85", "--lon", "2.35", "--coef", "coef.inp", "--format", "chronomodel", "--out", "ARV"},
         "the coefficient file"},
        {{"date", "--batch", "samples.csv", "--coef", "coef.inp", "--out", "samples.csv"}, "names the batch file"},
        {{"curve", "--lat", "48.85", "--lon", "2.35", "--coef", "coef.inp", "--out", "a.csv", "--svg", "a.csv"},
         "the same file as --out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        Arven arven;
        const std::string coefficients = read_file(BUNDLED);
        write_file(arven.work() / "coef.inp", coefficients);
        write_file(arven.work() / COEFFICIENTS, coefficients);
        // The chronomodel pair's first file is a link to an input.
        fs::create_symlink("coef.inp", arven.work() / "ARV_D.ref");
        fs::create_symlink("coef.inp", arven.work() / "link.inp");
        fs::create_directory(arven.work() / "sub");
        write_file(arven.work() / "samples.csv", "id,lat,lon,dec,inc,a95\n");
        const Outcome outcome = arven.run(c.arguments);
        expect_error_line(outcome, c.names);
        EXPECT_EQ(read_file(arven.work() / "coef.inp"), coefficients);
        EXPECT_EQ(read_file(arven.work() / COEFFICIENTS), coefficients);
        EXPECT_EQ(read_file(arven.work() / "samples.csv"), "id,lat,lon,dec,inc,a95\n");
        EXPECT_TRUE(fs::is_symlink(arven.work() / "link.inp"));
        EXPECT_EQ(arven.unexpected({"coef.inp", COEFFICIENTS, "ARV_D.ref", "link.inp", "sub", "samples.csv"}), "");
        EXPECT_EQ(outcome.out, "");
    }
}

// Numbers on the command line are checked as typed: the parser's error names
// the option and quotes the value as given, never a rounded legal-looking one.
TEST(ArvenFaults, OptionValuesAreCheckedAsNumbers)
{
    const std::string LONG_MANTISSA_OVERFLOW = std::string(400, '3') + "e-3";
    const std::vector<std::string> date = {"date",  "--lat", "48.85", "--lon", "2.35",   "--dec", "5",
                                           "--inc", "62",    "--a95", "2.5",   "--coef", BUNDLED};
    const struct {
        const char* option;
        const char* value;
        const char* problem;
    } cases[] = {
        {"--lat", "", "'' is not a number"},
        {"--lon", "nan", "'nan' is not a finite number"},
        {"--dec", "inf", "'inf' is not a finite number"},
        {"--inc", "1e999", "'1e999' is not a finite number"},
        // 400 digits times 1e-3 still overflows, though the exponent is negative.
        {"--from", LONG_MANTISSA_OVERFLOW.c_str(),
         "'3333333333333333333333333333333333333333...' is not a finite number"},
        {"--a95", " 2", "' 2' is not a number"},
        {"--lat", "0x30", "'0x30' is not a number"},
        {"--lat", "90.00001", "'90.00001' lies outside [-90, 90]"},
        {"--dec", "360.5", "'360.5' lies outside [-360, 360]"},
        {"--inc", "-90", "'-90' lies outside (-90, 90)"},
        {"--a95", "0", "'0' lies outside (0, 180)"},
        {"--step", "0", "'0' must be greater than 0"},
        {"--from", "-nan", "'-nan' is not a finite number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " '" + c.value + "'");
        Arven arven;
        std::vector<std::string> arguments = date;
        arguments.push_back(c.option);
        arguments.push_back(c.value);
        const Outcome outcome = arven.run(arguments);
        EXPECT_NE(outcome.exit_status, 0);
        EXPECT_EQ(outcome.signal, 0);
        EXPECT_NE(outcome.err.find(std::string(c.option) + ": " + c.problem), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(arven.unexpected({}), "");
    }
    {
        SCOPED_TRACE("map spacing and epoch");
        Arven arven;
        const Outcome spacing = arven.run({"map", "--spacing", "-1", "--coef", BUNDLED});
        EXPECT_NE(spacing.err.find("--spacing: '-1' must be greater than 0"), std::string::npos) << spacing.err;
        const Outcome epoch = arven.run({"map", "--epoch", "", "--coef", BUNDLED});
        EXPECT_NE(epoch.err.find("--epoch: '' is not a number"), std::string::npos) << epoch.err;
    }
    {
        SCOPED_TRACE("a declination beyond 180 is wrapped");
        Arven arven;
        std::vector<std::string> arguments = date;
        arguments[6] = "-355";
        const Outcome outcome = arven.run(arguments);
        EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
        EXPECT_NE(outcome.out.find("measured dec 5.00,"), std::string::npos) << outcome.out;
    }
}

// A default coefficient file that exists but cannot be read is reported,
// never passed over for the bundled file.
TEST(ArvenFaults, DanglingDefaultCoefficientFileIsAnError)
{
    Arven arven;
    fs::create_symlink("gone.inp", arven.work() / COEFFICIENTS);
    const Outcome outcome = arven.run({"curve", "--lat", "48.85", "--lon", "2.35"});
    expect_error_line(outcome, "'ARV_coeff_00.inp' in the working directory is a link to a missing file");
    EXPECT_EQ(outcome.out, "");
    EXPECT_TRUE(fs::is_symlink(arven.work() / COEFFICIENTS));
}

// Values no field can carry are refused at load, with the record and entry
// named; a file whose numbers are legal but whose field vanishes (every
// coefficient zero: no direction) fails the command instead of printing nan.
TEST(ArvenFaults, NonFiniteResultsNeverReachAnOutput)
{
    const std::string bundled = read_file(BUNDLED);
    {
        SCOPED_TRACE("a coefficient of 1e200");
        Arven arven;
        std::string file = bundled;
        const std::size_t first = file.find_first_not_of(" \t\r\n");
        file.replace(first, file.find_first_of(" \t\r\n", first) - first, "1.0E+200");
        write_file(arven.work() / "huge.inp", file);
        const Outcome outcome = arven.run({"curve", "--lat", "48.85", "--lon", "2.35", "--coef", "huge.inp"});
        expect_error_line(outcome, "record 1, entry 1");
        EXPECT_EQ(outcome.out, "");
    }
    {
        SCOPED_TRACE("every number zero");
        Arven arven;
        std::string file;
        for (int r = 0; r < 381; ++r) file += "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
        write_file(arven.work() / "zero.inp", file);
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"curve", "--lat", "48.85", "--lon", "2.35", "--coef", "zero.inp"},
              std::vector<std::string>{"map", "--spacing", "5", "--coef", "zero.inp", "--out", "map.csv"},
              std::vector<std::string>{"date", "--lat", "48.85", "--lon", "2.35", "--dec", "5", "--inc", "62", "--a95",
                                       "2.5", "--coef", "zero.inp", "--out", "d.csv"}}) {
            SCOPED_TRACE(joined(arguments));
            const Outcome outcome = arven.run(arguments);
            expect_error_line(outcome, "not a finite number");
            EXPECT_EQ(outcome.out.find("nan"), std::string::npos);
            EXPECT_EQ(arven.unexpected({"zero.inp"}), "");
        }
    }
}

// Peak resident memory a run on a huge input may use, in kB: the input is
// streamed, so the sanitizer build stays well below this too.
constexpr long PEAK_RSS_KB = 64 * 1024;

// A coefficient file of a gigabyte (the bundled numbers, then a hole the file
// system reads as zero bytes) is read and hashed in bounded memory.
TEST(ArvenFaults, GigabyteCoefficientFileIsHashedInBoundedMemory)
{
    Arven arven;
    const fs::path big = arven.work() / "big.inp";
    fs::copy_file(BUNDLED, big);
    fs::resize_file(big, std::uintmax_t{1} << 30);
    const Outcome outcome =
        arven.run({"curve", "--lat", "48.85", "--lon", "2.35", "--from", "1000", "--to", "1000", "--coef", "big.inp"});
    EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("\n1000.00,"), std::string::npos) << outcome.out.substr(0, 300);
    const std::size_t at = outcome.out.find("# coefficient file sha256: ");
    ASSERT_NE(at, std::string::npos);
    const Outcome bundled =
        arven.run({"curve", "--lat", "48.85", "--lon", "2.35", "--from", "1000", "--to", "1000", "--coef", BUNDLED});
    EXPECT_NE(outcome.out.substr(at, 91), bundled.out.substr(bundled.out.find("# coefficient file sha256: "), 91))
        << "the checksum covers the whole file, not the numbers read";
    EXPECT_LT(outcome.peak_rss_kb, PEAK_RSS_KB);
}

// A batch row with a field of 100 MB is skipped with its line number and no
// copy of its bytes; the rows around it are dated and written, the table is
// left as it was, and the reader holds at most one bounded line at a time.
TEST(ArvenFaults, HundredMegabyteBatchFieldIsSkippedInBoundedMemory)
{
    Arven arven;
    const fs::path samples = arven.work() / "samples.csv";
    {
        std::ofstream file(samples, std::ios::binary);
        file << "id,lat,lon,dec,inc,a95\nparis,48.85,2.35,5,62,2.5\n";
        const std::string chunk(std::size_t{1} << 20, 'x');
        for (int i = 0; i < 100; ++i) file << chunk;
        file << ",48.85,2.35,5,62,2.5\nrome,41.9,12.5,-2,55,3\n";
        ASSERT_TRUE(file.good());
    }
    const std::uintmax_t size = fs::file_size(samples);
    const Outcome outcome = arven.run({"date", "--batch", "samples.csv", "--out", "dated.csv", "--coef", BUNDLED});
    EXPECT_EQ(outcome.exit_status, 2) << "signal " << outcome.signal << "; " << outcome.err.substr(0, 300);
    EXPECT_NE(outcome.err.find("samples.csv:3: row skipped: the line is longer than 64 KiB"), std::string::npos)
        << outcome.err.substr(0, 300);
    EXPECT_LT(outcome.err.size(), 1000u);
    EXPECT_EQ(outcome.err.find("xxxxxxxxxx"), std::string::npos);
    const std::string dated = read_file(arven.work() / "dated.csv");
    EXPECT_NE(dated.find("\nparis,"), std::string::npos) << dated.substr(0, 300);
    EXPECT_NE(dated.find("\nrome,"), std::string::npos) << dated.substr(0, 300);
    EXPECT_EQ(dated.find("xxxxxxxxxx"), std::string::npos);
    EXPECT_EQ(fs::file_size(samples), size);
    EXPECT_EQ(arven.unexpected({"samples.csv", "dated.csv"}), "");
    EXPECT_LT(outcome.peak_rss_kb, PEAK_RSS_KB);
}

}  // namespace
