// The curve at a site in its file formats.
#pragma once

#include <string>
#include <vector>

#include "formats/provenance.hpp"

namespace arven {

// The curve formats: "csv" (epoch, dec, inc, edec, einc, north, east, down),
// "chronomodel" (one reference-curve file per component, BASE_D.ref,
// BASE_I.ref (and BASE_F.ref for a global model): `#` comment lines, then
// epoch,value,error with whole-year epochs (signed astronomical years), the
// declination unwrapped and the error as one sigma, that is the 95 % error
// over 1.96) and "magic" (a MagIC sites table, see magic.hpp).
enum class CurveFormat { Csv, Chronomodel, Magic };

// Parses "csv", "chronomodel" or "magic"; throws arven::Error otherwise.
CurveFormat curve_format(const std::string& name);

std::string curve_csv(const Provenance& provenance, const Site& site, const std::vector<Direction>& curve);

// One component of a reference curve: its name in file names and headers,
// and its value and 95 % error at a curve point.
struct CurveComponent {
    std::string name;         // "D", "I": the file's tag, as the chronology program lists reference files
    std::string description;  // "declination (degrees)"
    double (*value)(const Direction&);
    double (*error95)(const Direction&);
};

// The components written as reference curves: declination and inclination.
const std::vector<CurveComponent>& reference_components();

// A reference curve of one component: `#` provenance lines (see
// reference_header), then "epoch,value,error" per epoch, the epoch a whole
// year, value and one-sigma error with three decimals; the declination
// unwrapped.
std::string curve_reference(const Provenance& provenance, const Site& site, const std::vector<Direction>& curve,
                            const CurveComponent& component);

// The reference-curve file name with the tag `tag` ("D", "I", "F") for the
// base name `out` (a trailing ".ref" or ".csv" removed): base_D.ref.
std::string reference_file_name(const std::string& out, const std::string& tag);
inline std::string reference_file_name(const std::string& out, const CurveComponent& component)
{
    return reference_file_name(out, component.name);
}

// Header lines made safe for the chronology program's reader, which stops
// reading a file at any line holding both "reference" and "point" (in any
// case): the command line is left out (it is the person's text, and may
// name such a file), and any other line holding both words is replaced by a
// note that it was left out.
std::vector<std::string> reference_header(const std::vector<std::string>& lines);

// Declinations (degrees) made continuous: each differs from the one before
// by at most 180 degrees (multiples of 360 added), the first as given, so
// that interpolating linearly between rows goes the short way round.
std::vector<double> unwrapped_degrees(const std::vector<double>& values);

}  // namespace arven
