// Fuzz target: the batch table reader.  Any bytes are either refused at the
// header with a one-line message naming the file, or read record by record:
// each record is a sample with finite numbers or a one-line problem of
// bounded length, in increasing line order, and every sample's id and
// carried fields survive a round trip through the CSV writer's quoting.
//
// Input: the bytes of the batch file.
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "formats/batch_table.hpp"
#include "fuzz_support.hpp"

namespace {

// A field written by the CSV writer reads back as itself (line ends, which
// a field cannot hold, become blanks).
void check_round_trip(const std::string& field)
{
    std::string expected = field;
    for (char& c : expected) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    std::vector<std::string> fields;
    const std::string problem = arven::split_fields(arven::csv_field(field), ',', fields);
    FUZZ_CHECK(problem.empty(), "a written field that does not read back: " + problem);
    FUZZ_CHECK(fields.size() == 1 && fields[0] == expected, "a written field that reads back changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        arven::BatchReader reader(in, "samples.csv");
        arven::BatchRecord record;
        std::size_t last_line = 0;
        while (reader.next(record)) {
            FUZZ_CHECK(record.line > last_line, "records out of line order");
            last_line = record.line;
            if (!record.problem.empty()) {
                FUZZ_CHECK(record.problem.find('\n') == std::string::npos, "a problem of more than one line");
                FUZZ_CHECK(record.problem.size() < 400, "a problem message that quotes too much: " + record.problem);
                continue;
            }
            const arven::BatchSample& s = record.sample;
            FUZZ_CHECK(std::isfinite(s.lat) && std::isfinite(s.lon) && std::isfinite(s.measurement.dec) &&
                           std::isfinite(s.measurement.inc) && std::isfinite(s.measurement.a95),
                       "a sample with a number that is not finite");
            FUZZ_CHECK(!s.id.empty(), "a sample without an id");
            FUZZ_CHECK(s.extra.size() == reader.extra_columns().size(), "carried fields that miss their columns");
            check_round_trip(s.id);
            for (const std::string& field : s.extra) check_round_trip(field);
        }
    } catch (const arven::Error& error) {
        const std::string what = error.what();
        FUZZ_CHECK(what.rfind("samples.csv", 0) == 0, "a refusal that does not name the file: " + what);
        FUZZ_CHECK(what.find('\n') == std::string::npos, "a refusal of more than one line: " + what);
        FUZZ_CHECK(what.size() < 600, "a refusal that quotes too much: " + what);
    }
    return 0;
}
