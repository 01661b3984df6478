// Output of the field-work tool: the provenance header that begins every
// output file and the curve in its three formats (numbers as text and file
// writing come from text.hpp).
#pragma once

#include <string>
#include <vector>

#include "arven/model.hpp"
#include "arven/text.hpp"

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

// A site as "latitude 48.8500, longitude -3.7000": signed degrees north and
// east, `decimals` decimals.
std::string site_text(double latitude, double longitude, int decimals = 4);

// A p-value for a reader: "p = 0.054", "p = 2.3e-05", or "p < 1e-15" when
// it is smaller than 1e-15 (or underflows).
std::string p_value_text(double p);

// The curve formats: "csv" (epoch, dec, inc, edec, einc, north, east, down),
// "chronomodel" (one reference-curve file per component, named .ref: `#`
// comment lines, then epoch,value,error with whole-year epochs and the error
// as one sigma, that is the 95 % error over 1.96) and "magic" (a MagIC sites
// table, see magic.hpp).
enum class CurveFormat { Csv, Chronomodel, Magic };

// Parses "csv", "chronomodel" or "magic"; throws arven::Error otherwise.
CurveFormat curve_format(const std::string& name);

std::string curve_csv(const Provenance& provenance, const Site& site, const std::vector<Direction>& curve);

// One component of a reference curve: its name in file names and headers,
// and its value and 95 % error at a curve point.
struct CurveComponent {
    std::string name;         // "dec", "inc"
    std::string description;  // "declination (degrees)"
    double (*value)(const Direction&);
    double (*error95)(const Direction&);
};

// The components written as reference curves: declination and inclination.
const std::vector<CurveComponent>& reference_components();

// Throws arven::Error unless the epochs from + i step are whole years (a
// reference curve's reader takes its epochs as whole numbers).
void check_whole_year_epochs(const EpochRange& range);

// A reference curve of one component: `#` provenance lines, then
// "epoch,value,error" per epoch, the epoch a whole year, value and one-sigma
// error with three decimals.
std::string curve_reference(const Provenance& provenance, const Site& site, const std::vector<Direction>& curve,
                            const CurveComponent& component);

// The reference-curve file name of `component` for the base name `out` (a
// trailing ".ref" or ".csv" removed): base_dec.ref, base_inc.ref.
std::string reference_file_name(const std::string& out, const CurveComponent& component);

}  // namespace arven
