// The executable's command line: help for field users with an example on
// every subcommand, the version, the usage without a subcommand, the shared
// options reaching the commands, and parse errors.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "scratch.hpp"

namespace {

// Result of one run of the executable; status stays -1 when the shell cannot be started or the
// child did not exit normally.
struct Invocation {
    int status = -1;
    std::string out;  // standard output and standard error together
};

// Runs the executable through the shell with `arguments` pasted in unquoted, so callers
// single-quote paths themselves; 2>&1 merges the error stream into `out`.
Invocation arven(const std::string& arguments)
{
    Invocation run;
    FILE* pipe = ::popen((std::string("'" ARVEN_BINARY "' ") + arguments + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    // Reads until fread returns 0, at end of stream or on a read error.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    const int status = ::pclose(pipe);
    // WEXITSTATUS means something only after a normal exit, so a child killed by a signal reports
    // -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(Cli, HelpVersionAndErrors)
{
    // The empty entry tests the top-level help; each subcommand keeps its trailing space so that
    // --help follows as its own word.
    for (const char* sub : {"", "curve ", "date ", "map "}) {
        const Invocation help = arven(std::string(sub) + "--help");
        EXPECT_EQ(help.status, 0) << sub;
        EXPECT_NE(help.out.find("Examples:\n  arven "), std::string::npos) << sub << help.out;
        EXPECT_NE(help.out.find("longitudes in signed degrees east"), std::string::npos) << sub;
        // No words of the grid program's internals.
        for (const char* jargon : {"atan2", "X, Y", "negated", "grid program", " E)", "15 W"}) {
            EXPECT_EQ(help.out.find(jargon), std::string::npos) << sub << jargon;
        }
    }
    const Invocation map = arven("map --help");
    EXPECT_NE(map.out.find("nothing is written to standard output"), std::string::npos) << map.out;
    EXPECT_NE(map.out.find("5, 2.5, 1.25, 1, 0.625, 0.5, 0.3125, 0.25, 0.2, 0.125 or 0.1"), std::string::npos);
    EXPECT_EQ(arven("--version").out, "arven 1.0.0\n");
    const Invocation bare = arven("");
    // A missing subcommand exits with 2, unlike the 1 a failing command gives below.
    EXPECT_EQ(bare.status, 2);
    EXPECT_NE(bare.out.find("Usage: arven"), std::string::npos) << bare.out;
    EXPECT_NE(bare.out.find("Subcommands:"), std::string::npos) << bare.out;
    EXPECT_NE(arven("curve --lat x --lon 2").status, 0);
    EXPECT_NE(arven("curve --lon 2").status, 0) << "--lat is required";
    EXPECT_NE(arven("curve --lat 1 --lat 48 --lon 2").status, 0) << "an option given twice";

    const Invocation far = arven("date --lat 10 --lon 100 --dec 0 --inc 30 --a95 2 --coef '" ARVEN_BUNDLED_COEF "'");
    EXPECT_EQ(far.status, 1);
    // rfind at position 0 matches only at the start, so the message must begin with the error
    // prefix and the site.
    EXPECT_EQ(far.out.rfind("arven: error: site (10.0000, 100.0000) lies 84.39 degrees", 0), 0u) << far.out;
}

TEST(Cli, OptionsReachTheCommands)
{
    arven_test::Scratch dir;
    const std::string out = (dir / "c.csv").string();
    const Invocation run = arven("curve --lat 48.85 --lon 2.35 --from 1000 --to 1010 --step 5 --out '" + out +
                                 "' --coef '" ARVEN_BUNDLED_COEF "'");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "");
    const std::string text = arven_test::read_file(out);
    EXPECT_NE(text.find("# command: arven curve --lat 48.85 --lon 2.35 --from 1000"), std::string::npos) << text;
    // The leading newline anchors each epoch at a row start: 1010 is the last row of 1000 to 1010
    // by 5, and 1015 must not appear.
    EXPECT_NE(text.find("\n1010.00,"), std::string::npos);
    EXPECT_EQ(text.find("\n1015.00,"), std::string::npos);

    // --lon -15 is taken as the option's value, not a new option, and the header keeps the signed
    // longitude.
    const Invocation negative = arven("curve --lat 40 --lon -15 --from 0 --to 0 --coef '" ARVEN_BUNDLED_COEF "'");
    EXPECT_EQ(negative.status, 0) << negative.out;
    EXPECT_NE(negative.out.find("# site: latitude 40.0000, longitude -15.0000 (degrees"), std::string::npos);
}

}  // namespace
