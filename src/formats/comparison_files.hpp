// Output of a comparison of global models at one site: the curves side by
// side as CSV, and as one SVG picture with each model's 95 % error band.
#pragma once

#include <string>
#include <vector>

#include "fieldwork/model_comparison.hpp"
#include "formats/global_text.hpp"

namespace arven {

// The provenance lines of a comparison, each beginning with `comment` and a
// blank: the program and version, the command, the site, each model with its
// file, checksum and source, the conventions and what the errors are.
std::vector<std::string> comparison_header(const std::vector<const GlobalSource*>& sources, const std::string& command,
                                           const global::Site& site, const std::string& comment);

// The curves side by side: epoch, then per model NAME_dec, NAME_inc, NAME_f
// (microtesla) and NAME_sigma_dec, NAME_sigma_inc, NAME_sigma_f (the model's
// own one-sigma errors; empty for a model that publishes none).
std::string comparison_csv(const std::vector<const GlobalSource*>& sources, const std::string& command,
                           const global::Site& site, const std::vector<ComparedCurve>& curves);

// Declination, inclination and intensity against time, one colour per model,
// each model's 95 % band (1.96 sigma of its own error) shaded where it has
// one, and a legend naming the models.
std::string comparison_svg(const std::vector<const GlobalSource*>& sources, const std::string& command,
                           const global::Site& site, const std::vector<ComparedCurve>& curves);

}  // namespace arven
