// Batch dating against reference curves: every sample of a table moved to
// the curves' site and dated on the declination and inclination curves.
#pragma once

#include <ostream>

#include "cli/commands.hpp"

namespace arven {

// The date subcommand's --batch with --curve or --curve-inc and --curve-dec;
// rows that cannot be dated are reported on `err` and skipped (exit status
// EXIT_ROWS_SKIPPED), samples moved beyond RELOCATION_WARNING_KM or fitting
// poorly get a warning.  Throws on failure.
int reference_batch_command(const CommonOptions& common, const DateOptions& options, std::ostream& out,
                            std::ostream& err);

}  // namespace arven
