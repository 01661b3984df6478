/*
 * Evaluates a magnetic field from Schmidt semi-normalised Gauss coefficients through
 * GeographicLib's SphericalHarmonic and turns the sum's gradient into local north, east and down
 * components. field_components lays the file's order (g10, g11, h11, g20, ...) into cosine and
 * sine arrays on each call. HarmonicSum works out that mapping once in its constructor, as slots_
 * and its inverses cosine_from_ and sine_from_, so set() only gathers values into vectors that
 * harmonic_ already refers to. Every path ends in rotate_to_site.
 */
#include "global/harmonic_sum.hpp"

namespace global {
namespace {

// Index of the (n, m) term in GeographicLib's column-major layout of the
// cosine coefficients for maximum degree `degree`; the sine layout is the
// same less the m = 0 column.
std::size_t cosine_index(int degree, int n, int m)
{
    // Column m starts after the m earlier columns, which hold degree+1, degree, ... entries. For
    // degree 2: (n,0) gives n, (1,1) gives 3, (2,1) gives 4 and (2,2) gives 5.
    return static_cast<std::size_t>(m * degree - m * (m - 1) / 2 + n);
}

std::size_t cosine_count(int degree)
{
    // The count includes the n = 0 term, for example 6 for degree 2.
    return static_cast<std::size_t>((degree + 1) * (degree + 2) / 2);
}

std::size_t sine_count(int degree)
{
    // The count omits the m = 0 column, for example 3 for degree 2.
    return static_cast<std::size_t>(degree * (degree + 1) / 2);
}

// The field from the gradient of the sum at the site's geocentric position.
void rotate_to_site(const Site& site, const GeographicLib::SphericalHarmonic& harmonic, double& north, double& east,
                    double& down)
{
    // The sum is a^-1 times the potential V = a sum (a/r)^(n+1) (g cos + h sin) P;
    // the field is -grad V.
    double gx = 0.0, gy = 0.0, gz = 0.0;
    // The call fills gx, gy, gz with the geocentric gradient of the sum; its return value, the sum
    // itself, is not used.
    harmonic(site.x, site.y, site.z, gx, gy, gz);
    const double bx = -REFERENCE_RADIUS * gx;
    const double by = -REFERENCE_RADIUS * gy;
    const double bz = -REFERENCE_RADIUS * gz;

    // Geocentric to local east, north, up: the transpose of the site's rotation.
    const double* m = site.rotation;
    // Rows of the transpose are columns of the row-major rotation: column 0 is east, column 1
    // north and column 2 up.
    east = m[0] * bx + m[3] * by + m[6] * bz;
    north = m[1] * bx + m[4] * by + m[7] * bz;
    // Down is minus the up component.
    down = -(m[2] * bx + m[5] * by + m[8] * bz);
}

}  // namespace

void field_components(const Site& site, int degree, const double* gauss, double& north, double& east, double& down)
{
    // Zero-filled, so cosine[0], the degree 0 term the loop never writes, stays zero.
    std::vector<double> cosine(cosine_count(degree), 0.0);
    std::vector<double> sine(sine_count(degree), 0.0);
    std::size_t at = 0;
    // Consumes gauss in file order: per degree, g_n0 and then each g_nm, h_nm pair,
    // degree(degree+2) values in all (8 for degree 2).
    for (int n = 1; n <= degree; ++n) {
        cosine[cosine_index(degree, n, 0)] = gauss[at++];
        for (int m = 1; m <= n; ++m) {
            cosine[cosine_index(degree, n, m)] = gauss[at++];
            // Subtracting degree+1 drops the m = 0 column, for example (1,1) at cosine index 3
            // becomes sine index 0 for degree 2.
            sine[cosine_index(degree, n, m) - static_cast<std::size_t>(degree + 1)] = gauss[at++];
        }
    }
    const GeographicLib::SphericalHarmonic harmonic(cosine, sine, degree, REFERENCE_RADIUS,
                                                    GeographicLib::SphericalHarmonic::SCHMIDT);
    rotate_to_site(site, harmonic, north, east, down);
}

// harmonic_ is built over the zeroed vectors, so cosine_ and sine_ must be declared, and therefore
// built, before it.
HarmonicSum::HarmonicSum(int degree)
    : degree_(degree),
      cosine_(cosine_count(degree), 0.0),
      sine_(sine_count(degree), 0.0),
      harmonic_(cosine_, sine_, degree, REFERENCE_RADIUS, GeographicLib::SphericalHarmonic::SCHMIDT)
{
    slots_.reserve(static_cast<std::size_t>(degree) * static_cast<std::size_t>(degree + 2));
    for (int n = 1; n <= degree; ++n) {
        slots_.push_back(cosine_index(degree, n, 0));
        for (int m = 1; m <= n; ++m) {
            slots_.push_back(cosine_index(degree, n, m));
            // A sine position is encoded past the end of cosine_, which slot() and the inverse
            // loop below decode.
            slots_.push_back(cosine_.size() + cosine_index(degree, n, m) - static_cast<std::size_t>(degree + 1));
        }
    }
    // cosine_from_[0] keeps its zero from resize; set() never reads it.
    cosine_from_.resize(cosine_.size());
    sine_from_.resize(sine_.size());
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i] < cosine_.size()) {
            cosine_from_[slots_[i]] = i;
        } else {
            sine_from_[slots_[i] - cosine_.size()] = i;
        }
    }
}

// harmonic_ is rebuilt over this object's own vectors instead of being copied from other's.
HarmonicSum::HarmonicSum(const HarmonicSum& other)
    : degree_(other.degree_),
      cosine_(other.cosine_),
      sine_(other.sine_),
      slots_(other.slots_),
      cosine_from_(other.cosine_from_),
      sine_from_(other.sine_from_),
      harmonic_(cosine_, sine_, degree_, REFERENCE_RADIUS, GeographicLib::SphericalHarmonic::SCHMIDT)
{
}

HarmonicSum& HarmonicSum::operator=(const HarmonicSum& other)
{
    if (this == &other) return *this;
    degree_ = other.degree_;
    cosine_ = other.cosine_;
    sine_ = other.sine_;
    slots_ = other.slots_;
    cosine_from_ = other.cosine_from_;
    sine_from_ = other.sine_from_;
    // Rebuilt only after the vectors are assigned, so it sees their new storage and sizes.
    harmonic_ = GeographicLib::SphericalHarmonic(cosine_, sine_, degree_, REFERENCE_RADIUS,
                                                 GeographicLib::SphericalHarmonic::SCHMIDT);
    return *this;
}

void HarmonicSum::set(const double* gauss)
{
    // cosine_[0], the degree 0 term, stays zero.
    for (std::size_t k = 1; k < cosine_.size(); ++k) cosine_[k] = gauss[cosine_from_[k]];
    for (std::size_t k = 0; k < sine_.size(); ++k) sine_[k] = gauss[sine_from_[k]];
}

void HarmonicSum::components(const Site& site, double& north, double& east, double& down) const
{
    rotate_to_site(site, harmonic_, north, east, down);
}

void HarmonicSum::components_up_to(int n, int m, const Site& site, double& north, double& east, double& down) const
{
    // Built on each call with n and m as the degree and order at which the sum stops.
    const GeographicLib::SphericalHarmonic truncated(cosine_, sine_, degree_, n, m, REFERENCE_RADIUS,
                                                     GeographicLib::SphericalHarmonic::SCHMIDT);
    rotate_to_site(site, truncated, north, east, down);
}

}  // namespace global
