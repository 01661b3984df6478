// Formatted and free-form records: their exact bytes on a text file and on
// the console, and the programming errors a bad format is.
#include "run_fixture.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

using textio::FMTWRITE;
using textio::LSTWRITE;

// The bytes of a file unit after `body` wrote to unit 61.
std::string file_bytes(const std::function<void()>& body)
{
    // file_bytes requires a clean run (status 0, no diagnostic) and reads the file after run_with
    // has returned, when the run has ended.
    ScratchDir dir;
    const RunResult r = run_with("", [&] {
        textio::UNITOPEN(61, "out.dat");
        body();
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    return dir.read("out.dat");
}

// Numeric fields are right-justified in their width and drop a leading zero: F8.1 of 0.0 gives "
// .0". A format stops at the first value descriptor that has no value left, after writing the
// literals before it, so " never" is never written. A doubled quote in a literal writes one quote.
TEST(FormattedRecord, FileRecordsMatchByteForByte)
{
    struct Case {
        std::function<void()> write;
        const char* bytes;
    };
    const Case cases[] = {
        {[] { FMTWRITE(61, "(1X)"); }, "\r\n"},
        {[] { FMTWRITE(61, "(' ')"); }, " \r\n"},
        {[] { FMTWRITE(61, "('Time: ',1F8.1,'AD')", {1900.0}); }, "Time:   1900.0AD\r\n"},
        {[] { FMTWRITE(61, "('Time: ',1F8.1,'AD')", {0.0}); }, "Time:       .0AD\r\n"},
        {[] { FMTWRITE(61, "(' ERROR NUMBER =',I10)", {std::int32_t{1}}); }, " ERROR NUMBER =         1\r\n"},
        {[] {
             // A20 keeps the first 20 characters of a longer text: "XDLEGF: THETA OUT OF".
             FMTWRITE(61, "(1X,A20,3I10)",
                      {"XDLEGF: THETA OUT OF RANGE", std::int32_t{2}, std::int32_t{1}, std::int32_t{1}});
         },
         " XDLEGF: THETA OUT OF         2         1         1\r\n"},
        {[] {
             // A shorter text is right-justified: "SHORT" gets 15 blanks, and with 1X the record
             // opens with 16. 2147483647 fills all 10 columns of its I10, so it touches the 0
             // before it.
             FMTWRITE(61, "(1X,A20,3I10)", {"SHORT", std::int32_t{-3}, std::int32_t{0}, std::int32_t{2147483647}});
         },
         "                SHORT        -3         02147483647\r\n"},
        {[] {
             // A number too wide for its field fills the field with asterisks: 10 needs 2 columns
             // for I1 and -100 needs 4 for I3, giving 1 + 3 asterisks.
             FMTWRITE(61, "(I1,I3)", {std::int32_t{10}, std::int32_t{-100}});
         },
         "****\r\n"},
        {[] { FMTWRITE(61, "('0          ERROR MESSAGE SUMMARY',/,' MESSAGE START')"); },
         "0          ERROR MESSAGE SUMMARY\r\n MESSAGE START\r\n"},
        {[] { FMTWRITE(61, "(1X,A,5X)", {"text "}); }, " text \r\n"},  // trailing nX writes nothing
        {[] { FMTWRITE(61, "('a',3X,/,2X,'b')"); }, "a\r\n  b\r\n"},   // blanks pending at '/' are dropped
        {[] {
             // A literal after the last value descriptor is still written, because the walk only
             // stops at a descriptor with no value.
             FMTWRITE(61, "(A,'=',F6.2,' end')", {"x", 2.5});
         },
         "x=  2.50 end\r\n"},
        {[] { FMTWRITE(61, "(F6.2,' after',F6.2,' never')", {1.0}); }, "  1.00 after\r\n"},
        {[] { FMTWRITE(61, "('it''s')"); }, "it's\r\n"},
        {[] {
             // The repeat count 1 writes one field and 2F12.2 writes two, so the six descriptors
             // take the six values in order.
             FMTWRITE(61, "(1F7.2,1F8.2,1F10.2,1F11.2,2F12.2)", {35.0, -15.0, 2.35, 60.0, 1.23, 2.04});
         },
         "  35.00  -15.00      2.35      60.00        1.23        2.04\r\n"},
        {[] { LSTWRITE(61); }, " \r\n"},
        {[] { LSTWRITE(61, {"Give Time (0 to 1900 AD):"}); }, " Give Time (0 to 1900 AD):\r\n"},
        {[] { LSTWRITE(61, {" "}); }, "  \r\n"},
        {[] {
             // A free-form record on a file starts with one blank and joins texts with no
             // separator, so "a" and "b " give " ab ". With no items the record is the blank
             // alone.
             LSTWRITE(61, {"a", "b "});
         },
         " ab \r\n"},
    };
    // Each case gets a fresh file through file_bytes, so no case sees another's bytes.
    for (const Case& c : cases) EXPECT_EQ(file_bytes(c.write), c.bytes);
}

// In these cases, values from 1 up to 9999999.5 are written in fixed form with 15 decimals, while
// 0.5, 1e7, 1/3 and zeros take the E form with a three-digit exponent. Negative zero is written
// unsigned.
TEST(FreeFormRecord, DoublesInFieldsOf24And25Columns)
{
    struct Case {
        double x;
        const char* text;  // the number as written, before right-justification
    };
    const Case cases[] = {
        {std::numbers::pi / 3, "1.047197551196598"},
        {std::numbers::pi / 2, "1.570796326794897"},
        {0.5, "5.000000000000000E-001"},
        {0.0, "0.000000000000000E+000"},
        {-0.0, "0.000000000000000E+000"},
        {-2.5, "-2.500000000000000"},
        {1e7, "1.000000000000000E+007"},
        {9999999.5, "9999999.500000000000000"},
        {-1e-300, "-1.000000000000000E-300"},
        {123.456, "123.456000000000000"},
        {1.0 / 3.0, "3.333333333333333E-001"},
    };
    for (const Case& c : cases) {
        // After the record's leading blank, a lone number fills 24 columns, so the line has 25 -
        // size blanks before the text.
        const std::string text = c.text;
        std::string one(25 - text.size(), ' ');  // built by appending: no spurious restrict warning
        one += text;
        one += "\r\n";
        EXPECT_EQ(file_bytes([&] { LSTWRITE(61, {c.x}); }), one) << c.x;
        // The first number after a text item also gets 24 columns, and the next one 25.
        const std::string two =
            " THETA: " + std::string(24 - text.size(), ' ') + text + std::string(25 - text.size(), ' ') + text + "\r\n";
        EXPECT_EQ(file_bytes([&] { LSTWRITE(61, {"THETA: ", c.x, c.x}); }), two) << c.x;
    }
}

// Three fields take 1 + 24 + 25 + 25 = 75 columns, and a fourth would reach 100. It therefore
// starts a new record: a leading blank and a 24-column field again.
TEST(FreeFormRecord, OutputPastColumn79ContinuesInANewRecord)
{
    const std::string one = "1.000000000000000";
    const std::string f24 = std::string(24 - one.size(), ' ') + one;
    const std::string f25 = " " + f24;
    EXPECT_EQ(file_bytes([] { LSTWRITE(61, {1.0, 1.0, 1.0, 1.0}); }), " " + f24 + f25 + f25 + "\r\n " + f24 + "\r\n");
}

// Each console record leaves its line open, and the next record's first character decides what
// comes before it. A record starting with '0' adds a blank line, '+' only a carriage return so the
// text overwrites the line, and '1' a form feed. Units 6 and 0 reach the console like CONSOLE.
TEST(ConsoleLineControl, FirstCharacterSelectsTheLineAdvance)
{
    const RunResult r = run_with("", [] {
        LSTWRITE(textio::CONSOLE, {"first"});  // no line open: nothing before it
        FMTWRITE(6, "('0after empty line')");  // open line: CR LF CR LF
        FMTWRITE(0, "(1X)");                   // empty record shows as an empty line
        LSTWRITE(textio::CONSOLE, {" "});      // a line holding one blank
        FMTWRITE(6, "('+over')");
        FMTWRITE(6, "('1page')");
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "first\r\n\r\nafter empty line\r\n\r\n \rover\r\n\f\r \rpage\r\n");
}

// With no line open, '0' gives one line end before the text instead of two.
TEST(ConsoleLineControl, ZeroFirstWithNoLineOpenIsOneLineEnd)
{
    const RunResult r = run_with("", [] { FMTWRITE(6, "('0x')"); });
    EXPECT_EQ(r.out, "\r\nx\r\n");
}

// Each bad format or item type is a programming error. It throws std::logic_error before any byte
// is written, so the file stays empty. EXPECT_THROW catches each throw inside the body, so the run
// itself still ends with status 0.
TEST(FormattedRecord, MalformedFormatsAndMismatchesThrowAndWriteNothing)
{
    ScratchDir dir;
    const std::function<void()> bad[] = {
        [] { FMTWRITE(61, "'no parentheses'"); },
        [] { FMTWRITE(61, "('unterminated)"); },
        [] { FMTWRITE(61, "(F7)", {1.0}); },
        [] { FMTWRITE(61, "(F7.2)", {std::int32_t{1}}); },
        [] { FMTWRITE(61, "(I5)", {1.0}); },
        [] { FMTWRITE(61, "(A)", {1.0}); },
        [] {
            FMTWRITE(61, "('x',/,F7.2)", {1.0, 2.0});
        },  // more values than descriptors
        [] { FMTWRITE(61, "(Q3)"); },
        [] { FMTWRITE(61, "('a''b' 'c')"); },
        [] { FMTWRITE(61, "(1X,)"); },
        [] { FMTWRITE(61, "(X)"); },
        [] { LSTWRITE(61, {std::int32_t{3}}); },
    };
    const RunResult r = run_with("", [&] {
        textio::UNITOPEN(61, "out.dat");
        for (const auto& write : bad) EXPECT_THROW(write(), std::logic_error);
        // Unit 62 was never opened, and writing to it is the same kind of error.
        EXPECT_THROW(FMTWRITE(62, "(1X)"), std::logic_error);  // not connected
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("out.dat"), "");
}

// What the statement wrote after `before` (on the same unit, in the same run)
// and the message of its fault, if any.
std::pair<std::string, std::string> statement_after(const std::function<void()>& before,
                                                    const std::function<void()>& statement)
{
    // The first run gives the bytes `before` writes alone. The second runs it again followed by
    // the statement, so cutting that prefix off leaves what the statement added.
    const std::string prefix = file_bytes(before);
    std::string fault;
    const std::string all = file_bytes([&] {
        before();
        try {
            statement();
        } catch (const std::logic_error& e) {
            // fault stays empty when the statement did not throw, so equal pairs also mean both
            // walks succeeded or both failed with the same message.
            fault = e.what();
        }
    });
    return {all.substr(prefix.size()), fault};
}

// A format used again is replayed from its parsed items: the replay must meet
// any values exactly as a first walk does, faults and their messages included.
TEST(FormattedRecord, ARepeatedFormatGivesWhatItsFirstUseGives)
{
    const char* const row = "(1F7.2,1F8.2,1F10.2,1F11.2,2F12.2)";
    const char* const time = "('Time: ',1F8.1,'AD')";
    const char* const title = "(1X,A20,3I10)";
    const char* const texts = "('a''b',2X,'c',/,I3,/,2X)";
    struct Case {
        std::function<void()> prime;  // a faultless use of the same format
        std::function<void()> statement;
    };
    const Case cases[] = {
        {[&] {
             FMTWRITE(61, row, {35.0, -15.0, 1.5, 2.5, 0.125, 0.105});
         },
         [&] {
             FMTWRITE(61, row, {60.0, 30.0, -0.004, 99.995, 1e4, -0.005});
         }},
        {[&] {
             FMTWRITE(61, row, {35.0, -15.0, 1.5, 2.5, 0.125, 0.105});
         },
         [&] {
             FMTWRITE(61, row, {1.0, 2.0, 3.0});
         }},  // values run out
        {[&] {
             FMTWRITE(61, row, {35.0, -15.0, 1.5, 2.5, 0.125, 0.105});
         },
         [&] {
             FMTWRITE(61, row, {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0});
         }},  // one value too many
        {[&] {
             FMTWRITE(61, row, {35.0, -15.0, 1.5, 2.5, 0.125, 0.105});
         },
         [&] {
             FMTWRITE(61, row, {1.0, 2.0, std::int32_t{3}, 4.0, 5.0, 6.0});
         }},  // wrong type
        {[&] { FMTWRITE(61, time, {1900.0}); }, [&] { FMTWRITE(61, time); }},
        {[&] { FMTWRITE(61, time, {1900.0}); }, [&] { FMTWRITE(61, time, {-0.04}); }},
        {[&] {
             FMTWRITE(61, title, {"abc", std::int32_t{1}, std::int32_t{2}, std::int32_t{3}});
         },
         [&] {
             FMTWRITE(61, title, {"a text of more than twenty characters", std::int32_t{-5}, std::int32_t{0}});
         }},
        {[&] {
             FMTWRITE(61, title, {"abc", std::int32_t{1}, std::int32_t{2}, std::int32_t{3}});
         },
         [&] {
             FMTWRITE(61, title, {"abc", 1.0});
         }},
        {[&] { FMTWRITE(61, texts, {std::int32_t{5}}); }, [&] { FMTWRITE(61, texts, {std::int32_t{-42}}); }},
        {[&] { FMTWRITE(61, texts, {std::int32_t{5}}); }, [&] { FMTWRITE(61, texts); }},
        {[&] { FMTWRITE(61, texts, {std::int32_t{5}}); }, [&] { FMTWRITE(61, texts, {2.0}); }},
        {[&] { FMTWRITE(61, "(1X)"); }, [&] { FMTWRITE(61, "(1X)", {1.0}); }},
    };
    // `other` uses a different format, so the statement meets its own format for the first time.
    // Each case compares that first walk with the walk made after the prime used the same format.
    const auto other = [] { FMTWRITE(61, "('another format')"); };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(statement_after(cases[i].prime, cases[i].statement), statement_after(other, cases[i].statement))
            << "case " << i;
    }
    // -0.004 rounds to ".00" without a sign, while -0.005 gives "-.01", and 1e4 fits in 12 columns
    // as "10000.00".
    EXPECT_EQ(statement_after(cases[0].prime, cases[0].statement).first,
              "  60.00   30.00       .00     100.00    10000.00        -.01\r\n");
    EXPECT_EQ(statement_after(cases[2].prime, cases[2].statement).second,
              "record layer: format (1F7.2,1F8.2,1F10.2,1F11.2,2F12.2) at position 33: more values than value "
              "descriptors");
}

}  // namespace
