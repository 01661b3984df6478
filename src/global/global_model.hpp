// Global geomagnetic field models: Gauss coefficients that vary in time as
// B-splines, evaluated anywhere on Earth.
//
// A model file holds, as free-form numbers after a one-line header:
//   line 1   first and last epoch of the model's span (years AD), the spline
//            order (4 = cubic), then free text (the fit's parameters);
//   then     the maximum degree L, a zero, the number of splines K;
//            K + order knots (years AD), non-decreasing;
//            K blocks of L(L+2) Gauss coefficients (nT, Schmidt
//            semi-normalised, reference radius 6371.2 km), each block in the
//            order g10, g11, h11, g20, g21, h21, g22, h22, ..., hLL.
// Line breaks after line 1 carry no meaning.  Numbers may use a Fortran
// exponent letter (1.5D+02).
//
// Conventions.  Sites are geodetic (WGS84 as GeographicLib defines it), height
// 0; the field is given in the local north, east, down frame in nT; the
// declination is atan2(east, north) in degrees east of north, in
// (-180, 180]; the inclination is positive downwards, in degrees; F is the
// total intensity in nT.  Epochs are years AD, negative before year 1 AD
// (the astronomical count: year 0 is 1 BC).
//
// A tabulated model (global/tabulated_file.hpp) gives the coefficients and
// their one-sigma uncertainties at a list of epochs; between them both are
// interpolated linearly (a spline of order 2 on the epochs), and the span is
// the first to the last epoch.
//
// Loading reads the whole model into the object; evaluation is a const call
// that neither prints nor keeps state, so one model may serve many threads.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace global {

struct TabulatedFiles;
struct SiteDesign;
struct FieldErrors;

// Reference radius of the spherical harmonic expansion, metres.
inline constexpr double REFERENCE_RADIUS = 6371200.0;

// Every failure of this library: a model file that cannot be read or whose
// counts do not add up, or an evaluation outside the model's domain.  The
// message is one line naming the file or the value and what was expected.
class ModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The geomagnetic field at one site and epoch.
struct Field {
    double north = 0.0;        // nT, towards geographic north
    double east = 0.0;         // nT
    double down = 0.0;         // nT, along the ellipsoid's inward normal
    double declination = 0.0;  // degrees east of north, (-180, 180]
    double inclination = 0.0;  // degrees, positive downwards, [-90, 90]
    double intensity = 0.0;    // F, nT
};

// A site prepared once for many epochs: its geocentric position and the
// rotation from the local east, north, up frame to the geocentric frame.
struct Site {
    double latitude = 0.0;             // geodetic, degrees north, as given
    double longitude = 0.0;            // degrees east, as given
    double x = 0.0, y = 0.0, z = 0.0;  // geocentric Cartesian, metres
    double rotation[9] = {};           // east/north/up -> geocentric, row-major
};

// The site at geodetic latitude in [-90, 90] and any finite longitude
// (degrees), height 0.  Throws ModelError for a latitude outside that range or
// a value that is not finite.
Site make_site(double latitude, double longitude);

// Makes sites as make_site() does, with the same bits, without allocating:
// it keeps the buffer the geocentric conversion writes its rotation into.
// One per thread.
class SiteMaker {
public:
    Site operator()(double latitude, double longitude);

private:
    std::vector<double> rotation_ = std::vector<double>(9);
};

class GlobalModel {
public:
    // Reads the model file at `path`.  Throws ModelError (the path and what is
    // wrong) when the file cannot be opened or read, a value is not a finite
    // number, a count on line 2 is not a whole number in range, the knots
    // decrease or do not cover the span of line 1 with a complete spline
    // basis, the file ends before the counts are met, or numbers follow them,
    // when the coefficients are all zero, and for a directory or a device (a
    // named pipe is read until its writer closes it).
    static GlobalModel load(const std::string& path);

    // Reads a tabulated model (layout and errors in global/tabulated_file.hpp)
    // whose files hold microtesla.  path() is then the coefficients file and
    // header() names the three files.
    static GlobalModel load_tabulated(const TabulatedFiles& files);

    // The field at `site` and `epoch` (years AD).  Throws ModelError when the
    // epoch is not finite or lies outside [first_epoch(), last_epoch()], or
    // when the file's values overflow the sums or the field vanishes there (the
    // field is never returned with a value that is not finite, nor with a
    // direction taken from a vector of length zero).  Prepares the epoch again
    // on every call: for many points use EpochField (global/epoch_field.hpp),
    // which gives the same bits.
    Field field(const Site& site, double epoch) const;
    Field field(double latitude, double longitude, double epoch) const
    {
        return field(make_site(latitude, longitude), epoch);
    }

    // The Gauss coefficients at `epoch` (nT), in the file's block order
    // g10, g11, h11, g20, ...; same domain and errors as field().
    std::vector<double> coefficients(double epoch) const;

    // True when the model gives its coefficients' uncertainties.
    bool has_uncertainty() const { return !sigma_.empty(); }

    // The coefficients' one-sigma uncertainties at `epoch` (nT, same order as
    // coefficients()), interpolated like the coefficients.  Throws ModelError
    // when the model has none, and as field() does.
    std::vector<double> coefficient_sigmas(double epoch) const;

    // The field at `epoch` with its one-sigma errors at the site whose design
    // is `design` (global/field_uncertainty.hpp) and is `site`.  Throws as
    // coefficient_sigmas() does.
    Field field(const Site& site, double epoch, const SiteDesign& design, FieldErrors& errors) const;

    const std::string& path() const { return path_; }
    // SHA-256 of the bytes the model was read from, 64 lower-case hexadecimal
    // digits.
    const std::string& sha256() const { return sha256_; }
    // Line 1 of the file, as read (trailing white space removed).
    const std::string& header() const { return header_; }
    double first_epoch() const { return first_epoch_; }  // years AD
    double last_epoch() const { return last_epoch_; }    // years AD
    int max_degree() const { return max_degree_; }
    int spline_order() const { return order_; }
    std::size_t spline_count() const { return knots_.size() - static_cast<std::size_t>(order_); }
    const std::vector<double>& knots() const { return knots_; }  // years AD

private:
    friend class EpochField;

    // Fills `c` (max_degree()(max_degree()+2) values) with the coefficients at
    // `epoch`, which must lie in the span.
    void coefficients_into(double epoch, double* c) const { interpolate_into(gauss_, epoch, c); }
    // The same for any blocks laid out like the coefficients.
    void interpolate_into(const std::vector<double>& blocks, double epoch, double* c) const;
    // The same bits in one pass over the coefficients for the spline orders
    // of the bundled models, cubic (4) and linear (2); the prepared epoch's.
    void interpolate_in_one_pass(const std::vector<double>& blocks, double epoch, double* c) const;
    void check_epoch(double epoch) const;
    // The field of the components (nT) at `epoch`, with the declination,
    // inclination and intensity; throws as field() for one that is not finite
    // or vanishes.
    Field finished_field(double north, double east, double down, double epoch) const;
    // Throws as the field with errors does for a model without uncertainties
    // or a design of another degree.
    void check_errors_wanted(const SiteDesign& design) const;

    std::string path_;
    std::string sha256_;
    std::string header_;
    double first_epoch_ = 0.0;
    double last_epoch_ = 0.0;
    int order_ = 0;
    int max_degree_ = 0;
    std::vector<double> knots_;
    std::vector<double> gauss_;  // spline_count() blocks of max_degree()(max_degree()+2)
    std::vector<double> sigma_;  // the same blocks of one-sigma uncertainties, or empty
};

}  // namespace global
