// The batch command's run: a table of samples read, dated and written as one
// summary table with its notices.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "fieldwork/batch_dating.hpp"
#include "formats/batch_table.hpp"
#include "formats/provenance.hpp"
#include "request/epoch_range.hpp"

namespace arven {

struct BatchOutput {
    std::string text;                  // the table: header lines and one row per dated sample
    std::vector<BatchNotice> notices;  // rows skipped and warnings, in line order
    std::size_t dated = 0;             // samples dated
    std::size_t skipped = 0;           // rows skipped
};

// Dates every sample of `input` with intervals holding `level`; samples the
// model rejects (site or measurement out of range) are skipped with a
// notice, and a dated sample outside the model's region or with a poor fit
// gets a warning.  The epochs are placed among the records once, and each
// site's curve (sites compared by their exact coordinates, wherever they
// stand in the file) is computed once and shared by its samples.  The work
// is spread over `threads` threads (0: one per processor); the output is the
// same, in input order, for any number.
BatchOutput run_batch(const Model& model, const EpochRange& range, double level, const BatchInput& input,
                      const Provenance& provenance, BatchFormat format, unsigned threads = 0);

}  // namespace arven
