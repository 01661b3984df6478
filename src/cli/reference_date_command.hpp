// Dating against published reference curves (--curve BASE or
// --curve-inc/--curve-dec/--curve-f), with the measurement moved to the
// curves' site (--curve-site).
#pragma once

#include <ostream>

#include "cli/commands.hpp"
#include "fieldwork/reference_curve.hpp"

namespace arven {

// The date subcommand's work with reference curves; throws on failure and
// returns the exit status otherwise (see commands.hpp).
int reference_date_command(const CommonOptions& common, const DateOptions& options, std::ostream& out);

// The curve files of a request: the files named, or those of --curve BASE
// that exist (BASE_I.ref, BASE_D.ref, BASE_F.ref in either case of the letter
// and of the extension), read.  Throws arven::Error when a file cannot be
// read or is refused, and when BASE names no file.
ReferenceCurves read_curve_files(const CurveFiles& files);

}  // namespace arven
