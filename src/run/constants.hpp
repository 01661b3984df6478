// Internal to the run: the grid program's own fixed values, its report file
// and the record-layer units of its two files.  The model's values live in
// the model library.
#pragma once

namespace run::detail {

// The report, written (replaced) in the working directory.
inline constexpr const char* REPORT_FILE = "grid_arven.ma.3.dat";

// Record-layer units of the coefficient file and the report.
inline constexpr int COEFFICIENT_UNIT = 7;
inline constexpr int REPORT_UNIT = 61;

// The console warning for a Legendre value out of ordinary range.
inline constexpr const char* TROUBLES_WARNING = "WARNING:TROUBLES IN COMPUTATION!";

}  // namespace run::detail
