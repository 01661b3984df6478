// The reader of tabulated global models: Gauss coefficients and their
// one-sigma uncertainties given at a list of epochs.
//
// A tabulated model is three plain-text files of blank-separated numbers:
//   epochs        one epoch a line, years AD, strictly ascending (at least two);
//   coefficients  one line per epoch of L(L+2) Gauss coefficients, degree 1
//                 to L, in the order g10, g11, h11, g20, ..., hLL (Schmidt
//                 semi-normalised, reference radius 6371.2 km);
//   sigmas        the same shape: each coefficient's one-sigma uncertainty
//                 (not negative), independent of the others.
// Coefficients and uncertainties are in the files' unit (microtesla for the
// bundled models); the reader scales them to nT.
#pragma once

#include <string>
#include <vector>

namespace global {

// Where a tabulated model's three files are.
struct TabulatedFiles {
    std::string epochs;
    std::string coefficients;
    std::string sigmas;
};

// A tabulated model's content, checked and in nT.
struct TabulatedModel {
    int max_degree = 0;
    std::vector<double> epochs;  // years AD, strictly ascending
    std::vector<double> gauss;   // epochs.size() blocks of max_degree(max_degree+2), nT
    std::vector<double> sigma;   // same layout, one sigma, nT
};

// Reads and checks the three files; `nanotesla_per_unit` scales the
// coefficients and uncertainties (1000 for files in microtesla).  Throws
// ModelError naming the file (and line) and what is wrong: a file that cannot
// be read, a value that is not a finite number, epochs that do not ascend
// strictly, a line whose count is not L(L+2) or differs from the first line's,
// a line count that differs from the number of epochs, a negative
// uncertainty.
TabulatedModel read_tabulated_model(const TabulatedFiles& files, double nanotesla_per_unit);

}  // namespace global
