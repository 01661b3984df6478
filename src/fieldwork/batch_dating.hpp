// Dating many samples against one model over one range of epochs: each
// site's curve computed once and shared by its samples, the work spread over
// threads, one summary per sample handed back in input order.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "fieldwork/dating.hpp"
#include "fieldwork/regional_model.hpp"

namespace arven {

// One sample of a batch: where it was taken and what was measured.
struct BatchSample {
    std::size_t line = 0;  // 1-based line number in the input
    std::string id;
    double lat = 0.0;  // geodetic, degrees north
    double lon = 0.0;  // degrees east
    Measurement measurement;
    bool has_direction = true;                      // false: an intensity alone (global models)
    std::optional<IntensityMeasurement> intensity;  // when the table gives one (global models)
    std::vector<std::string> extra;                 // the other columns' fields, in the order of extra_columns()
};

// What became of one sample: its dating's summaries, or why it could not be
// dated (a site outside the model's cap, a measurement out of range).
struct SampleDating {
    std::string problem;  // empty when dated
    DatingSummary summary;
};

// Dates samples[first, first + count) over the epochs of `table` (at least two
// distinct) with intervals holding `level` (in (0, 1)), on `threads` threads
// (0: one per processor); outcome k belongs to samples[first + k] and is the
// same for any number of threads.  A bad measurement is reported before a
// bad site, a bad site before epochs that cannot be dated over.  Throws
// arven::Error for a level outside (0, 1).
std::vector<SampleDating> date_samples(const PlacedEpochs& table, double level, const std::vector<BatchSample>& samples,
                                       std::size_t first, std::size_t count, unsigned threads = 0);

}  // namespace arven
