// Reading published reference curves: the chronology program's `.ref` files,
// one component per file, and the tool's own curve CSV.
//
// A `.ref` file, as the field distributes them:
//  - lines whose first non-blank characters are `//`, `#`, `/*` or `!` are
//    comments (any bytes: Latin-1 and UTF-8 text alike); blank lines are
//    skipped; line ends LF or CR LF;
//  - every other line is a row `year,value,sigma`: three plain decimal
//    numbers separated by commas, empty fields after the third allowed
//    (`-1415,55.922,3.6160,,`); the year in years AD (negative before 1 AD),
//    the value in degrees (declination east of north, inclination positive
//    down) or microtesla, the sigma a one-sigma error > 0;
//  - the years strictly increase (yearly or irregular);
//  - a line containing both "reference" and "point" (any case) ends the
//    curve: what follows is the data the curve was built from, not read.
// Anything else is refused with the file, the line and what was found: a
// row that is not three numbers (among them a table separated by `;` with
// decimal commas, which is named as such), a year not above the one before,
// a sigma not above zero, an inclination outside [-90, 90], an intensity
// not above zero, and a file with no row.
//
// The tool's curve CSV (`arven curve`: a header row beginning "epoch," and
// the columns dec, inc, and f for a global model) gives the component's
// column with its error: sigma_dec, sigma_inc, sigma_f (one sigma), or the
// regional model's edec, einc (95 % errors, divided by 1.96 here).
#pragma once

#include <istream>
#include <string>

#include "fieldwork/reference_curve.hpp"
#include "request/reference_request.hpp"

namespace arven {

// The `component` curve read from `in`; `name` (the file as given) names it
// in messages and in the series.  Throws arven::Error "NAME:LINE: ..." (or
// "NAME: ..." for the whole file) as described above.
ReferenceSeries read_reference_curve(std::istream& in, const std::string& name, FieldComponent component);

// The same from the file at `path`; throws arven::Error also when it cannot
// be opened or read.
ReferenceSeries read_reference_curve_file(const std::string& path, FieldComponent component);

// The curve files of a request: the files named, or those of --curve BASE
// that exist (BASE_I.ref, BASE_D.ref, BASE_F.ref in either case of the letter
// and of the extension), read.  Throws arven::Error as check_curve_files
// does, when a file cannot be read or is refused, and when BASE names no
// file.
ReferenceCurves read_curve_files(const CurveFiles& files);

// "declination", "inclination", "intensity".
const char* component_name(FieldComponent component);

}  // namespace arven
