// Batch dating: the table reader on the forms users' files take (header by
// name and alias, separators, quoting, line ends, byte-order mark, MagIC
// sites tables) and on bad input (decimal commas, no header, long lines);
// bad rows reported by line and skipped; every good row's summary is the
// single-sample command's.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "formats/batch_table.hpp"
#include "decimal/fixed_text.hpp"
#include "formats/dating_text.hpp"
#include "request/epoch_range.hpp"
#include "request/measurement.hpp"
#include "request/number_values.hpp"
#include "request/region.hpp"
#include "cli/batch_run.hpp"
#include "consumer_readers.hpp"
#include "scratch.hpp"

namespace {

struct Read {
    std::vector<arven::BatchRecord> records;
    std::vector<std::string> extra;
};

// Every record of `text`, read as the batch command reads a file.
Read read_all(const std::string& text)
{
    std::istringstream in(text);
    arven::BatchReader reader(in, "samples.csv");
    Read read;
    read.extra = reader.extra_columns();
    arven::BatchRecord record;
    while (reader.next(record)) read.records.push_back(record);
    return read;
}

// The same two samples, Paris and Madrid, in the forms users' files take.
TEST(BatchReader, ReadsTheFormsUsersFilesTake)
{
    struct Case {
        const char* name;
        std::string text;
        std::size_t first_line;
    };
    const Case cases[] = {
        {"comma, LF", "id,lat,lon,dec,inc,a95\nparis,48.85,2.35,5,62,2.5\nmadrid,40.42,-3.7,3,55,3\n", 2},
        {"CR LF, blanks, no final line end",
         "id, lat, lon, dec, inc, a95\r\nparis , 48.85,2.35, 5,62,2.5\r\n"
         "madrid,40.42,-3.7,3,55,3",
         2},
        {"CR only", "id,lat,lon,dec,inc,a95\rparis,48.85,2.35,5,62,2.5\rmadrid,40.42,-3.7,3,55,3\r", 2},
        {"byte-order mark, semicolons, aliases in capitals",
         "\xEF\xBB\xBFSample;Latitude;LONGITUDE;D;I;Alpha95\r\nparis;48.85;2.35;5;62;2.5\r\nmadrid;40.42;-3.7;3;55;"
         "3\r\n",
         2},
        {"tabs, columns reordered, comments and empty rows",
         "# exported\nname\ta95\tinc\tdec\tlong\tlat\n\t\t\t\t\t\nparis\t2.5\t62\t5\t2.35\t48.85\n\n"
         "# next\nmadrid\t3\t55\t3\t-3.7\t40.42\n",
         4},
        {"MagIC sites table",
         "tab\tsites\nsite\tlocation\tlat\tlon\tdir_dec\tdir_inc\tdir_alpha95\n"
         "paris\tFrance\t48.85\t2.35\t5\t62\t2.5\nmadrid\tSpain\t40.42\t-3.7\t3\t55\t3\n",
         3},
        {"quoted fields",
         "\"id\",\"lat\",\"lon\",\"dec\",\"inc\",\"a95\"\n\"paris\",\"48.85\",2.35,5,62,2.5\n"
         "madrid,40.42,\"-3.7\",3,55,3\n",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read read = read_all(c.text);
        ASSERT_EQ(read.records.size(), 2u);
        for (const auto& r : read.records) EXPECT_EQ(r.problem, "");
        const arven::BatchSample& paris = read.records[0].sample;
        const arven::BatchSample& madrid = read.records[1].sample;
        EXPECT_EQ(paris.id, "paris");
        EXPECT_EQ(paris.line, c.first_line);
        EXPECT_EQ(paris.lat, 48.85);
        EXPECT_EQ(paris.lon, 2.35);
        EXPECT_EQ(paris.measurement.dec, 5.0);
        EXPECT_EQ(paris.measurement.inc, 62.0);
        EXPECT_EQ(paris.measurement.a95, 2.5);
        EXPECT_EQ(madrid.id, "madrid");
        EXPECT_EQ(madrid.lon, -3.7);
        EXPECT_EQ(madrid.measurement.a95, 3.0);
    }
}

// Files larger than the reader's block of 64 KiB: rows and their line ends
// (LF, CR LF, CR) across the block's end, wherever it falls (the shifts move
// every byte of three rows over it), and long lines (the longest allowed and
// one byte more) that span two blocks.
TEST(BatchReader, LinesAcrossTheReadersBlocks)
{
    const std::string header = "id,lat,lon,dec,inc,a95\n";
    const char* const line_ends[] = {"\n", "\r\n", "\r"};
    for (std::size_t shift = 0; shift < 64; ++shift) {
        SCOPED_TRACE("shift " + std::to_string(shift));
        // A comment that moves every later byte by `shift`.
        std::string text = header + "#" + std::string(shift, 'x') + "\n";
        std::size_t line = 2;
        std::vector<std::pair<std::string, std::size_t>> expected;  // id and line of each sample
        for (std::size_t k = 0; text.size() < 200000; ++k) {
            if (k == 100) {
                // The longest line allowed, then one byte more: a row of it
                // with its padding in a carried-on comment column is refused
                // as too long; a comment line of exactly the limit is passed over.
                text += "#" + std::string(arven::MAX_BATCH_LINE - 1, 'c') + "\r\n";
                ++line;
                text += "long," + std::string(arven::MAX_BATCH_LINE, '9') + "\n";
                expected.emplace_back("", ++line);
            }
            const std::string id = 's' + std::to_string(k);
            text += id + ",45," + std::to_string(k % 10) + ",3,60,2.5" + line_ends[k % 3];
            expected.emplace_back(id, ++line);
        }
        const Read read = read_all(text);
        ASSERT_EQ(read.records.size(), expected.size());
        for (std::size_t r = 0; r < expected.size(); ++r) {
            const arven::BatchRecord& record = read.records[r];
            EXPECT_EQ(record.line, expected[r].second);
            if (expected[r].first.empty()) {
                EXPECT_EQ(record.problem, "the line is longer than 64 KiB (65536 bytes)");
                continue;
            }
            ASSERT_EQ(record.problem, "") << expected[r].first;
            EXPECT_EQ(record.sample.id, expected[r].first);
            EXPECT_EQ(record.sample.lon, static_cast<double>(r > 100 ? (r - 1) % 10 : r % 10));
        }
    }
}

TEST(BatchReader, OtherColumnsAreCarriedAndQuotingRoundTrips)
{
    const std::string ids[] = {"kiln 3, floor", "the \"red\" hearth", " padded ", "plain", "semi;colon"};
    std::string text = "context,id,lat,lon,dec,inc,a95,note\n";
    for (const std::string& id : ids) {
        text += arven::csv_field("note " + id) + "," + arven::csv_field(id) + ",48.85,2.35,5,62,2.5,x\n";
    }
    // A trailing carried column may be left out, as spreadsheets do.
    text += "c,short,48.85,2.35,5,62,2.5\n";
    const Read read = read_all(text);
    ASSERT_EQ(read.extra, (std::vector<std::string>{"context", "note"}));
    ASSERT_EQ(read.records.size(), std::size(ids) + 1);
    EXPECT_EQ(read.records.back().problem, "");
    EXPECT_EQ(read.records.back().sample.extra, (std::vector<std::string>{"c", ""}));
    for (std::size_t k = 0; k < std::size(ids); ++k) {
        EXPECT_EQ(read.records[k].problem, "");
        EXPECT_EQ(read.records[k].sample.id, ids[k]);
        EXPECT_EQ(read.records[k].sample.extra, (std::vector<std::string>{"note " + ids[k], "x"}));
    }
    EXPECT_EQ(arven::csv_field("a \"b\", c"), "\"a \"\"b\"\", c\"");
}

// Spreadsheet exports as people have them: decimal commas with ';' or tab
// between fields, separators after the last field, units after the header
// names, MagIC's [0, 360) longitudes, and Latin-1/Windows-1252 text decoded
// into UTF-8 (or refused, naming the line, where that encoding has no
// character).
TEST(BatchReader, SpreadsheetExportsAsPeopleHaveThem)
{
    struct Case {
        const char* name;
        std::string text;
        std::string id;  // of the one sample, as UTF-8
    };
    const Case cases[] = {
        {"semicolons, decimal commas, trailing separators, units",
         "Sample;Lat (\xC2\xB0N);Lon (\xC2\xB0E);Dec [deg];Inc [deg];a95 (deg);\n"
         "kiln;48,85;-3,7;5,5;62;2,5;\n",
         "kiln"},
        {"tabs and decimal commas", "id\tlat\tlon\tdec\tinc\ta95\t\t\nkiln\t48,85\t-3,7\t5,5\t62\t2,5\t\t\n", "kiln"},
        {"MagIC longitude in [0, 360)", "id,lat,lon,dec,inc,a95\nkiln,48.85,356.3,5.5,62,2.5\n", "kiln"},
        {"Latin-1", "id;lat;lon;dec;inc;a95\nch\xE2teau;48,85;-3,7;5,5;62;2,5\n", "ch\xC3\xA2teau"},
        {"Windows-1252",
         "id;lat;lon;dec;inc;a95\n\x93"
         "four\x94 \x80;48,85;-3,7;5,5;62;2,5\n",
         "\xE2\x80\x9C"
         "four\xE2\x80\x9D \xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read read = read_all(c.text);
        ASSERT_EQ(read.records.size(), 1u);
        const arven::BatchRecord& r = read.records[0];
        EXPECT_EQ(r.problem, "");
        EXPECT_EQ(r.sample.id, c.id);
        EXPECT_EQ(r.sample.lat, 48.85);
        EXPECT_EQ(r.sample.lon, std::string(c.name).find("MagIC") == 0 ? 356.3 - 360.0 : -3.7);
        EXPECT_EQ(r.sample.measurement.dec, 5.5);
        EXPECT_EQ(r.sample.measurement.a95, 2.5);
        EXPECT_TRUE(read.extra.empty()) << read.extra.size();
    }
    // A byte that is neither UTF-8 nor Windows-1252 is refused with its line;
    // in the header it refuses the file.
    const Read bad = read_all("id;lat;lon;dec;inc;a95\nk\x81;48;2;5;62;2\nok;48;2;5;62;2\n");
    ASSERT_EQ(bad.records.size(), 2u);
    EXPECT_EQ(bad.records[0].line, 2u);
    EXPECT_EQ(bad.records[0].problem,
              "the line is neither UTF-8 nor Windows-1252/Latin-1 text (byte 0x81); save the table as UTF-8");
    EXPECT_EQ(bad.records[1].problem, "");
    try {
        read_all("id;lat\x8D;lon;dec;inc;a95\n");
        ADD_FAILURE() << "a header that is no text is refused";
    } catch (const arven::Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("samples.csv:1: the line is neither UTF-8", 0), 0u) << e.what();
    }
    // Still refused: a field with text beyond the header's.
    EXPECT_EQ(read_all("id;lat;lon;dec;inc;a95\nk;48;2;5;62;2;x\n").records[0].problem,
              "expected 6 fields as in the header, found 7");
}

// Rows that cannot be read are problems with their line; the message shows
// at most about 40 characters of the field.
TEST(BatchReader, BadRowsAreProblemsWithTheirLine)
{
    const std::string long_word(500, 'x');
    const std::string text =
        "id;lat;lon;dec;inc;a95\n"
        "a;48,85;2.35;5;62;2.5\n"
        "b;48.85;2.35;5;62\n"
        "c;48.85;" +
        long_word +
        ";5;62;2.5\n"
        "d;48.85;2.35;;62;2.5\n"
        "e\"e;48.85;2.35;5;62;2.5\n"
        "\"f\"x;48.85;2.35;5;62;2.5\n"
        "g;48.85;2.35;5;62;2.5;" +
        std::string(70000, '9') +
        "\n"
        ";48.85;2.35;5;62;2.5\n"
        "h;48.85;+-2.35;5;62;2.5\n"
        "i;48.85;2.35;" +
        std::string(400, '3') +
        "e-3;62;2.5\n"
        "tiny;48.85;2.35;1e-400;62;2.5\n"
        "ok;48.85;2.35;5;62;2.5\n"
        "\"z;48.85;2.35;5;62;2.5\n"
        "y;48.85;2.35;5;62;2.5\n";
    const Read read = read_all(text);
    struct Expected {
        std::size_t line;
        std::string problem;
    };
    const Expected expected[] = {
        // With semicolons between fields a decimal comma is unambiguous.
        {2, ""},
        {3, "expected 6 fields as in the header, found 5"},
        {4, "lon '" + std::string(37, 'x') + "...' is not a number"},
        {5, "dec is empty"},
        {6, "a quote inside the unquoted field 'e\"e'"},
        {7, "text after the closing quote of \"f\""},
        {8, "the line is longer than 64 KiB (65536 bytes)"},
        {9, "the id is empty"},
        {10, "lon '+-2.35' is not a number"},
        // 400 digits times 1e-3 overflow, though the exponent is negative.
        {11, "dec '" + std::string(37, '3') + "...' is not a number"},
        // Below the smallest double: zero, as the command line reads it.
        {12, ""},
        {13, ""},
        // A quoted field goes on over line ends, here to the end of the file.
        {14, "a quoted field opened on this line is not closed before the end of the file"},
    };
    ASSERT_EQ(read.records.size(), std::size(expected));
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        EXPECT_EQ(read.records[k].line, expected[k].line);
        EXPECT_EQ(read.records[k].problem, expected[k].problem);
    }
    EXPECT_EQ(read.records[10].sample.measurement.dec, 0.0);
    EXPECT_EQ(read.records[0].sample.lat, 48.85);
    EXPECT_EQ(arven::excerpt(std::string(50, 'a') + "\n"), std::string(37, 'a') + "...");
    EXPECT_EQ(arven::excerpt("a\tb\x1b"), "a?b?");
    // A comma-separated row split by decimal commas says what is likely wrong.
    EXPECT_EQ(read_all("id,lat,lon,dec,inc,a95\na,48,85,2,35,5,62,2,5\n").records[0].problem,
              "expected 6 fields as in the header, found 9 (decimal commas? numbers need a decimal point)");
}

TEST(BatchReader, FilesWithoutAUsableHeaderAreRefused)
{
    struct Case {
        std::string text, message;
    };
    const Case cases[] = {
        {"", "samples.csv: no header row; expected a header row such as id,lat,lon,dec,inc,a95"},
        {"# only a comment\n\n", "samples.csv: no header row"},
        {"paris,48.85,2.35,5,62,2.5\n",
         "samples.csv:1: the first line \"paris,48.85,2.35,5,62,2.5\" is not a "
         "header row; expected a header row such as id,lat,lon,dec,inc,a95"},
        {"id,lat,lon,dec,inc,alpha\n",
         "samples.csv:1: the header has no a95 column (accepted names: a95, alpha95, "
         "dir_alpha95)"},
        {"site,name,lat,lon,dec,inc,a95\n", "samples.csv:1: the header names two id columns, 'site' and 'name'"},
        {"tab\tspecimens\nspecimen\tdir_dec\n",
         "samples.csv:1: a MagIC 'specimens' table; batch dating reads a "
         "MagIC sites table"},
        {std::string(70000, 'i') + "\n", "samples.csv:1: the line is longer than 64 KiB"},
    };
    for (const Case& c : cases) {
        try {
            std::istringstream in(c.text);
            arven::BatchReader reader(in, "samples.csv");
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const arven::Error& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
            EXPECT_LT(std::string(e.what()).size(), 400u);
        }
    }
}

const char* const BATCH =
    "id,lat,lon,dec,inc,a95\r\n"
    "# a comment\n"
    "paris-1, 48.85, 2.35, 4.5, 63.0, 2.5\n"
    "\n"
    "rome-1,41.9,12.5,-2.0,55.0,3.0\n"
    "short,41.9,12.5,-2.0,55.0\n"
    "word,41.9,twelve,-2.0,55.0,3.0\n"
    "steep,41.9,12.5,-2.0,91.0,3.0\n"
    "tokyo,35.7,139.7,-7.0,49.0,3.0\n"
    "paris-2,48.85,2.35,150.0,-30.0,2.0\n"
    "berlin-1,52.5,13.4,+1e1,66.5,1.5\n"
    "gabes,33.9,10.1,1.0,50.0,3.0\n";

// Samples of one site scattered through the file, bad rows and sites outside
// the cap among them: the output is in input order and the same bytes for any
// number of threads and any window, and each row is the dating of its sample
// alone.
TEST(Batch, SameOutputInInputOrderForAnyNumberOfThreads)
{
    const double sites[][2] = {{48.85, 2.35},
                               {41.9, 12.5},
                               {52.5, 13.4},
                               {37.98, 23.73},
                               {35.7, 139.7},
                               {55.7, 12.6},
                               {40.4, -3.7},
                               {48.85, 2.3500000000000001},
                               {48.850000000000001, 2.35}};
    std::string text = "id,lat,lon,dec,inc,a95\n";
    for (int i = 0; i < 60; ++i) {
        const auto& s = sites[(i * 7) % 9];
        char row[160];
        std::snprintf(row, sizeof row, "s%d,%.17g,%.17g,%.2f,%.2f,%.2f\n", i, s[0], s[1], -10.0 + (i * 37) % 25,
                      55.0 + (i * 13) % 15, i % 11 == 3 ? -1.0 : 1.5 + (i % 4));
        text += row;
        if (i % 17 == 5) text += "broken,row\n";
    }
    std::istringstream in(text);
    arven::BatchReader reader(in, "samples.csv");
    const arven::BatchInput input = arven::read_batch(reader);
    const arven::Model& model = arven_test::bundled_model();
    const arven::Provenance provenance = arven::provenance_of(model, "test");
    const arven::EpochRange range{0, 1900, 1};
    const auto run = [&](unsigned threads) {
        return arven::run_batch(model, range, 0.95, input, provenance, arven::BatchFormat::Csv, threads);
    };
    const arven::BatchOutput one = run(1);
    for (unsigned threads : {2u, 3u, 0u}) {
        const arven::BatchOutput many = run(threads);
        EXPECT_EQ(many.text, one.text) << threads << " threads";
        ASSERT_EQ(many.notices.size(), one.notices.size());
        for (std::size_t k = 0; k < one.notices.size(); ++k) {
            EXPECT_EQ(many.notices[k].line, one.notices[k].line);
            EXPECT_EQ(many.notices[k].message, one.notices[k].message);
        }
    }
    // Streamed a window at a time (the windows overlapping on several
    // threads: one dated while the one before is written), for windows of
    // one sample to all of them: the same text and notices.
    for (const std::size_t window : {std::size_t{1}, std::size_t{5}, std::size_t{16}, std::size_t{1000}}) {
        for (const unsigned threads : {1u, 2u, 0u}) {
            SCOPED_TRACE(testing::Message() << "window " << window << ", " << threads << " threads");
            std::istringstream again(text);
            arven::BatchReader streamed(again, "samples.csv");
            std::string out;
            std::vector<arven::BatchNotice> notices;
            const arven::BatchSink sink{[&](std::string_view piece) { out += piece; },
                                        [&](const arven::BatchNotice& n) { notices.push_back(n); }};
            const arven::BatchCounts counts = arven::stream_batch(model, range, 0.95, streamed, provenance,
                                                                  arven::BatchFormat::Csv, sink, threads, window);
            EXPECT_EQ(out, one.text);
            EXPECT_EQ(counts.dated, one.dated);
            EXPECT_EQ(counts.skipped, one.skipped);
            ASSERT_EQ(notices.size(), one.notices.size());
            for (std::size_t k = 0; k < notices.size(); ++k) {
                EXPECT_EQ(notices[k].line, one.notices[k].line);
                EXPECT_EQ(notices[k].message, one.notices[k].message);
            }
        }
    }

    // Notices in line order: unreadable rows, bad a95 values, the site
    // outside the cap, warnings.
    for (std::size_t k = 1; k < one.notices.size(); ++k) EXPECT_LE(one.notices[k - 1].line, one.notices[k].line);

    // Rows in input order, each equal to the sample dated on its own.
    const arven::PlacedEpochs table = arven::placed_epochs(model, arven::epochs_of(range));
    const std::string header = arven::batch_header({}) + "\n";
    std::size_t at = one.text.find(header) + header.size();
    std::size_t dated = 0;
    for (const arven::BatchSample& s : input.samples) {
        if (::model::cap_distance(s.lat, s.lon) > arven::CAP_HALF_ANGLE || s.measurement.a95 <= 0.0) continue;
        const std::string row =
            arven::batch_row(s, arven::date_at_site(arven::make_site(s.lat, s.lon), table, s.measurement));
        ASSERT_EQ(one.text.compare(at, row.size() + 1, row + "\n"), 0) << row;
        at += row.size() + 1;
        ++dated;
    }
    EXPECT_EQ(at, one.text.size());
    EXPECT_GT(dated, 40u);
    EXPECT_EQ(one.dated, dated);
    EXPECT_EQ(one.skipped, input.problems.size() + (input.samples.size() - dated));
}

TEST(Batch, EachGoodRowEqualsTheSingleSampleCommand)
{
    arven_test::Scratch dir;
    arven_test::write_file(dir / "samples.csv", BATCH);
    arven::DateOptions batch;
    batch.batch = (dir / "samples.csv").string();
    batch.range = {0, 1900, 1};
    const auto outcome = arven_test::run_date(arven_test::common_options(), batch);
    EXPECT_EQ(outcome.status, arven::EXIT_ROWS_SKIPPED);
    const std::string prefix = "arven: " + batch.batch + ":";
    const std::string err = outcome.err;
    EXPECT_EQ(err.substr(0, err.find(prefix + "9:")),
              prefix + "6: row skipped: expected 6 fields as in the header, found 5\n" + prefix +
                  "7: row skipped: lon 'twelve' is not a number\n" + prefix +
                  "8: row skipped: inclination must lie strictly between -90 and 90 degrees, got 91.0000\n");
    EXPECT_NE(err.find(prefix + "9: row skipped: site (35.7000, 139.7000) lies"), std::string::npos) << err;
    EXPECT_NE(err.find(prefix + "10: warning: the measured direction is far from the model at every epoch"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find(prefix + "12: warning: the site (latitude 33.9000, longitude 10.1000) lies outside the "
                                "region the model is meant for"),
              std::string::npos)
        << err;

    std::vector<std::string> rows;
    for (std::size_t start = outcome.out.find("\nid,") + 1, end;
         (end = outcome.out.find('\n', start)) != std::string::npos; start = end + 1) {
        rows.push_back(outcome.out.substr(start, end - start));
    }
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], "id,lat,lon,dec,inc,a95,combined,declination,inclination,mode,median,chi2,p");

    const char* const ids[] = {"paris-1", "rome-1", "paris-2", "berlin-1", "gabes"};
    const arven::Measurement measured[] = {{4.5, 63, 2.5}, {-2, 55, 3}, {150, -30, 2}, {10, 66.5, 1.5}, {1, 50, 3}};
    const double sites[][2] = {{48.85, 2.35}, {41.9, 12.5}, {48.85, 2.35}, {52.5, 13.4}, {33.9, 10.1}};
    for (std::size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(ids[k]);
        arven::DateOptions single;
        single.lat = sites[k][0];
        single.lon = sites[k][1];
        single.dec = measured[k].dec;
        single.inc = measured[k].inc;
        single.a95 = measured[k].a95;
        const auto one = arven_test::run_date(arven_test::common_options(), single);
        ASSERT_EQ(one.status, 0) << one.err;
        // The row carries the same three interval texts and mode as the summary.
        const std::string& row = rows[k + 1];
        for (const char* label : {"  combined:    ", "  declination: ", "  inclination: ", "mode "}) {
            const std::size_t at = one.out.find(label);
            ASSERT_NE(at, std::string::npos);
            const std::size_t from = at + std::string(label).size();
            std::string text = one.out.substr(from, one.out.find_first_of("\n", from) - from);
            if (std::string(label) == "mode ") text = "," + text.substr(0, text.find(" AD")) + ",";
            EXPECT_NE(row.find(text), std::string::npos) << row << " / " << text;
        }
        EXPECT_EQ(row.rfind(std::string(ids[k]) + ",", 0), 0u) << row;
    }
}

// A summary row is its fields as each is written on its own: the id and the
// carried fields quoted as CSV needs, the numbers as "%.*f" writes them
// (huge ones whole), each interval text quoted when it lists several
// intervals, the p-value as "%.3g" writes it.
TEST(Batch, RowIsItsFieldsWrittenOneByOne)
{
    const auto printf_text = [](const char* format, int decimals, double x) {
        char text[400];
        std::snprintf(text, sizeof text, format, decimals, x);
        return std::string(text);
    };
    const std::vector<arven::Interval> interval_lists[] = {
        {},
        {{1200, 1333, true, false}},
        {{0, 551, true, false}, {598, 617, false, false}},
        {{-12.5, 40.25, false, false}, {598, 617, false, false}, {1850, 1900, false, true}},
    };
    const struct {
        std::string id;
        double lat, lon, dec, inc, a95;
        std::vector<std::string> extra;
        int decimals;
        double mode, min_chi2, p;
    } cases[] = {
        {"s1", 48.85, 2.35, 4.5, 63, 2.5, {}, 0, 285, 0.39, 0.824},
        {"a, \"b\"", -0.00001, -2.99995, -180, -89.999, 0.005, {"", " lead", "x\ny"}, 1, 1900, 7.89, 0.0194},
        {" x",
         1e300,
         -1.7976931348623157e308,
         360,
         0.125,
         179.995,
         {std::string(500, ';')},
         6,
         1000.0000005,
         1e20,
         2.34e-10},
        {"tail\t", 0.0, -0.0, 0.05, -0.005, 1e-300, {"plain"}, 4, -0.00004, 0.0, 0.0},
        {"q", 45, 8, 10, 60, 2, {"\"\"\"", "1"}, 2, 1234.565, 1e-5, 1.0},
    };
    for (const auto& c : cases) {
        for (std::size_t lists = 0; lists < std::size(interval_lists); ++lists) {
            SCOPED_TRACE(c.id + " with interval lists from " + std::to_string(lists));
            arven::BatchSample s;
            s.id = c.id;
            s.lat = c.lat;
            s.lon = c.lon;
            s.measurement = {c.dec, c.inc, c.a95};
            s.extra = c.extra;
            arven::DatingResult r;
            r.epoch_decimals = c.decimals;
            r.combined.hpd = interval_lists[lists];
            r.dec.hpd = interval_lists[(lists + 1) % std::size(interval_lists)];
            r.inc.hpd = interval_lists[(lists + 2) % std::size(interval_lists)];
            r.combined.mode = c.mode;
            r.combined.median = -c.mode;
            r.combined.min_chi2 = c.min_chi2;
            r.combined.p_value = c.p;

            // The fields one by one, joined by commas.
            std::vector<std::string> fields = {arven::csv_field(c.id)};
            for (const auto& [x, decimals] : {std::pair{c.lat, 4}, std::pair{c.lon, 4}, std::pair{c.dec, 2},
                                              std::pair{c.inc, 2}, std::pair{c.a95, 2}}) {
                fields.push_back(arven::fixed(x, decimals));
            }
            for (const arven::Density* d : {&r.combined, &r.dec, &r.inc}) {
                fields.push_back(arven::csv_field(arven::intervals_text(d->hpd, c.decimals)));
            }
            fields.push_back(arven::fixed(c.mode, c.decimals));
            fields.push_back(arven::fixed(-c.mode, c.decimals));
            fields.push_back(arven::fixed(c.min_chi2, 2));
            fields.push_back(printf_text("%.*g", 3, c.p));
            for (const std::string& field : c.extra) fields.push_back(arven::csv_field(field));
            std::string want;
            for (const std::string& field : fields) {
                if (!want.empty()) want += ',';
                want += field;
            }
            EXPECT_EQ(arven::batch_row(s, r), want);
        }
    }
}

// Datings as MagIC sites tables, one sample and a batch read from a sites
// table, load in the database's reader with the archaeomagnetic age columns.
TEST(Batch, MagicDatingTablesLoadInTheDatabasesReader)
{
    arven_test::Scratch dir;
    auto common = arven_test::common_options();
    arven::DateOptions single = arven_test::paris_measurement();
    single.lon = -1.5;
    single.format = "magic";
    const auto one = arven_test::run_date(common, single);
    ASSERT_EQ(one.status, 0) << one.err;
    arven_test::MagicTable table = arven_test::read_magic(one.out);
    arven_test::check_magic_sites(table);
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].at("lon"), "358.5000");
    EXPECT_EQ(table.rows[0].at("method_codes"), "GM-PMAG-ARCH");
    EXPECT_EQ(table.rows[0].at("age_unit"), "Years Cal AD (+/-)");
    EXPECT_NE(table.rows[0].at("description").find("95 % highest-density intervals"), std::string::npos);
    // Paris's direction dates to two separate intervals: age is the mode,
    // age_low and age_high the interval holding it (not the span of both),
    // and the description lists both with their probabilities.
    const auto& row = table.rows[0];
    const std::string& description = row.at("description");
    const std::size_t listed = description.find("(probability of each): ");
    ASSERT_NE(listed, std::string::npos) << description;
    const std::string intervals = description.substr(listed + 23, description.find(';', listed) - listed - 23);
    ASSERT_NE(intervals.find(" %), "), std::string::npos) << "two intervals: " << intervals;
    const std::string second = intervals.substr(intervals.find(" %), ") + 5);
    const double age = std::stod(row.at("age")), low = std::stod(row.at("age_low")),
                 high = std::stod(row.at("age_high"));
    EXPECT_LE(low, age);
    EXPECT_LE(age, high);
    EXPECT_EQ(second.substr(0, second.find(" AD")), row.at("age_low") + " - " + row.at("age_high")) << intervals;
    EXPECT_GT(low, std::stod(intervals.substr(0, intervals.find(" - ")))) << "not the span of all intervals";

    arven_test::write_file(dir / "sites.txt",
                           "tab\tsites\nsite\tlocation\tlat\tlon\tdir_dec\tdir_inc\tdir_alpha95\tage\n"
                           "p1\tParis\t48.85\t2.35\t-5\t62\t2.5\t\n"
                           "p2\tParis\t48.85\t2.35\t355\t62\t2.5\t\n");
    arven::DateOptions batch;
    batch.batch = (dir / "sites.txt").string();
    batch.format = "magic";
    common.out = (dir / "dated.txt").string();
    const auto many = arven_test::run_date(common, batch);
    ASSERT_EQ(many.status, 0) << many.err;
    EXPECT_EQ(many.out, "");
    table = arven_test::read_magic(arven_test::read_file(dir / "dated.txt"));
    arven_test::check_magic_sites(table);
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0].at("site"), "p1");
    EXPECT_EQ(table.rows[0].at("location"), "Paris") << "carried from the input";
    // -5 and 355 degrees are the same declination, dated alike.
    EXPECT_EQ(table.rows[0].at("dir_dec"), "355.00");
    EXPECT_EQ(table.rows[0].at("age"), table.rows[1].at("age"));
    EXPECT_EQ(table.rows[0].at("age_low"), table.rows[1].at("age_low"));
}

TEST(Batch, FailuresAreOneLineAndAFileWithNoSampleIsAnError)
{
    arven_test::Scratch dir;
    arven::DateOptions options;
    options.batch = "/nonexistent/samples.csv";
    auto outcome = arven_test::run_date(arven_test::common_options(), options);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "arven: error: file '/nonexistent/samples.csv' does not exist\n");
    options.lat = 45.0;
    outcome = arven_test::run_date(arven_test::common_options(), options);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("leave out --lat"), std::string::npos);

    struct Case {
        const char* text;
        const char* last_line;
    };
    const Case cases[] = {
        {"id,lat,lon,dec,inc,a95\n", "(it has no rows)"},
        {"id,lat,lon,dec,inc,a95\np,48.85,2.35,5,62,\n", "(every row was skipped)"},
        {"paris,48.85,2.35,5,62,2.5\n", "is not a header row"},
    };
    for (const Case& c : cases) {
        arven_test::write_file(dir / "empty.csv", c.text);
        arven::DateOptions empty;
        empty.batch = (dir / "empty.csv").string();
        auto common = arven_test::common_options();
        common.out = (dir / "out.csv").string();
        outcome = arven_test::run_date(common, empty);
        EXPECT_EQ(outcome.status, 1) << c.text;
        EXPECT_NE(outcome.err.find(c.last_line), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.err.find("arven: error: "), outcome.err.rfind('\n', outcome.err.size() - 2) + 1)
            << "the error is the last line: " << outcome.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.csv"));
    }
}

// Round trips: every table the batch command writes reads back as its input
// with the same samples, and dating what was read back gives the same rows.
// MagIC tables hold longitudes in [0, 360), west of Greenwich too.
TEST(Batch, ItsOwnTablesReadBackToTheSameValues)
{
    arven_test::Scratch dir;
    arven_test::write_file(dir / "samples.csv",
                           "id,lat,lon,dec,inc,a95,context\n"
                           "brest,48.39,-4.49,-3.5,61,2.5,kiln 1\n"
                           "paris,48.85,2.35,5,62,2.5,\"hearth, east\"\n"
                           "madrid,40.42,-3.7,3,55,3,\n");
    const auto samples_of = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        arven::BatchReader reader(in, path.string());
        return arven::read_batch(reader);
    };
    const arven::BatchInput original = samples_of(dir / "samples.csv");
    ASSERT_EQ(original.samples.size(), 3u);
    for (const char* format : {"csv", "magic"}) {
        SCOPED_TRACE(format);
        auto common = arven_test::common_options();
        arven::DateOptions batch;
        batch.format = format;
        batch.batch = (dir / "samples.csv").string();
        common.out = (dir / (std::string("first.") + format)).string();
        const auto first = arven_test::run_date(common, batch);
        ASSERT_EQ(first.status, 0) << first.err;
        const arven::BatchInput back = samples_of(common.out);
        EXPECT_TRUE(back.problems.empty()) << back.problems.front().message;
        ASSERT_EQ(back.samples.size(), original.samples.size());
        for (std::size_t k = 0; k < back.samples.size(); ++k) {
            const arven::BatchSample& a = original.samples[k];
            const arven::BatchSample& b = back.samples[k];
            EXPECT_EQ(b.id, a.id);
            EXPECT_EQ(b.lat, a.lat);
            EXPECT_NEAR(b.lon, a.lon, 1e-9) << "a longitude in [0, 360) reads as the same site";
            EXPECT_NEAR(arven::wrapped_declination(b.measurement.dec - a.measurement.dec), 0.0, 1e-9);
            EXPECT_EQ(b.measurement.inc, a.measurement.inc);
            EXPECT_EQ(b.measurement.a95, a.measurement.a95);
        }
        EXPECT_EQ(back.samples[1].extra.back(), "hearth, east") << "the carried column comes last";
        // Dated again, the read-back table gives the same datings.
        batch.batch = common.out;
        common.out = (dir / (std::string("second.") + format)).string();
        const auto second = arven_test::run_date(common, batch);
        ASSERT_EQ(second.status, 0) << second.err;
        const auto datings = [&](const std::string& text) {
            std::vector<std::string> rows;
            if (std::string(format) == "magic") {
                for (const auto& row : arven_test::read_magic(text).rows) {
                    rows.push_back(row.at("site") + " " + row.at("lon") + " " + row.at("age") + " " +
                                   row.at("age_low") + " " + row.at("age_high"));
                }
            } else {
                std::istringstream lines(text);
                for (std::string line; std::getline(lines, line);) {
                    if (line.empty() || line[0] == '#' || line.rfind("id,", 0) == 0) continue;
                    // The computed columns: from the id to the p-value.
                    std::vector<std::string> fields;
                    arven::split_fields(line, ',', fields);
                    std::string computed;
                    for (std::size_t c = 0; c < 13; ++c) computed += fields[c] + "|";
                    rows.push_back(computed);
                }
            }
            return rows;
        };
        const auto before = datings(arven_test::read_file(dir / (std::string("first.") + format)));
        EXPECT_EQ(before.size(), 3u);
        EXPECT_EQ(datings(arven_test::read_file(common.out)), before);
    }
}

// The curve written as a MagIC table reads back as samples, and each row's
// direction dates to its own epoch.
TEST(Batch, CurveTableDatesToItsOwnEpochs)
{
    arven_test::Scratch dir;
    auto common = arven_test::common_options();
    common.out = (dir / "curve.txt").string();
    arven::CurveOptions curve;
    curve.lat = 47.2;
    curve.lon = -1.55;
    curve.range = {1000, 1800, 200};
    curve.format = "magic";
    ASSERT_EQ(arven_test::run_curve(common, curve).status, 0);
    arven::DateOptions batch;
    batch.batch = common.out;
    batch.format = "magic";
    batch.range = {0, 1900, 1};
    common.out = (dir / "dated.txt").string();
    const auto dated = arven_test::run_date(common, batch);
    ASSERT_EQ(dated.status, 0) << dated.err;
    const auto written = arven_test::read_magic(arven_test::read_file(dir / "curve.txt"));
    const auto table = arven_test::read_magic(arven_test::read_file(dir / "dated.txt"));
    arven_test::check_magic_sites(table);
    ASSERT_EQ(table.rows.size(), 5u);
    for (std::size_t k = 0; k < table.rows.size(); ++k) {
        EXPECT_EQ(table.rows[k].at("lon"), written.rows[k].at("lon"));
        EXPECT_NEAR(std::stod(table.rows[k].at("age")), std::stod(written.rows[k].at("age")), 3.0);
    }
}

}  // namespace
