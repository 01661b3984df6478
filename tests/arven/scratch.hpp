// Helpers of the field-work tool's tests: a scratch directory, the bundled
// model loaded once, and the command calls with their captured streams.
#pragma once

#include "console_session.hpp"

#include <filesystem>
#include <string>

#include "cli/commands.hpp"
#include "fieldwork/regional_model.hpp"
#include "decimal/fixed_text.hpp"
#include "formats/curve_files.hpp"
#include "formats/dating_text.hpp"
#include "formats/map_csv.hpp"
#include "formats/coastline.hpp"
#include "request/epoch_range.hpp"
#include "request/measurement.hpp"
#include "request/region.hpp"
#include "cli/batch_run.hpp"

namespace arven_test {

using Scratch = test_support::ScratchDirectory;
using test_support::read_file;
using test_support::write_file;

// The bundled coefficient file, loaded once.
const arven::Model& bundled_model();

// A measured direction at Paris that the model dates comfortably.
arven::DateOptions paris_measurement();

// Options pointing at the bundled coefficient file.
arven::CommonOptions common_options();

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

Outcome run_curve(const arven::CommonOptions& common, const arven::CurveOptions& options);
Outcome run_date(const arven::CommonOptions& common, const arven::DateOptions& options);
Outcome run_map(const arven::CommonOptions& common, const arven::MapOptions& options);

}  // namespace arven_test
