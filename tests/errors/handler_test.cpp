// The message handler end to end: each case runs in-process as one run of the
// program with the console bound to scratch files, and checks the console
// bytes and the exit status.

#include "errors/errors.hpp"
#include "errors/value_lines.hpp"
#include "textio/textio.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <unistd.h>

namespace {

// Tests the error-message handler end to end by running each call as its own program run and
// comparing the captured console bytes and exit status against hand-built text. run() binds the
// console to fresh scratch files, runs the body through textio::run_program, and returns the
// status with everything written to the output file. The handler's settings and message table
// outlive a run, so a later summary() still sees reports from earlier runs in the same test. The
// fixture resets the handler before and after each test so that no slot changes or table entries
// leak from one test into the next.
constexpr const char* CRLF = "\r\n";
// Its first CRLF ends the line before it. After a summary entry this gives a blank line, the stop
// line and a closing blank line. After the abort line it gives no blank line before the stop line.
constexpr const char* STOP_TAIL = "\r\nStop - Program terminated.\r\n\r\n";

// The status stays -1 unless run() sets it. Only the output file's bytes are kept; the error file
// is never read.
struct Outcome {
    int status = -1;
    std::string console;
};

// A scratch file opened for reading and writing, removed when closed.
class ScratchFile {
public:
    ScratchFile() : file_(std::tmpfile()) {}
    ~ScratchFile() { std::fclose(file_); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    int fd() const { return fileno(file_); }
    // pread reads from an explicit offset starting at zero, so it needs no rewind of the stream
    // the program wrote through. The loop ends when pread returns zero at end of file, or a
    // negative value.
    std::string contents() const
    {
        std::string out;
        char buf[4096];
        ssize_t n;
        off_t at = 0;
        while ((n = ::pread(fd(), buf, sizeof buf, at)) > 0) {
            out.append(buf, static_cast<std::size_t>(n));
            at += n;
        }
        return out;
    }

private:
    std::FILE* file_;
};

// Every call binds new scratch files, so each Outcome holds only that run's output. A fatal report
// ends the body early, and run_program turns that into the returned status of 1.
Outcome run(const std::function<void()>& body)
{
    ScratchFile in, out, err;
    textio::bind_console({in.fd(), out.fd(), err.fd(), false});
    Outcome o;
    o.status = textio::run_program(body);
    o.console = out.contents();
    return o;
}

// One summary entry as the console shows it: the key, then NERR, LEVEL and
// COUNT right-justified in 10 columns each.
std::string entry_line(const std::string& key20, int nerr, int level, int count)
{
    // Thirty digits plus the terminator fit in 40 bytes. For example, entry_line("SHORT" padded to
    // 20, 2, 0, 1) yields the key followed by nine spaces and 2, nine spaces and 0, nine spaces
    // and 1, then CRLF.
    char numbers[40];
    std::snprintf(numbers, sizeof numbers, "%10d%10d%10d", nerr, level, count);
    return key20 + numbers + CRLF;
}

// The leading CRLF ends the abort line of a fatal report. Where the summary is printed on its own,
// callers drop it with substr(2), so the output starts with the blank line.
const std::string SUMMARY_HEAD = std::string(CRLF) + CRLF + "          ERROR MESSAGE SUMMARY" + CRLF +
                                 "MESSAGE START             NERR     LEVEL     COUNT" + CRLF;

// Every test starts from the handler's initial settings and an empty table.
class Handler : public ::testing::Test {
protected:
    void SetUp() override { errors::XERRESET(); }
    void TearDown() override { errors::XERRESET(); }

    // Prints the summary and keeps the table.
    static std::string summary()
    {
        return run([] {
                   int count = 0;
                   errors::XERTALLY(" ", -1, 0, 0, count);
               })
            .console;
    }
};

TEST_F(Handler, ThetaReportShowsTwelveLinesAndFailsTheRun)
{
    // The message length 26 covers the whole text, but the summary key keeps only its first 20
    // characters. With default settings a level-1 report is fatal.
    const Outcome o = run([] { errors::XERROR("XDLEGF: THETA OUT OF RANGE", 26, 2, 1); });
    const std::string expected = std::string(" ") + CRLF +                                      // 1
                                 "RECOVERABLE ERROR IN..." + CRLF +                             // 2
                                 "XDLEGF: THETA OUT OF RANGE" + CRLF +                          // 3
                                 "ERROR NUMBER =" + std::string(9, ' ') + "2" + CRLF +          // 4
                                 "JOB ABORT DUE TO UNRECOVERED ERROR." + CRLF +                 // 5
                                 CRLF +                                                         // 6
                                 "          ERROR MESSAGE SUMMARY" + CRLF +                     // 7
                                 "MESSAGE START             NERR     LEVEL     COUNT" + CRLF +  // 8
                                 "XDLEGF: THETA OUT OF" + std::string(9, ' ') + "2" + std::string(9, ' ') + "1" +
                                 std::string(9, ' ') + "1" + CRLF +     // 9
                                 CRLF +                                 // 10
                                 "Stop - Program terminated." + CRLF +  // 11
                                 CRLF;                                  // 12
    EXPECT_EQ(o.console, expected);
    // A fatal report is a failed run.
    EXPECT_EQ(o.status, 1);
    // After the run, slot 1 reads back as the number of the last reported error.
    EXPECT_EQ(errors::XERPARM(1, 0, 0), 2);
}

TEST_F(Handler, FatalLevelPrintsItsOwnHeadingAndAbortText)
{
    const Outcome o = run([] { errors::XERROR("SOMETHING BROKE", 15, 7, 2); });
    EXPECT_EQ(o.console, std::string(" ") + CRLF + "FATAL ERROR IN..." + CRLF + "SOMETHING BROKE" + CRLF +
                             "ERROR NUMBER =         7" + CRLF + "JOB ABORT DUE TO FATAL ERROR." + SUMMARY_HEAD +
                             entry_line("SOMETHING BROKE     ", 7, 2, 1) + STOP_TAIL);
    EXPECT_EQ(o.status, 1);
}

TEST_F(Handler, InvalidInputIsAFatalErrorOfTheHandler)
{
    struct Case {
        const char* what;
        int nmsg, nerr, level;
    };
    // These cases are rejected: levels 3 and -2, which lie outside the accepted -1 to 2, an error
    // number of 0, and a message length of 0.
    const Case cases[] = {{"level 3", 5, 1, 3}, {"level -2", 5, 1, -2}, {"nerr 0", 5, 0, 1}, {"nmsg 0", 0, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = run([&] { errors::XERROR("TEXT!", c.nmsg, c.nerr, c.level); });
        // No blank line before the heading, no summary of an empty table.
        EXPECT_EQ(o.console, std::string("FATAL ERROR IN...") + CRLF + "XERROR -- INVALID INPUT" + CRLF +
                                 "JOB ABORT DUE TO FATAL ERROR." + STOP_TAIL);
        EXPECT_EQ(o.status, 1);
    }
}

TEST_F(Handler, InvalidInputSummarisesAndClearsTheTable)
{
    // The warning's entry stays in the table after this run, so the invalid-input run below has
    // something to summarise.
    run([] { errors::XERROR("EARLIER WARNING", 15, 4, 0); });
    const Outcome o = run([] { errors::XERROR("BAD", 3, 0, 0); });
    EXPECT_EQ(o.console, std::string("FATAL ERROR IN...") + CRLF + "XERROR -- INVALID INPUT" + CRLF +
                             "JOB ABORT DUE TO FATAL ERROR." + SUMMARY_HEAD +
                             entry_line("EARLIER WARNING     ", 4, 0, 1) + STOP_TAIL);
    EXPECT_EQ(summary(), "");
}

TEST_F(Handler, PrintLimitSilencesTheEleventhRecoverableReport)
{
    // By the reset values, slot 2 starts at 2, which makes a level-1 report fatal.
    errors::XERPARM(2, 1, 1);  // recoverable errors no longer fatal
    const Outcome o = run([] {
        for (int i = 0; i < 11; ++i) errors::XERROR("XDLEGF: THETA OUT OF RANGE", 26, 2, 1);
    });
    EXPECT_EQ(o.status, 0);  // every call returned
    const std::string one = std::string(" ") + CRLF + "RECOVERABLE ERROR IN..." + CRLF + "XDLEGF: THETA OUT OF RANGE" +
                            CRLF + "ERROR NUMBER =         2";
    std::string ten;
    // The text of one report lacks its final CRLF, so joining ten copies with CRLF and adding one
    // CRLF afterwards gives ten complete reports. The eleventh report prints nothing.
    for (int i = 0; i < 10; ++i) ten += (i ? CRLF : "") + one;
    EXPECT_EQ(o.console, ten + CRLF);
    // The count is 11 even though only ten reports were printed.
    EXPECT_EQ(summary(), SUMMARY_HEAD.substr(2) + entry_line("XDLEGF: THETA OUT OF", 2, 1, 11) + CRLF);
}

TEST_F(Handler, WarningsRespectTheirLimits)
{
    const Outcome o = run([] {
        // A level of -1 prints the first report only. The two repeats add no output.
        for (int i = 0; i < 3; ++i) errors::XERROR("ONCE ONLY", 9, 1, -1);
    });
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.console, std::string(" ") + CRLF + "WARNING MESSAGE...THIS MESSAGE WILL ONLY BE PRINTED ONCE." + CRLF +
                             "ONCE ONLY" + CRLF + "ERROR NUMBER =         1" + CRLF);
}

TEST_F(Handler, KeyIsTheFirstTwentyCharactersWithNumberAndLevel)
{
    // The first two calls share their first 20 characters, error number and level, so they form
    // one entry with count 2. The third differs only in its error number and gets its own entry.
    // "SHORT" is padded with spaces to 20 characters.
    run([] {
        errors::XERROR("XDADJ: SAME FIRST 20 CHARS, TAIL A", 34, 1, 0);
        errors::XERROR("XDADJ: SAME FIRST 20 CHARS, OTHER TAIL", 38, 1, 0);
        errors::XERROR("XDADJ: SAME FIRST 20 CHARS, TAIL A", 34, 2, 0);
        errors::XERROR("SHORT", 5, 2, 0);
    });
    EXPECT_EQ(summary(), SUMMARY_HEAD.substr(2) + entry_line("XDADJ: SAME FIRST 20", 1, 0, 2) +
                             entry_line("XDADJ: SAME FIRST 20", 2, 0, 1) + entry_line("SHORT               ", 2, 0, 1) +
                             CRLF);
}

TEST_F(Handler, FullTableCountsFurtherMessagesAsOthers)
{
    // Ten distinct messages fill the table. The eleventh is then reported three times, and the
    // summary counts those three as others.
    int counts[3] = {};
    run([&] {
        for (int i = 0; i < 10; ++i) {
            const std::string msg = "DISTINCT MESSAGE " + std::to_string(i);
            int count = 0;
            errors::XERTALLY(msg, static_cast<int>(msg.size()), 9, 0, count);
        }
        for (int& count : counts) errors::XERTALLY("THE ELEVENTH", 12, 9, 0, count);
    });
    // Never tabulated, so new (and printable) every time.
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[2], 1);
    std::string expected = SUMMARY_HEAD.substr(2);
    for (int i = 0; i < 10; ++i) {
        std::string key = "DISTINCT MESSAGE " + std::to_string(i);
        key.resize(20, ' ');
        expected += entry_line(key, 9, 0, 1);
    }
    expected += std::string(CRLF) + "OTHER ERRORS NOT INDIVIDUALLY TABULATED=         3" + CRLF + CRLF;
    EXPECT_EQ(summary(), expected);
}

TEST_F(Handler, LongTextPrintsInLinesOfSeventyTwo)
{
    std::string text;
    // 150 letters split into lines of 72, 72 and 6.
    for (int i = 0; i < 150; ++i) text += static_cast<char>('A' + i % 26);
    const Outcome o = run([&] { errors::XERTEXT(text, 150); });
    EXPECT_EQ(o.console, text.substr(0, 72) + CRLF + text.substr(72, 72) + CRLF + text.substr(144) + CRLF);
    EXPECT_EQ(text.substr(144).size(), 6u);
}

TEST_F(Handler, SummaryOfAnEmptyTablePrintsNothing)
{
    EXPECT_EQ(summary(), "");
    // Printing with a message length of 0 on an empty table writes nothing as well.
    const Outcome o = run([] {
        int count = 0;
        errors::XERTALLY(" ", 0, 0, 0, count);
    });
    EXPECT_EQ(o.console, "");
}

TEST_F(Handler, ValueLinesFollowTheMessage)
{
    // The arguments after the level give 2 integers (-3 and 2147483647) and then 2 reals. Integers
    // fill 10 columns and reals use the 8-digit exponent field. -0.000123456785 rounds to
    // .12345679E-03.
    const Outcome o = run([] { errors::XERRVAL("WITH VALUES", 11, 3, 0, 2, -3, 2147483647, 2, 1.5, -0.000123456785); });
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.console,
              std::string(" ") + CRLF + "WARNING IN..." + CRLF + "WITH VALUES" + CRLF +
                  "          IN ABOVE MESSAGE, I1=        -3" + CRLF + "          IN ABOVE MESSAGE, I2=2147483647" +
                  CRLF + "          IN ABOVE MESSAGE, R1=     .15000000E+01" + CRLF +
                  "          IN ABOVE MESSAGE, R2=    -.12345679E-03" + CRLF + "ERROR NUMBER =         3" + CRLF);
}

TEST(HandlerValues, ExponentFormRoundsLikeEveryPrintedNumber)
{
    struct Case {
        double x;
        const char* text;
    };
    // Each field is 18 characters: padding or a sign, a point, 8 digits, then E and two exponent
    // digits, or a signed three-digit exponent. For example, 9.999999951 is .9999999951E+01, and
    // rounding it to 8 digits carries to 1.00000000, so the result is .10000000E+02.
    const Case cases[] = {
        {0.0, "     .00000000E+00"},
        {-0.0, "     .00000000E+00"},
        {1.0, "     .10000000E+01"},
        {0.125, "     .12500000E+00"},
        {9.999999949, "     .99999999E+01"},
        {9.999999951, "     .10000000E+02"},   // carry out of the first digit
        {-123456785.0, "    -.12345679E+09"},  // a half rounds away from zero
        {9.9e98, "     .99000000E+99"},
        {1e99, "     .10000000+100"},  // beyond two exponent digits the E gives way
        {1.0e100, "     .10000000+101"},
        {-2.5e-300, "    -.25000000-299"},
        {std::numeric_limits<double>::denorm_min(), "     .49406565-323"},
        {std::numeric_limits<double>::infinity(), "1#INF............."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(errors::detail::exponent_field(c.x, 8), c.text);
    }
    const auto widths = errors::detail::value_widths();
    EXPECT_EQ(widths.integer, 10);
    EXPECT_EQ(widths.real, 8);
}

TEST_F(Handler, SettingsReturnTheOldValueAndUnitsStayInRange)
{
    // XERPARM returns the slot's previous value. Slot 4 starts at 10, and a third argument of 0
    // only reads the slot.
    EXPECT_EQ(errors::XERPARM(4, 3, 1), 10);
    EXPECT_EQ(errors::XERPARM(4, 0, 0), 3);
    EXPECT_EQ(errors::XERPARM(10, 1, 1), 0);  // no such slot
    // Asking for 7 units leaves XERUNITS reporting 5.
    errors::XERPARM(5, 7, 1);
    int units[5] = {};
    int n = -1;
    errors::XERUNITS(units, n);
    EXPECT_EQ(n, 5);
    errors::XERPARM(5, 2, 1);
    errors::XERPARM(6, 6, 1);
    // Two units that are both the console: every line twice.
    const Outcome o = run([] { errors::XERTEXT("TWICE", 5); });
    EXPECT_EQ(o.console, std::string("TWICE") + CRLF + "TWICE" + CRLF);
    // These calls put slots 4, 5 and 6 back to their reset values of 10, 1 and 0.
    errors::XERPARM(4, 10, 1);
    errors::XERPARM(5, 1, 1);
    errors::XERPARM(6, 0, 1);
}

TEST_F(Handler, ResetRestoresTheInitialSettingsAndEmptiesTheTable)
{
    // These are the values slots 1 to 9 hold after XERRESET. The loop below sets every slot to
    // something else first, so each comparison checks that the reset restored it.
    const int initial[9] = {0, 2, 0, 10, 1, 0, 0, 0, 0};
    for (int slot = 1; slot <= 9; ++slot) errors::XERPARM(slot, 7 + slot, 1);
    int count = 0;
    errors::XERTALLY("A WARNING TO COUNT", 18, 1, 0, count);
    errors::XERTALLY("A WARNING TO COUNT", 18, 1, 0, count);
    ASSERT_EQ(count, 2);

    errors::XERRESET();
    for (int slot = 1; slot <= 9; ++slot) EXPECT_EQ(errors::XERPARM(slot, 0, 0), initial[slot - 1]) << slot;
    EXPECT_EQ(summary(), "");
    // Because the reset emptied the table, the count starts again at 1 rather than continuing from
    // 2.
    errors::XERTALLY("A WARNING TO COUNT", 18, 1, 0, count);
    EXPECT_EQ(count, 1);
}

}  // namespace
