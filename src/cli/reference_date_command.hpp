// Dating against published reference curves (--curve BASE or
// --curve-inc/--curve-dec/--curve-f), with the measurement moved to the
// curves' site (--curve-site).
#pragma once

#include <ostream>

#include "cli/commands.hpp"

namespace arven {

// The date subcommand's work with reference curves (one sample, or a
// --batch table: see reference_batch.hpp); throws on failure and
// returns the exit status otherwise (see commands.hpp).
int reference_date_command(const CommonOptions& common, const DateOptions& options, std::ostream& out,
                           std::ostream& err);

}  // namespace arven
