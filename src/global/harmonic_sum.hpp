// The spherical harmonic sum of one set of Gauss coefficients at a site.
#pragma once

#include <GeographicLib/SphericalHarmonic.hpp>

#include <cstddef>
#include <vector>

#include "global/global_model.hpp"

namespace global {

// The field (nT) in the local north, east, down frame at `site` of the
// degree-`degree` Gauss coefficients `gauss` (degree(degree+2) values in nT,
// order g10, g11, h11, g20, ...; Schmidt semi-normalised, reference radius
// REFERENCE_RADIUS).  Linear in the coefficients; no check of finiteness.
// Lays the coefficients out again on every call: the plain path.
void field_components(const Site& site, int degree, const double* gauss, double& north, double& east, double& down);

// One set of Gauss coefficients laid out once for many sites: components()
// gives the same bits as field_components() of the same coefficients, and
// neither it nor set() allocates.
class HarmonicSum {
public:
    // Degree `degree` (1 to 120), every coefficient zero.
    explicit HarmonicSum(int degree);
    HarmonicSum(const HarmonicSum& other);
    HarmonicSum& operator=(const HarmonicSum& other);

    int degree() const { return degree_; }
    // Sets every coefficient from `gauss` (degree(degree+2) values, nT, in the
    // order of field_components()).
    void set(const double* gauss);
    // Sets the coefficient at index `i` of that order to `value` (nT).
    void set(std::size_t i, double value) { slot(i) = value; }
    // As field_components() of the coefficients set.
    void components(const Site& site, double& north, double& east, double& down) const;
    // The sum of the terms of degree up to `n` and order up to `m` only
    // (m <= n <= degree()).  When every other coefficient is zero it gives
    // the bits of components(): the terms left out add exact zeros to the
    // sum's recurrences.
    void components_up_to(int n, int m, const Site& site, double& north, double& east, double& down) const;

private:
    double& slot(std::size_t i)
    {
        return slots_[i] < cosine_.size() ? cosine_[slots_[i]] : sine_[slots_[i] - cosine_.size()];
    }

    int degree_;
    // Cosine (g) and sine (h) coefficients in GeographicLib's layout; the
    // degree 0 term stays zero.
    std::vector<double> cosine_;
    std::vector<double> sine_;
    // Where the i-th coefficient of the file's order lies: an index of
    // cosine_, or cosine_.size() plus an index of sine_.
    std::vector<std::size_t> slots_;
    // The inverse, for set() to gather without a branch: the file's index of
    // each cosine_ term (the degree 0 term, which no file gives, excepted) and
    // of each sine_ term.
    std::vector<std::size_t> cosine_from_;
    std::vector<std::size_t> sine_from_;
    // Refers to cosine_ and sine_, so it is made again on a copy.
    GeographicLib::SphericalHarmonic harmonic_;
};

}  // namespace global
