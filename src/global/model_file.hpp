// The reader of global model files (layout in global/global_model.hpp).
#pragma once

#include <string>
#include <vector>

namespace global {

// A model file's content, checked: the counts add up, the knots are
// non-decreasing and give a complete spline basis over the span.
struct ModelFile {
    std::string header;        // line 1, trailing white space removed
    double first_epoch = 0.0;  // years AD
    double last_epoch = 0.0;   // years AD
    int order = 0;             // spline order
    int max_degree = 0;
    std::vector<double> knots;  // years AD, splines + order of them
    std::vector<double> gauss;  // splines blocks of max_degree(max_degree+2), nT
    std::string sha256;         // of the bytes read, 64 lower-case hexadecimal digits
};

// Largest maximum degree, spline order and spline count a file may declare;
// they bound the memory a file can make the reader take.
inline constexpr int MAX_DEGREE_LIMIT = 120;
inline constexpr int ORDER_LIMIT = 20;
inline constexpr long SPLINE_COUNT_LIMIT = 1000000;
// Most Gauss coefficients in one file (about 80 MB of doubles).
inline constexpr long COEFFICIENT_LIMIT = 10000000;

// Reads and checks the file at `path`: a regular file, read to the end it has
// when reached, or a named pipe, read until its writer closes it (one without
// a writer reads as empty).  Throws ModelError naming the path (and the line,
// where one is at fault) and what is wrong, for a directory or a device among
// the rest, and for coefficients that are all zero (a model without a field).
// Messages show control bytes of the path, and every byte of a quoted token
// that is not printable ASCII, as \xHH.
ModelFile read_model_file(const std::string& path);

}  // namespace global
