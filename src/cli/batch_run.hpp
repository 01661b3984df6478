// The batch command's run: a table of samples read, dated and written as one
// summary table with its notices.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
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

// Samples dated at once: the window the threads share.  A batch's memory
// holds two windows of samples and their rows (one dated while the other is
// written and refilled), whatever its length.
inline constexpr std::size_t BATCH_WINDOW = 4096;

// Where a batch's results go as they are formed, in input order.
struct BatchSink {
    std::function<void(std::string_view)> text;      // the table, piece by piece
    std::function<void(const BatchNotice&)> notice;  // rows skipped and warnings, in line order
};

struct BatchCounts {
    std::size_t dated = 0;    // samples dated
    std::size_t skipped = 0;  // rows skipped
};

// Dates every sample `reader` yields with intervals holding `level`, reading,
// dating and writing BATCH_WINDOW samples at a time: the table's header goes
// to the sink first, then each window's rows and notices in input order.
// Samples the model rejects (site or measurement out of range) are skipped
// with a notice, and a dated sample outside the model's region or with a poor
// fit gets a warning.  The epochs are placed among the records once, and each
// site's curve (sites compared by their exact coordinates within a window) is
// computed once and shared by its samples there.  The work is spread over
// `threads` threads (0: one per processor); on more than one, a window is
// dated while the one before it is written and the next one read.  The
// output is the same, in input order, for any number of threads and any
// window.
BatchCounts stream_batch(const Model& model, const EpochRange& range, double level, BatchReader& reader,
                         const Provenance& provenance, BatchFormat format, const BatchSink& sink, unsigned threads = 0,
                         std::size_t window = BATCH_WINDOW);

// The same for the samples of `input` already read, collected whole.
BatchOutput run_batch(const Model& model, const EpochRange& range, double level, const BatchInput& input,
                      const Provenance& provenance, BatchFormat format, unsigned threads = 0,
                      std::size_t window = BATCH_WINDOW);

}  // namespace arven
