// The provenance header that begins every output file of the regional model:
// what was computed, from which coefficient file, by which command.
#pragma once

#include <string>
#include <vector>

#include "fieldwork/regional_model.hpp"

namespace arven {

// The tool's version, for --version and the provenance header.
std::string version();

// The SHA-256 checksum of the bundled coefficient file, a demonstration fit,
// and the label every output of it carries.
inline constexpr char DEMONSTRATION_SHA256[] = "3e732c1360153fd6b11bd0fc34fa4e8527f36b614717c0324540f38913365e39";
inline constexpr char DEMONSTRATION_LABEL[] =
    "demonstration coefficients fitted to the global model ARCH10k.1, not a published regional model";

// What a result was computed from, so that it can be reproduced.
struct Provenance {
    std::string command;             // the command line, words joined by blanks
    std::string coefficient_file;    // as read
    std::string coefficient_sha256;  // 64 hexadecimal digits
    bool demonstration = false;      // the coefficients are the bundled demonstration fit
};

Provenance provenance_of(const Model& model, const std::string& command);

// The provenance header of an output file, one string per line and without
// line ends, each line beginning with `comment` and a blank: the program and
// version, `what` the file holds, the command, the coefficient file and its
// checksum, the demonstration label (for the bundled fit), the site (when
// given) and the conventions.
std::vector<std::string> provenance_header(const Provenance& provenance, const std::string& what, const Site* site,
                                           const std::string& comment);

}  // namespace arven
