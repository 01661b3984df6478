// The tool's subcommands as calls: each takes its parsed options, writes its
// results to `out` (or the files named) and its diagnostics to `err`, one line
// each, and returns the process exit status.  Nothing escapes as an
// exception.
//
// Exit status: 0 success; 1 failure (one line on `err`, no result written);
// 2 a batch in which some rows were skipped (each reported on `err`, every
// other row written).  Warnings (a site outside the model's region, a poor
// fit) are lines on `err` beginning "arven: warning:" or, for a batch row,
// "arven: FILE:LINE: warning:"; they do not change the status.
#pragma once

#include <fstream>
#include <optional>
#include <ostream>
#include <fstream>
#include <string>
#include <vector>

#include "cli/file_output.hpp"
#include "formats/batch_table.hpp"
#include "fieldwork/regional_model.hpp"
#include "request/epoch_range.hpp"
#include "request/reference_request.hpp"

namespace arven {

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILURE_ONE_LINE = 1;
inline constexpr int EXIT_ROWS_SKIPPED = 2;

// Options every subcommand shares.
struct CommonOptions {
    std::string coef;          // --coef, empty for the default search
    std::string model;         // --model: empty or ARVEN.MA.3 (the regional model), ARCH10k.1,
                               // CALS10k.2, or the path of a global model file
    std::string bundled_coef;  // the coefficient file shipped with the tool
    std::string command_line;  // recorded in the provenance header
    std::string out;           // --out, empty for `out` (main takes "-" as empty)
    std::string svg;           // --svg, empty for no picture
};

struct CurveOptions {
    double lat = 0.0;
    double lon = 0.0;
    EpochRange range{FIRST_EPOCH, LAST_EPOCH, 5.0};
    bool step_given = false;  // chronomodel curves default to a step of one year
    std::string format = "csv";
    std::vector<double> model_sigma;  // --model-sigma DEC,INC,F: a global model's errors in exports
};

struct DateOptions {
    std::optional<double> lat, lon, dec, inc, a95;
    std::string batch;                 // --batch FILE: date every row of FILE instead
    std::optional<double> f, f_error;  // measured intensity and its one sigma, microtesla (global models)
    std::vector<double> model_sigma;   // --model-sigma DEC,INC,F, empty when not given (global models)
    EpochRange range{FIRST_EPOCH, LAST_EPOCH, 1.0};
    double level = 0.95;         // probability held by the intervals
    std::string format = "csv";  // csv (summary, density or batch table) | magic (a MagIC sites table)
    // Dating against reference curves instead of a model: --curve BASE or
    // --curve-inc/--curve-dec/--curve-f, and --curve-site LAT,LON (empty when
    // not given); whether --from and --to were given (the curves' common span
    // otherwise).
    CurveFiles curves;
    std::vector<double> curve_site;
    bool from_given = false;
    bool to_given = false;
};

struct MapOptions {
    double epoch = LAST_EPOCH;
    double spacing = 0.5;        // degrees
    std::vector<double> region;  // --region WEST,EAST,SOUTH,NORTH, empty for the regional grid (global models)
};

// The table goes to --out when given (into `files`, to be committed with the
// command's other outputs), else to `out`.
void emit(const CommonOptions& common, const std::string& text, std::ostream& out, OutputFiles& files);

// Parses the date command's --format: "csv" or "magic"; throws arven::Error
// otherwise.
BatchFormat batch_format(const std::string& name);

// Opens the input file `path` for reading; throws arven::Error if it is
// missing, not a regular file or cannot be opened.
std::ifstream open_input_file(const std::string& path);

int curve_command(const CommonOptions& common, const CurveOptions& options, std::ostream& out, std::ostream& err);
int date_command(const CommonOptions& common, const DateOptions& options, std::ostream& out, std::ostream& err);
int map_command(const CommonOptions& common, const MapOptions& options, std::ostream& out, std::ostream& err);

// Opens the input file `path` for reading; throws arven::Error if it is
// missing, not a regular file or cannot be opened.
std::ifstream open_input_file(const std::string& path);

}  // namespace arven
