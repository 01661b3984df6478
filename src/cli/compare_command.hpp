// The compare subcommand: the curves of several global models at one site,
// side by side in one CSV and in one SVG picture with their error bands.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/commands.hpp"

namespace arven {

struct CompareOptions {
    std::vector<std::string> models;  // --model, given twice or more: bundled names or model files
    double lat = 0.0;
    double lon = 0.0;
    std::optional<double> from, to;  // years AD; default: the span the models share
    double step = 10.0;              // years
};

// Writes the side-by-side CSV to --out or `out`, and the picture to --svg.
// Failures become one line on `err`; returns the exit status.
int compare_command(const CommonOptions& common, const CompareOptions& options, std::ostream& out, std::ostream& err);

}  // namespace arven
