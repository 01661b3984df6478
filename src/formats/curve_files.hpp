// The curve at a site in its file formats.
#pragma once

#include <string>
#include <vector>

#include "formats/provenance.hpp"

namespace arven {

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

// A reference curve of one component: `#` provenance lines, then
// "epoch,value,error" per epoch, the epoch a whole year, value and one-sigma
// error with three decimals.
std::string curve_reference(const Provenance& provenance, const Site& site, const std::vector<Direction>& curve,
                            const CurveComponent& component);

// The reference-curve file name of `component` for the base name `out` (a
// trailing ".ref" or ".csv" removed): base_dec.ref, base_inc.ref.
std::string reference_file_name(const std::string& out, const CurveComponent& component);

}  // namespace arven
