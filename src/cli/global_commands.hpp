// The subcommands on a global model (--model ARCH10k.1, CALS10k.2, one of the
// bundled models with uncertainties, or a model file): curves and maps
// anywhere on Earth with the intensity F, and dating with a direction, an
// intensity or both.
#pragma once

#include <ostream>
#include <string>

#include "cli/commands.hpp"
#include "request/model_choice.hpp"
#include "formats/global_text.hpp"

namespace arven {

// True when the --model value names the regional model (empty or ARVEN.MA.3).
bool is_regional_model(const std::string& model);

// Throws arven::Error when an option that only global models take is given
// while the regional model is chosen.
void check_regional_options(const CommonOptions& common, const CurveOptions& options);
void check_regional_options(const CommonOptions& common, const DateOptions& options);
void check_regional_options(const CommonOptions& common, const MapOptions& options);

// True when `model` names one of the global models shipped with the tool.
bool is_bundled_global_model(const std::string& model);

// The file of the global model the --model value names: a bundled model's
// file beside the bundled coefficient file, else the value itself.
std::string global_model_path(const CommonOptions& common);

// The global model the --model value names: a bundled model by name (its
// file beside the bundled coefficient file), else the file at that path.
// Throws arven::Error or global::ModelError when it cannot be loaded, and
// arven::Error when --coef (the regional model's file) is also given.
GlobalSource load_global_source(const CommonOptions& common);

// The subcommands' work on a global model; they throw on failure and return
// the exit status otherwise (see commands.hpp).
int global_curve_command(const CommonOptions& common, const CurveOptions& options, std::ostream& out);
int global_date_command(const CommonOptions& common, const DateOptions& options, std::ostream& out, std::ostream& err);
int global_map_command(const CommonOptions& common, const MapOptions& options, std::ostream& out);

}  // namespace arven
