// Faults injected into whole runs of the field-work tool: standard output
// full or closed for every subcommand, a full file system under --out and
// --svg, outputs that name an input, option values that are empty, not finite
// or out of range, a default coefficient file that is a dangling link,
// coefficient files whose values would overflow the field, and huge inputs (a
// coefficient file of a gigabyte, a batch field of 100 MB) read in bounded
// memory.  Each run is the real binary in a scratch working directory; its
// exit status, its one error line and the files around it are checked.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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
        const faults::Child child = child_of(arguments, output_device, close_output, file_size_bytes);
        return faults::run(child);
    }

    // Starts arven with `arguments` in work/; finish() waits for it.
    pid_t start(const std::vector<std::string>& arguments) const { return faults::spawn(child_of(arguments)); }
    Outcome finish(pid_t pid) const { return faults::wait_for(pid, child_of({})); }

    // The working directory's entries other than `expected`.
    std::string unexpected(const std::vector<std::string>& expected) const
    {
        return faults::unexpected_entries(work(), expected);
    }

private:
    faults::Child child_of(const std::vector<std::string>& arguments, const std::string& output_device = "",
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
        return child;
    }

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
        // A table longer than standard output holds back (4 MB): written straight through.
        {"map", "--epoch", "1500", "--spacing", "0.1", "--coef", BUNDLED},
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

// What stands under an output's name, made in work/: a named pipe, a socket
// or (only for root) a device node like /dev/null's.  False when it cannot
// be made here.
bool make_special(const fs::path& path, const std::string& kind)
{
    if (kind == "fifo") return ::mkfifo(path.c_str(), 0600) == 0;
    if (kind == "socket") {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd < 0 || path.string().size() >= sizeof address.sun_path) return false;
        std::strcpy(address.sun_path, path.c_str());
        const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return bound;
    }
    return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
}

fs::file_type type_of(const fs::path& path)
{
    return fs::symlink_status(path).type();
}

// An output's name held by a named pipe, a socket or a device is refused,
// whoever runs the program, and what stands there is left as it was; "-"
// as --out is standard output.
TEST(ArvenFaults, OutputsOnlyReplaceRegularFiles)
{
    const std::vector<std::string> curve = {"curve", "--lat", "48.85", "--lon", "2.35", "--coef", BUNDLED};
    for (const std::string kind : {"fifo", "socket", "device"}) {
        for (const std::string option : {"--out", "--svg"}) {
            SCOPED_TRACE(kind + " as " + option);
            Arven arven;
            if (!make_special(arven.work() / "result", kind)) {
                EXPECT_EQ(kind, "device") << "cannot make a " << kind;
                continue;  // a device node needs root; others cannot replace one anyway
            }
            const fs::file_type before = type_of(arven.work() / "result");
            std::vector<std::string> arguments = curve;
            arguments.insert(arguments.end(), {option, "result"});
            expect_error_line(arven.run(arguments), "'result' is not a regular file");
            EXPECT_EQ(type_of(arven.work() / "result"), before);
            EXPECT_EQ(arven.unexpected({"result"}), "");
        }
    }
    Arven arven;
    const Outcome plain = arven.run(curve);
    std::vector<std::string> arguments = curve;
    arguments.insert(arguments.end(), {"--out", "-"});
    const Outcome dash = arven.run(arguments);
    EXPECT_EQ(dash.exit_status, 0) << dash.err;
    // The same table; only the command recorded in its header differs.
    ASSERT_NE(plain.out.find("epoch,dec"), std::string::npos);
    EXPECT_EQ(dash.out.substr(dash.out.find("epoch,dec")), plain.out.substr(plain.out.find("epoch,dec")));
    EXPECT_EQ(arven.unexpected({}), "");
}

// A run with several outputs replaces all of them or none: a failure on one
// (the file-size limit between the sizes of the two, or a directory under
// the name of the second reference curve) leaves every earlier file as it was
// and nothing beside them.
TEST(ArvenFaults, SeveralOutputsAreReplacedAllOrNone)
{
    const std::vector<std::string> both = {"curve", "--lat", "48.85", "--lon", "2.35", "--coef",
                                           BUNDLED, "--out", "a.csv", "--svg", "a.svg"};
    long limit = 0;
    {
        Arven sizes;
        ASSERT_EQ(sizes.run(both).exit_status, 0);
        const auto csv = fs::file_size(sizes.work() / "a.csv"), svg = fs::file_size(sizes.work() / "a.svg");
        ASSERT_NE(csv, svg);
        limit = static_cast<long>((csv + svg) / 2);
    }
    {
        Arven arven;
        write_file(arven.work() / "a.csv", "earlier csv\n");
        write_file(arven.work() / "a.svg", "earlier svg\n");
        expect_error_line(arven.run(both, "", false, limit), "File too large");
        EXPECT_EQ(read_file(arven.work() / "a.csv"), "earlier csv\n");
        EXPECT_EQ(read_file(arven.work() / "a.svg"), "earlier svg\n");
        EXPECT_EQ(arven.unexpected({"a.csv", "a.svg"}), "");
    }
    for (const std::vector<std::string> model :
         {std::vector<std::string>{"--coef", BUNDLED}, {"--model", "ARCH10k.1", "--model-sigma", "1,1,1"}}) {
        SCOPED_TRACE(model[1]);
        Arven arven;
        write_file(arven.work() / "paris_D.ref", "earlier dec\n");
        fs::create_directory(arven.work() / "paris_I.ref");
        std::vector<std::string> arguments = {"curve",    "--lat",       "48.85", "--lon", "2.35",
                                              "--format", "chronomodel", "--out", "paris"};
        arguments.insert(arguments.end(), model.begin(), model.end());
        const Outcome outcome = arven.run(arguments);
        expect_error_line(outcome, "paris_I.ref");
        EXPECT_EQ(read_file(arven.work() / "paris_D.ref"), "earlier dec\n");
        EXPECT_EQ(arven.unexpected({"paris_D.ref", "paris_I.ref"}), "");
    }
}

// A batch of `rows` samples, ten to a site.
std::string batch_rows(int rows)
{
    std::string text = "id,lat,lon,dec,inc,a95\n";
    for (int i = 0; i < rows; ++i) {
        text += "s" + std::to_string(i) + "," + std::to_string(40 + (i / 10) % 15) + "," +
                std::to_string((i / 10) % 20) + "," + std::to_string(i % 20 - 10) + ",60,2.5\n";
    }
    return text;
}

// SIGINT, SIGTERM or SIGHUP while a batch's table is being written removes the
// file being written and leaves the earlier table; the run ends by the signal.
TEST(ArvenFaults, InterruptWhileWritingRemovesTheNewFile)
{
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        Arven arven;
        write_file(arven.work() / "samples.csv", batch_rows(200000));
        write_file(arven.work() / "dated.csv", "earlier table\n");
        const pid_t pid = arven.start({"date", "--batch", "samples.csv", "--out", "dated.csv", "--coef", BUNDLED});
        // The rows go out as they are dated: wait until the new file has some.
        bool writing = false;
        for (int wait = 0; wait < 2000 && !writing; ++wait) {
            ::usleep(10000);
            for (const auto& entry : fs::directory_iterator(arven.work()))
                writing = writing || (entry.path().filename().string().rfind(".dated.csv.", 0) == 0 &&
                                      fs::file_size(entry.path()) > 100000);
        }
        EXPECT_TRUE(writing) << "no new file appeared";
        ::kill(pid, signal_number);
        const Outcome outcome = arven.finish(pid);
        EXPECT_EQ(outcome.signal, signal_number) << "exit " << outcome.exit_status << "; " << outcome.err;
        EXPECT_EQ(read_file(arven.work() / "dated.csv"), "earlier table\n");
        EXPECT_EQ(arven.unexpected({"samples.csv", "dated.csv"}), "");
    }
}

// A batch's memory does not grow with its rows: the rows are dated and
// written in a bounded window.  Ten times the rows take less than 10 MB more
// (keeping every row until the end took about 0.7 kB a row).
TEST(ArvenFaults, BatchMemoryDoesNotGrowWithTheRows)
{
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer holds freed memory back in quarantine, so the peak
    // grows with the work done; the plain build measures the program itself.
    GTEST_SKIP() << "peak memory is not the program's own under AddressSanitizer";
#endif
    long peak[2] = {};
    const int rows[2] = {5000, 50000};
    for (int k = 0; k < 2; ++k) {
        Arven arven;
        write_file(arven.work() / "samples.csv", batch_rows(rows[k]));
        const Outcome outcome =
            arven.run({"date", "--batch", "samples.csv", "--out", "dated.csv", "--coef", BUNDLED, "--to", "1900"});
        EXPECT_EQ(outcome.exit_status, 0) << outcome.err.substr(0, 300);
        const std::string dated = read_file(arven.work() / "dated.csv");
        EXPECT_EQ(std::count(dated.begin(), dated.end(), '\n') - std::count(dated.begin(), dated.end(), '#'),
                  rows[k] + 1);
        EXPECT_NE(dated.find("\ns" + std::to_string(rows[k] - 1) + ","), std::string::npos);
        peak[k] = outcome.peak_rss_kb;
    }
    EXPECT_LT(peak[1] - peak[0], 10 * 1024) << peak[0] << " kB, then " << peak[1] << " kB";
}

// An empty value never stands for a default: every option that names a file
// or a choice refuses one.
TEST(ArvenFaults, EmptyOptionValuesAreErrors)
{
    const std::vector<std::string> curve = {"curve", "--lat", "48.85", "--lon", "2.35"};
    for (const std::string option : {"--model", "--coef", "--out", "--svg", "--format"}) {
        SCOPED_TRACE(option);
        Arven arven;
        std::vector<std::string> arguments = curve;
        arguments.insert(arguments.end(), {option, ""});
        const Outcome outcome = arven.run(arguments);
        EXPECT_NE(outcome.exit_status, 0);
        EXPECT_NE(outcome.err.find(option), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find("empty"), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(arven.unexpected({}), "");
    }
}

// A global model file that is a named pipe without a writer, a device or a
// file of bytes that are not text is refused with one line, promptly, and
// the line shows those bytes escaped.
TEST(ArvenFaults, GlobalModelFilesThatAreNotModelsAreRefused)
{
    Arven arven;
    ASSERT_EQ(::mkfifo((arven.work() / "pipe.model").c_str(), 0600), 0);
    write_file(arven.work() / "bytes.model", "0 20 2\n1 0 3\n0 0 10 20 20\n1 2 3 \x1b]0;owned\x07\xff 5 6 7 8 9\n");
    write_file(arven.work() / "zero.model", "0 20 2\n1 0 3\n0 0 10 20 20\n0 0 0 0 0 0 0 0 0\n");
    const struct {
        const char* model;
        const char* message;
    } cases[] = {
        {"pipe.model", "pipe.model: line 1: the first line must begin with the first epoch"},
        {"/dev/zero", "/dev/zero: is a device, not a model file"},
        {"bytes.model", "a Gauss coefficient '\\x1B]0;owned\\x07\\xFF' is not a finite number"},
        {"zero.model", "all 9 Gauss coefficients are zero: the model has no field"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const Outcome outcome =
            arven.run({"curve", "--lat", "10", "--lon", "10", "--from", "5", "--to", "15", "--model", c.model});
        EXPECT_FALSE(outcome.timed_out);
        expect_error_line(outcome, c.message);
        EXPECT_EQ(outcome.out, "");
    }
}

// Dating with a global model at the extremes its options allow gives finite
// densities and intervals; values beyond them (an error of 1e-200 microtesla
// is no measurement) are refused with the bound, never dated into NaN.
TEST(ArvenFaults, GlobalDatingAtTheExtremesNeverGivesNaN)
{
    const std::vector<std::string> site = {"date",  "--model", "ARCH10k.1", "--lat",      "48",
                                           "--lon", "2",       "--out",     "density.csv"};
    const struct {
        std::vector<std::string> options;
        const char* refusal;  // empty: dated
    } cases[] = {
        {{"--f", "60", "--f-error", "1e-200"}, "--f-error must be at least 0.01 microtesla"},
        {{"--f", "1e200", "--f-error", "3"}, "--f must be a positive number of microtesla, at most 1000"},
        {{"--f", "1e-300", "--f-error", "1e-300"}, "--f-error must be at least 0.01 microtesla"},
        {{"--dec", "10", "--inc", "60", "--a95", "1e-300"}, "--a95 must be at least 0.01 degrees"},
        {{"--f", "1000", "--f-error", "0.01"}, ""},
        {{"--f", "1e-300", "--f-error", "0.01"}, ""},
        {{"--f", "60", "--f-error", "1e300"}, ""},
        {{"--dec", "10", "--inc", "89.999999", "--a95", "0.01", "--f", "1000", "--f-error", "0.01"}, ""},
        {{"--dec", "10", "--inc", "60", "--a95", "0.01", "--model-sigma", "1e300,1e300,1e300"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.options));
        Arven arven;
        std::vector<std::string> arguments = site;
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Outcome outcome = arven.run(arguments);
        if (*c.refusal != '\0') {
            expect_error_line(outcome, c.refusal);
            continue;
        }
        EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
        const std::string density = read_file(arven.work() / "density.csv");
        for (const std::string& text : {outcome.out, density}) {
            EXPECT_EQ(text.find("nan"), std::string::npos) << text.substr(0, 2000);
            EXPECT_EQ(text.find("inf"), std::string::npos) << text.substr(0, 2000);
        }
        EXPECT_NE(outcome.out.find("combined:    "), std::string::npos);
        EXPECT_EQ(outcome.out.find("combined:    \n"), std::string::npos) << outcome.out;
    }
}

// Quoting as in RFC 4180: a quoted field holds separators, doubled quotes and
// line breaks (each kept as a line feed, which the output's field shows as a
// blank; the row is numbered by its first line, the next row by its own); a
// quote inside an unquoted field skips the row naming its line.
TEST(ArvenFaults, BatchQuotingFollowsTheStandard)
{
    Arven arven;
    write_file(arven.work() / "samples.csv",
               "id,lat,lon,dec,inc,a95,note\n"
               "\"Paris,\nkiln 1\",48.85,2.35,5,62,2.5,\"said \"\"old\"\"\"\n"
               "rome,41.9,12.5,-2,55,3,\"two\r\nlines\"\n"
               "bad\"id,41.9,12.5,-2,55,3,x\n"
               "lyon,45.76,4.84,2,60,2.5,plain\n");
    const Outcome outcome = arven.run({"date", "--batch", "samples.csv", "--out", "dated.csv", "--coef", BUNDLED});
    EXPECT_EQ(outcome.exit_status, 2) << outcome.err;
    EXPECT_EQ(outcome.err, "arven: samples.csv:6: row skipped: a quote inside the unquoted field 'bad\"id'\n");
    const std::string dated = read_file(arven.work() / "dated.csv");
    EXPECT_NE(dated.find("\n\"Paris, kiln 1\",48.8500,2.3500,"), std::string::npos) << dated;
    EXPECT_NE(dated.find(",\"said \"\"old\"\"\"\n"), std::string::npos) << dated;
    EXPECT_NE(dated.find("\nrome,"), std::string::npos) << dated;
    EXPECT_NE(dated.find(",two lines\n"), std::string::npos) << dated;
    EXPECT_NE(dated.find("\nlyon,"), std::string::npos) << dated;
    EXPECT_EQ(dated.find("\nkiln 1"), std::string::npos) << "a sample made of the second line";
}

}  // namespace
