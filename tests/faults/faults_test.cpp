// Faults injected into whole runs of the grid program: the report path a
// directory or a link to a full device, the coefficient file a directory,
// standard streams closed, a coefficient file of ten million numbers, and a
// single line of 100 MB on standard input.  Each run is the real binary in a
// scratch working directory holding the bundled coefficient file; its exit
// status, standard output, standard error, report and peak memory are checked.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "console_session.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

const char* const REPORT = "grid_arven.ma.3.dat";
const char* const COEFFICIENTS = "ARV_coeff_00.inp";
constexpr std::size_t REPORT_RECORDS = 3 + 5 + 46 * 26 + 6;

// Peak resident memory a run may use, in kB: input streams through fixed
// buffers, so even the sanitizer build stays far below this.
constexpr long PEAK_RSS_KB = 50 * 1024;

constexpr int WALL_SECONDS = 60;  // a run still going then has hung: it is killed

using test_support::read_file;

// A scratch directory holding the run's working directory and, beside it, the
// files the run must not see (its console input and output).
class Scratch {
public:
    Scratch() { fs::create_directory(work()); }

    fs::path work() const { return directory_ / "work"; }                       // the run's working directory
    fs::path side(const std::string& name) const { return directory_ / name; }  // files outside it
    void add_bundled_coefficients() const
    {
        fs::copy_file(fs::path(ARVEN_DATA_DIR) / COEFFICIENTS, work() / COEFFICIENTS);
    }

private:
    test_support::ScratchDirectory directory_;
};

using faults::Outcome;

// Which standard streams a run starts without.
struct Closed {
    bool input = false;
    bool output = false;
    bool error = false;
};

// The grid program in the scratch working directory, its standard output
// and error captured beside it.
faults::Child gridrun_child(const Scratch& scratch)
{
    faults::Child child;
    child.argv = {GRIDRUN_BINARY};
    child.working_directory = scratch.work();
    child.output_path = scratch.side("stdout");
    child.error_path = scratch.side("stderr");
    return child;
}

// Runs gridrun in the scratch working directory with standard input read
// from the file `input`, standard output and error captured in files; the
// streams named in `closed` are closed instead.
Outcome run_gridrun(const Scratch& scratch, const fs::path& input, Closed closed = {})
{
    faults::Child child = gridrun_child(scratch);
    child.input_path = input;
    child.close_input = closed.input;
    child.close_output = closed.output;
    child.close_error = closed.error;
    return faults::run(child, WALL_SECONDS);
}

// A file of standard input holding `text`.
fs::path input_file(const Scratch& scratch, const std::string& text)
{
    const fs::path path = scratch.side("stdin");
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::size_t count_records(const std::string& text)
{
    std::size_t records = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++records;
    return records;
}

// The first `records` records of a text, with their CR LF.
std::string first_records(const std::string& text, std::size_t records)
{
    std::size_t end = 0;
    for (std::size_t r = 0; r < records; ++r) end = text.find("\r\n", end) + 2;
    return text.substr(0, end);
}

// A failure's diagnostic: CR LF, "run-time error <code>: <OPERATION> (<file>)",
// CR LF, "- " and a description, CR LF.
void expect_diagnostic(const Outcome& outcome, const std::string& operation_and_file)
{
    EXPECT_EQ(outcome.exit_status, 1) << "signal " << outcome.signal << "; " << outcome.err;
    EXPECT_EQ(outcome.err.rfind("\r\nrun-time error ", 0), 0u) << outcome.err;
    // A bad value is quoted cut short, never whole.
    EXPECT_LT(outcome.err.size(), 1000u);
    EXPECT_NE(outcome.err.find(": " + operation_and_file + "\r\n- "), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.substr(outcome.err.size() < 2 ? 0 : outcome.err.size() - 2), "\r\n") << outcome.err;
}

// The report after the run equals `expected`; a mismatch shows only the
// report's size and beginning, not two whole reports.
void expect_report(const Scratch& scratch, const std::string& expected)
{
    const std::string report = read_file(scratch.work() / REPORT);
    EXPECT_TRUE(report == expected) << "the report has " << report.size() << " bytes, expected " << expected.size()
                                    << "; it begins:\n"
                                    << report.substr(0, 300);
}

// One normal run with the bundled file, as the reference for the others.
class Faults : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Scratch scratch;
        scratch.add_bundled_coefficients();
        normal_ = new Outcome(run_gridrun(scratch, input_file(scratch, "1500\n")));
        normal_report_ = new std::string(read_file(scratch.work() / REPORT));
    }
    static void TearDownTestSuite()
    {
        delete normal_;
        delete normal_report_;
    }
    static const Outcome& normal() { return *normal_; }
    static const std::string& normal_report() { return *normal_report_; }
    static std::string title() { return first_records(*normal_report_, 3); }

    void expect_normal_run(const Outcome& outcome, const Scratch& scratch)
    {
        EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.out, normal().out);
        expect_report(scratch, normal_report());
    }

private:
    static inline Outcome* normal_ = nullptr;
    static inline std::string* normal_report_ = nullptr;
};

TEST_F(Faults, TheReferenceRunIsComplete)
{
    EXPECT_EQ(normal().exit_status, 0) << normal().err;
    EXPECT_EQ(count_records(normal_report()), REPORT_RECORDS);
    const std::string ending = " \r\nStop - Program terminated.\r\n\r\n";
    ASSERT_GE(normal().out.size(), ending.size());
    EXPECT_EQ(normal().out.substr(normal().out.size() - ending.size()), ending);
    EXPECT_LT(normal().peak_rss_kb, PEAK_RSS_KB);
}

TEST_F(Faults, ReportPathIsADirectory)
{
    Scratch scratch;
    scratch.add_bundled_coefficients();
    fs::create_directory(scratch.work() / REPORT);
    const Outcome outcome = run_gridrun(scratch, input_file(scratch, "1500\n"));
    expect_diagnostic(outcome, std::string("OPEN (") + REPORT + ")");
    EXPECT_TRUE(fs::is_directory(scratch.work() / REPORT));
    EXPECT_EQ(outcome.out.find("Stop - Program terminated."), std::string::npos);
}

// A report that is a link is replaced by a file in the working directory;
// the link's target is never written.
TEST_F(Faults, ALinkedReportIsReplacedByAFile)
{
    for (const char* target : {"/dev/full", "../elsewhere.dat"}) {
        SCOPED_TRACE(target);
        Scratch scratch;
        scratch.add_bundled_coefficients();
        test_support::write_file(scratch.side("elsewhere.dat"), "kept\r\n");
        fs::create_symlink(target, scratch.work() / REPORT);
        const Outcome outcome = run_gridrun(scratch, input_file(scratch, "1500\n"));
        expect_normal_run(outcome, scratch);
        EXPECT_FALSE(fs::is_symlink(scratch.work() / REPORT));
        EXPECT_EQ(read_file(scratch.side("elsewhere.dat")), "kept\r\n");
    }
}

TEST_F(Faults, CoefficientFileIsADirectory)
{
    Scratch scratch;
    fs::create_directory(scratch.work() / COEFFICIENTS);
    const Outcome outcome = run_gridrun(scratch, input_file(scratch, "1500\n"));
    expect_diagnostic(outcome, std::string("OPEN (") + COEFFICIENTS + ")");
    // The report keeps what was written before the failure: its title.
    expect_report(scratch, title());
}

TEST_F(Faults, StandardInputClosed)
{
    Scratch scratch;
    scratch.add_bundled_coefficients();
    Closed closed;
    closed.input = true;
    const Outcome outcome = run_gridrun(scratch, fs::path(), closed);
    expect_diagnostic(outcome, "READ (CON)");
    // Whatever descriptor the report got, it holds its title and nothing else.
    expect_report(scratch, title());
}

// Regression: a process started with standard output or standard error
// closed used to open the report on descriptor 1 or 2, and console bytes or
// the diagnostic then landed in the report.  The console stays apart from the
// program's files: a closed standard output is a failed console write (exit
// status 1, WRITE (CON)), and the report keeps exactly what the run wrote.
TEST_F(Faults, StandardOutputOrErrorClosedLeavesTheReportAlone)
{
    {
        SCOPED_TRACE("standard output closed");
        Scratch scratch;
        scratch.add_bundled_coefficients();
        Closed closed;
        closed.output = true;
        const Outcome outcome = run_gridrun(scratch, input_file(scratch, "1500\n"), closed);
        expect_diagnostic(outcome, "WRITE (CON)");
        expect_report(scratch, title());
    }
    {
        SCOPED_TRACE("standard error closed, an epoch that is not a number");
        Scratch scratch;
        scratch.add_bundled_coefficients();
        Closed closed;
        closed.error = true;
        const Outcome outcome = run_gridrun(scratch, input_file(scratch, "abc\n"), closed);
        EXPECT_EQ(outcome.exit_status, 1);
        expect_report(scratch, title());
    }
    {
        SCOPED_TRACE("standard error closed, a normal run");
        Scratch scratch;
        scratch.add_bundled_coefficients();
        Closed closed;
        closed.error = true;
        const Outcome outcome = run_gridrun(scratch, input_file(scratch, "1500\n"), closed);
        EXPECT_EQ(outcome.exit_status, 0);
        EXPECT_EQ(outcome.out, normal().out);
        expect_report(scratch, normal_report());
    }
}

TEST_F(Faults, CoefficientFileOfTenMillionNumbers)
{
    // The bundled file's numbers, then numbers up to ten million in all,
    // written in streaming chunks.
    Scratch scratch;
    scratch.add_bundled_coefficients();
    {
        std::ofstream file(scratch.work() / COEFFICIENTS, std::ios::binary | std::ios::app);
        const std::string line = "1 2 3 4 5 6 7 8 9 0\r\n";  // ten numbers
        std::string chunk;
        for (int i = 0; i < 10000; ++i) chunk += line;
        const long chunks = (10'000'000L - 381L * 18L) / (10L * 10000L) + 1;
        for (long c = 0; c < chunks; ++c) file << chunk;
        ASSERT_TRUE(file.good());
    }
    ASSERT_GT(fs::file_size(scratch.work() / COEFFICIENTS), 20'000'000u);
    const Outcome outcome = run_gridrun(scratch, input_file(scratch, "1500\n"));
    expect_normal_run(outcome, scratch);
    EXPECT_LT(outcome.peak_rss_kb, PEAK_RSS_KB);
    EXPECT_LT(outcome.seconds, 10.0);
}

// A file of one line: `head`, then `bytes` copies of `fill`, then `tail`.
fs::path huge_line(const Scratch& scratch, const std::string& head, char fill, std::size_t bytes,
                   const std::string& tail)
{
    const fs::path path = scratch.side("stdin");
    std::ofstream file(path, std::ios::binary);
    file << head;
    const std::string chunk(1 << 20, fill);
    for (std::size_t done = 0; done < bytes; done += chunk.size()) file << chunk;
    file << tail;
    return path;
}

constexpr std::size_t HUNDRED_MB = 100u << 20;

TEST_F(Faults, EpochFollowedByAHundredMegabytesOnItsLine)
{
    Scratch scratch;
    scratch.add_bundled_coefficients();
    const Outcome outcome = run_gridrun(scratch, huge_line(scratch, "1500 ", '7', HUNDRED_MB, "\n"));
    expect_normal_run(outcome, scratch);
    EXPECT_LT(outcome.peak_rss_kb, PEAK_RSS_KB);
    EXPECT_LT(outcome.seconds, 10.0);
}

TEST_F(Faults, GarbageTokenOfAHundredMegabytes)
{
    Scratch scratch;
    scratch.add_bundled_coefficients();
    const Outcome outcome = run_gridrun(scratch, huge_line(scratch, "", 'x', HUNDRED_MB, "\n"));
    expect_diagnostic(outcome, "READ (CON)");
    expect_report(scratch, title());
    EXPECT_LT(outcome.peak_rss_kb, PEAK_RSS_KB);
    EXPECT_LT(outcome.seconds, 10.0);
}

}  // namespace

namespace {

const std::string EARLIER_REPORT = "an earlier report\r\n";

// The working directory holds the coefficient file and `report` and nothing else.
void expect_only_report(const Scratch& scratch, const std::string& report)
{
    EXPECT_EQ(faults::unexpected_entries(scratch.work(), {COEFFICIENTS, REPORT}), "");
    expect_report(scratch, report);
}

// A named pipe is read as a stream: without a writer it is an empty file at
// once (no wait), with one it is read to its end.  It is never opened for
// writing, nor replaced.
TEST_F(Faults, CoefficientFileIsANamedPipe)
{
    {
        SCOPED_TRACE("no writer");
        Scratch scratch;
        ASSERT_EQ(::mkfifo((scratch.work() / COEFFICIENTS).c_str(), 0644), 0);
        const Outcome outcome = run_gridrun(scratch, input_file(scratch, "1500\n"));
        expect_diagnostic(outcome, std::string("READ (") + COEFFICIENTS + ")");
        EXPECT_NE(outcome.err.find("(the file is empty)"), std::string::npos) << outcome.err;
        EXPECT_LT(outcome.seconds, 10.0);
        EXPECT_TRUE(fs::is_fifo(scratch.work() / COEFFICIENTS));
        expect_report(scratch, title());
    }
    {
        SCOPED_TRACE("a writer that sends the bundled file");
        Scratch scratch;
        const fs::path fifo = scratch.work() / COEFFICIENTS;
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
        const std::string content = read_file(fs::path(ARVEN_DATA_DIR) / COEFFICIENTS);
        // The writer must be connected before the run opens the pipe, or the
        // run rightly sees a pipe without a writer.  A reader held here (that
        // never reads) lets the writer open at once; the writer then says so
        // through `ready` before the run starts.
        const int keep_open = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(keep_open, 0);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            ::close(ready[0]);
            const int fd = ::open(fifo.c_str(), O_WRONLY);
            const char connected = fd >= 0 ? 'y' : 'n';
            if (::write(ready[1], &connected, 1) != 1 || fd < 0) ::_exit(1);
            const bool sent = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
            ::_exit(sent ? 0 : 1);
        }
        ::close(ready[1]);
        char connected = 'n';
        ASSERT_EQ(::read(ready[0], &connected, 1), 1);
        ::close(ready[0]);
        ASSERT_EQ(connected, 'y');
        const Outcome outcome = run_gridrun(scratch, input_file(scratch, "1500\n"));
        ::close(keep_open);
        ::kill(writer, SIGKILL);  // in case the run never read the pipe to its end
        int status = 0;
        ::waitpid(writer, &status, 0);
        expect_normal_run(outcome, scratch);
        EXPECT_TRUE(fs::is_fifo(fifo));
    }
}

// A device would never end (/dev/zero) or would wait for a person (a
// terminal): it is refused with the OPEN diagnostic, at once.
TEST_F(Faults, CoefficientFileIsADevice)
{
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const std::string terminal_path = ::ptsname(terminal);
    for (const std::string& device : {std::string("/dev/zero"), terminal_path}) {
        SCOPED_TRACE(device);
        Scratch scratch;
        fs::create_symlink(device, scratch.work() / COEFFICIENTS);
        const Outcome outcome = run_gridrun(scratch, input_file(scratch, "1500\n"));
        expect_diagnostic(outcome, std::string("OPEN (") + COEFFICIENTS + ")");
        EXPECT_NE(outcome.err.find("it is a device, not a file"), std::string::npos) << outcome.err;
        EXPECT_LT(outcome.seconds, 10.0);
        EXPECT_LT(outcome.peak_rss_kb, PEAK_RSS_KB);
        EXPECT_TRUE(fs::is_symlink(scratch.work() / COEFFICIENTS));
        expect_report(scratch, title());
    }
    ::close(terminal);
}

// Two runs in one directory, pinned to one CPU so that they interleave:
// the report is always one run's whole report, never a mixture.
TEST_F(Faults, ConcurrentRunsNeverMixTheirReports)
{
    Scratch reference;
    reference.add_bundled_coefficients();
    ASSERT_EQ(run_gridrun(reference, input_file(reference, "1900\n")).exit_status, 0);
    const std::string report_1900 = read_file(reference.work() / REPORT);
    ASSERT_NE(report_1900, normal_report());

    Scratch scratch;
    scratch.add_bundled_coefficients();
    const fs::path input_1500 = input_file(scratch, "1500\n");
    const fs::path input_1900 = scratch.side("stdin-1900");
    test_support::write_file(input_1900, "1900\n");
    int last_1500 = 0, last_1900 = 0;
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        faults::Child first = gridrun_child(scratch), second = gridrun_child(scratch);
        first.input_path = input_1500;
        second.input_path = input_1900;
        second.output_path = scratch.side("stdout-2");
        second.error_path = scratch.side("stderr-2");
        first.cpu = second.cpu = 0;
        const pid_t a = faults::spawn(first), b = faults::spawn(second);
        const Outcome one = faults::wait_for(a, first), two = faults::wait_for(b, second);
        ASSERT_EQ(one.exit_status, 0) << one.err;
        ASSERT_EQ(two.exit_status, 0) << two.err;
        const std::string report = read_file(scratch.work() / REPORT);
        ASSERT_TRUE(report == normal_report() || report == report_1900)
            << "a report of " << report.size() << " bytes that is neither run's";
        (report == report_1900 ? last_1900 : last_1500) += 1;
        ASSERT_EQ(faults::unexpected_entries(scratch.work(), {COEFFICIENTS, REPORT}), "");
    }
    ::testing::Test::RecordProperty("last_1500", std::to_string(last_1500));
    ::testing::Test::RecordProperty("last_1900", std::to_string(last_1900));
}

// SIGINT, SIGTERM or SIGHUP while the run waits at the prompt end it by that
// signal and leave the earlier report as it was, with nothing beside it.
TEST_F(Faults, InterruptAtThePromptLeavesTheEarlierReport)
{
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal_number));
        Scratch scratch;
        scratch.add_bundled_coefficients();
        test_support::write_file(scratch.work() / REPORT, EARLIER_REPORT);
        int console[2];
        ASSERT_EQ(::pipe(console), 0);
        faults::Child child = gridrun_child(scratch);
        child.input_fd = console[0];
        const pid_t pid = faults::spawn(child);
        ::close(console[0]);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(WALL_SECONDS);
        while (read_file(child.output_path).find("Give Time") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            ::usleep(2000);
        }
        ::kill(pid, signal_number);
        const Outcome outcome = faults::wait_for(pid, child);
        ::close(console[1]);
        EXPECT_EQ(outcome.signal, signal_number) << "exit status " << outcome.exit_status << "; " << outcome.err;
        expect_only_report(scratch, EARLIER_REPORT);
    }
}

// SIGTERM at moments spread over a whole run: every time, the report is the
// earlier one or the complete new one, and nothing is left beside it.
TEST_F(Faults, InterruptAtAnyMomentLeavesAWholeReport)
{
    const double run_seconds = std::max(normal().seconds, 0.005);
    Scratch scratch;
    scratch.add_bundled_coefficients();
    const fs::path input = input_file(scratch, "1500\n");
    int interrupted = 0, completed = 0;
    constexpr int ROUNDS = 30;
    for (int round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        test_support::write_file(scratch.work() / REPORT, EARLIER_REPORT);
        faults::Child child = gridrun_child(scratch);
        child.input_path = input;
        const pid_t pid = faults::spawn(child);
        ::usleep(static_cast<useconds_t>(run_seconds * 1e6 * round / ROUNDS));
        ::kill(pid, SIGTERM);
        const Outcome outcome = faults::wait_for(pid, child);
        if (outcome.signal == SIGTERM) {
            ++interrupted;
            const std::string report = read_file(scratch.work() / REPORT);
            ASSERT_TRUE(report == EARLIER_REPORT || report == normal_report())
                << "a report of " << report.size() << " bytes after the interrupt";
        } else {
            ++completed;
            ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
            expect_report(scratch, normal_report());
        }
        ASSERT_EQ(faults::unexpected_entries(scratch.work(), {COEFFICIENTS, REPORT}), "");
    }
    ::testing::Test::RecordProperty("interrupted", std::to_string(interrupted));
    ::testing::Test::RecordProperty("completed", std::to_string(completed));
    EXPECT_GT(interrupted, 0);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool ADDRESS_SANITIZER = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool ADDRESS_SANITIZER = true;
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif

// Address-space limits from one too small to start the program up to one
// that lets the run complete: every run in between fails with the memory
// diagnostic and exit status 1, never by a signal (an abort and its core),
// and the report is the earlier one or what the run wrote before the failure.
TEST_F(Faults, SmallAddressSpaceGivesADiagnostic)
{
    if (ADDRESS_SANITIZER) GTEST_SKIP() << "the address sanitizer reserves more address space than any limit here";
    Scratch scratch;
    scratch.add_bundled_coefficients();
    const fs::path input = input_file(scratch, "1500\n");
    // The smallest limit at which the program starts, to within COARSE.
    constexpr long COARSE = 256, FINE = 16, LARGEST = 256 * 1024;
    long limit = 1024;
    auto attempt = [&](long kb) {
        test_support::write_file(scratch.work() / REPORT, EARLIER_REPORT);
        faults::Child child = gridrun_child(scratch);
        child.input_path = input;
        child.address_space_kb = kb;
        return faults::run(child, WALL_SECONDS);
    };
    while (limit < LARGEST && attempt(limit).exit_status == 127) limit += COARSE;
    limit = std::max(1024L, limit - COARSE);
    int memory_failures = 0;
    for (; limit < LARGEST; limit += FINE) {
        SCOPED_TRACE("address space " + std::to_string(limit) + " kB");
        const Outcome outcome = attempt(limit);
        ASSERT_EQ(outcome.signal, 0) << outcome.err;
        ASSERT_FALSE(outcome.timed_out);
        ASSERT_EQ(faults::unexpected_entries(scratch.work(), {COEFFICIENTS, REPORT}), "");
        if (outcome.exit_status == 0) {
            expect_normal_run(outcome, scratch);
            break;
        }
        if (outcome.exit_status == 127) continue;  // the loader could not map the program: it never ran
        ++memory_failures;
        EXPECT_EQ(outcome.exit_status, 1) << outcome.err;
        EXPECT_EQ(outcome.err.rfind("\r\nrun-time error 108: ", 0), 0u) << outcome.err;
        EXPECT_TRUE(outcome.err.ends_with(")\r\n- not enough memory to go on\r\n")) << outcome.err;
        const std::string report = read_file(scratch.work() / REPORT);
        EXPECT_TRUE(report == EARLIER_REPORT ||
                    (normal_report().compare(0, report.size(), report) == 0 && report.ends_with("\r\n")))
            << "a report of " << report.size() << " bytes";
    }
    ::testing::Test::RecordProperty("memory_failures", std::to_string(memory_failures));
    ::testing::Test::RecordProperty("smallest_complete_kb", std::to_string(limit));
    EXPECT_GT(memory_failures, 0);
    EXPECT_LT(limit, LARGEST);
}

// A file system that fills up while the report is written (a small tmpfs,
// where this process may mount one) and a file-size limit on the run: the
// run fails with the WRITE diagnostic and the earlier report stays whole.
TEST_F(Faults, FullFileSystemKeepsTheEarlierReport)
{
    for (const bool tmpfs : {true, false}) {
        SCOPED_TRACE(tmpfs ? "full tmpfs" : "file-size limit");
        Scratch scratch;
        if (tmpfs) {
            const std::uintmax_t coefficients = fs::file_size(fs::path(ARVEN_DATA_DIR) / COEFFICIENTS);
            const std::uintmax_t room = (coefficients + 4095) / 4096 * 4096 + 4096 + 32768;
            const std::string options = "size=" + std::to_string(room);
            if (::mount("tmpfs", scratch.work().c_str(), "tmpfs", 0, options.c_str()) != 0) {
                ::testing::Test::RecordProperty("tmpfs", "not mountable here");
                continue;
            }
        }
        scratch.add_bundled_coefficients();
        test_support::write_file(scratch.work() / REPORT, EARLIER_REPORT);
        faults::Child child = gridrun_child(scratch);
        child.input_path = input_file(scratch, "1500\n");
        if (!tmpfs) child.file_size_bytes = 32768;
        const Outcome outcome = faults::run(child, WALL_SECONDS);
        expect_diagnostic(outcome, std::string("WRITE (") + REPORT + ")");
        EXPECT_NE(outcome.err.find(tmpfs ? "No space left on device" : "File too large"), std::string::npos)
            << outcome.err;
        EXPECT_EQ(outcome.out.find("Stop - Program terminated."), std::string::npos);
        expect_only_report(scratch, EARLIER_REPORT);
        if (tmpfs) ::umount2(scratch.work().c_str(), MNT_DETACH);
    }
}

}  // namespace
