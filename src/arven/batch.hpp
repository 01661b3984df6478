// Dating many samples from one CSV file: one row per sample (id, lat, lon,
// dec, inc, a95), one summary row per sample out.  A bad row is reported with
// its line number and skipped; the other rows are dated all the same.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "arven/dating.hpp"

namespace arven {

struct BatchSample {
    std::size_t line = 0;   // 1-based line number in the input
    std::string id;
    double lat = 0.0;       // geodetic, degrees north
    double lon = 0.0;       // degrees east
    Measurement measurement;
};

struct BatchProblem {
    std::size_t line = 0;
    std::string message;
};

struct BatchInput {
    std::vector<BatchSample> samples;
    std::vector<BatchProblem> problems;   // rows that could not be read, in line order
};

// Parses the rows of a batch file.  Blank lines and lines beginning with '#'
// are ignored, and so is a first row whose first field is "id" (a header).
// Fields are separated by commas and may be surrounded by blanks; numbers are
// read without regard to the locale.
BatchInput parse_batch(const std::string& text);

// The header row and one summary row of the batch output (CSV; the interval
// texts are those of the single-sample summary, quoted).
std::string batch_header();
std::string batch_row(const BatchSample& sample, const DatingResult& result);

struct BatchOutput {
    std::string text;                      // provenance header, column header, one row per dated sample
    std::vector<BatchProblem> problems;    // rows skipped, in line order
};

// Dates every sample of `input`; samples rejected by the model (site or
// measurement out of range) join the problems.  The epochs are placed among
// the records once, and each site's curve (sites compared by their exact
// coordinates, wherever they stand in the file) is computed once and shared
// by its samples.  The work is spread over `threads` threads (0: one per
// processor); the output is the same, in input order, for any number.
BatchOutput run_batch(const Model& model, const EpochRange& range, const BatchInput& input,
                      const Provenance& provenance, unsigned threads = 0);

// Reads the whole file `path`; throws arven::Error if it is missing, not a
// regular file or unreadable.
std::string read_text_file(const std::string& path);

}  // namespace arven
