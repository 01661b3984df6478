// The regional field model ARVEN.MA.3 as a library: the coefficient history
// (read from a file or from bytes in memory, interpolated to an epoch), the
// epoch-independent basis at a site, and the field, its direction and their
// errors for a coefficient vector, at one epoch or along a curve of epochs.
//
// Nothing here writes to the console or ends the process.  Every failure is a
// model::Error (a std::runtime_error) with a one-line message.  Warnings come
// back as values (SiteBasis::troubles).  There is no mutable global state:
// loaded histories are immutable and every evaluation is a function of its
// arguments, so any number of threads may load and evaluate at once.
//
// Conventions.  The coefficient files describe the negated field: the model's
// components X, Y, Z (Field) are minus the physical north, east and down
// components.  Direction gives the physical field.  Sites are geodetic (WGS84)
// at height 0; epochs are years AD; angles are degrees; the field is in nT.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/geometry.hpp"

namespace model {

// ---- The model's fixed values ----------------------------------------------

// The cap: pole (degrees north, degrees east) and half-angle (degrees); the
// model is defined at sites within CAP_HALF_ANGLE of the pole.
inline constexpr double CAP_POLE_LATITUDE = 45.0;
inline constexpr double CAP_POLE_LONGITUDE = 8.0;
inline constexpr double CAP_HALF_ANGLE = 40.0;

// The epochs the coefficient history covers (years AD) and the spacing of its
// records: record r holds epoch FIRST_EPOCH + r RECORD_SPACING.
inline constexpr double FIRST_EPOCH = 0.0;
inline constexpr double LAST_EPOCH = 1900.0;
inline constexpr double RECORD_SPACING = 5.0;
inline constexpr int NRECORDS = 381;  // (LAST_EPOCH - FIRST_EPOCH) / RECORD_SPACING + 1
inline constexpr int NBASIS = 9;      // basis functions, in the model's basis order
inline constexpr int NFUNCTIONS = 5;  // cap functions after the constant one: (k, m), k = 1, 2, m = 0..k
inline constexpr int NENTRIES = 18;   // per record: nine coefficients, then their nine errors
// The largest magnitude of a coefficient or error (nT) a history may hold:
// beyond it the field's sums or its variances could overflow.  The field
// itself is some 1e5 nT.
inline constexpr double LARGEST_ENTRY = 1.0e100;
static_assert(NRECORDS == static_cast<int>((LAST_EPOCH - FIRST_EPOCH) / RECORD_SPACING) + 1);

// The grid of the model's region, whole degrees: longitude (degrees east)
// outer, latitude (degrees north) inner.
inline constexpr int GRID_FIRST_LONGITUDE = -15;
inline constexpr int GRID_LAST_LONGITUDE = 30;
inline constexpr int GRID_FIRST_LATITUDE = 35;
inline constexpr int GRID_LAST_LATITUDE = 60;
inline constexpr int GRID_NODES =  // nodes of the grid
    (GRID_LAST_LONGITUDE - GRID_FIRST_LONGITUDE + 1) * (GRID_LAST_LATITUDE - GRID_FIRST_LATITUDE + 1);

// Confidence factors: the model's errors are 95 % errors, 1.96 standard
// deviations; a measured direction's a95 is 2.448 standard deviations of its
// inclination.
inline constexpr double SIGMA_PER_95 = 1.96;
inline constexpr double ALPHA95_PER_SIGMA = 2.448;

// The model turns its angles (declination, inclination and their errors) from
// radians into degrees as times 180, then divided by this 15-digit pi: its
// double lies 7 units in the last place below the double nearest to pi, and
// the grid report's last digits are computed with exactly this value.
inline constexpr double ANGLE_PI = 3.14159265358979;

// The coefficient file's fixed name, in the working directory.
inline constexpr char COEFFICIENT_FILE[] = "ARV_coeff_00.inp";

// ---- Failures --------------------------------------------------------------

// Every failure of the library: one line for a person saying what was
// expected and what was found; for a file, its name, the line and the value
// number.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// A text as a message shows it: control bytes (a file name or a file's bytes
// quoted in the message may hold any) as \xHH, so that the message stays one
// line and cannot act on a terminal; every other byte as it is.
std::string shown_text(const std::string& text);

// A coefficient file that could not be read as a history.  what(): the
// failure for a person, e.g. "cannot read coefficient file 'a.inp': \"1.2x\"
// is not a number (file 'a.inp', line 3, value 40 of 6858)"; kind() says
// which kind of failure it is.
class LoadError : public Error {
public:
    enum class Kind {
        Open,      // the file cannot be opened (missing, a directory, a device,
                   // no permission)
        BadValue,  // a value that is not a number, beyond the double range, too long,
                   // a text constant or a bad repeat count
        Short,     // the file ends before the last number
        Read,      // the system refused a read
    };
    LoadError(Kind kind, const std::string& message) : Error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// ---- The coefficient history -------------------------------------------------

// One record of the history, or its interpolation to an epoch: entries 0..8
// the coefficients, 9..17 their 95 % errors (nT).
using CoefficientRecord = std::array<double, NENTRIES>;

// The records of a history in epoch order, 0-based: records[r] at epoch 5 r AD.
using CoefficientRecords = std::array<CoefficientRecord, NRECORDS>;

// A coefficient history: NRECORDS x NENTRIES numbers, free-form (line breaks
// carry no meaning, anything after the last number is not read; a '/' ends the
// reading early and leaves the remaining entries zero).  Immutable once
// loaded; copies share the records.
class CoefficientHistory {
public:
    // Reads the file `path`.  Throws LoadError when it cannot be opened, is a
    // directory or a device (which may never end or may wait for a person),
    // is short or holds something that is not a number (every value read is
    // finite: the reading rules refuse the rest) or a value beyond
    // LARGEST_ENTRY (BadValue, naming the record and entry).  A named pipe is read as a
    // stream, at once empty without a writer.  The file is never created or
    // changed.
    static CoefficientHistory load(const std::string& path);

    // The same from the bytes of a file held in memory; `name` stands for the
    // file in messages.
    static CoefficientHistory parse(std::string_view bytes, const std::string& name);

    // A history from records already in memory (name "(records)").
    static CoefficientHistory from_records(const CoefficientRecords& records);

    const CoefficientRecords& records() const { return *records_; }

    // The file name (or the name given to parse).
    const std::string& name() const { return name_; }

    // SHA-256 of every byte of the file (or of `bytes`), 64 lower-case
    // hexadecimal digits; empty for from_records.
    const std::string& sha256() const { return sha256_; }

    // The coefficients at `epoch` (years AD, FIRST_EPOCH <= epoch <= LAST_EPOCH):
    // linear interpolation between the two records around it, the errors
    // interpolated like the coefficients.  Throws Error outside the range.
    CoefficientRecord at(double epoch) const;

private:
    std::shared_ptr<const CoefficientRecords> records_;
    std::string name_;
    std::string sha256_;
};

// SHA-256 of `bytes`, and of every byte of the file `path` (read in bounded
// memory), as 64 lower-case hexadecimal digits.  sha256_file_hex throws Error
// when the file cannot be read.
std::string sha256_hex(std::string_view bytes);
std::string sha256_file_hex(const std::string& path);

// ---- The basis at a site -----------------------------------------------------

// Angular distance (degrees) of the geodetic point (latitude, longitude in
// degrees, height 0) from the cap pole, measured in the cap frame.
double cap_distance(double latitude, double longitude);

// Everything about one site that does not depend on the epoch: the point as
// evaluated, its geocentric and cap coordinates, the nine basis values of the
// north, east and vertical components in the cap frame, and the rotations
// back to the geodetic frame.
struct SiteBasis {
    double latitude = 0.0;                        // geodetic, degrees north, as given
    double longitude = 0.0;                       // degrees east, as given
    double evaluated_latitude = 0.0;              // latitude as evaluated: 45.0 becomes 45.001
    double evaluated_longitude = 0.0;             // longitude as evaluated: 8.0 becomes 8.001
    double geocentric_latitude = 0.0;             // degrees
    double geocentric_radius = 0.0;               // km
    double cap_latitude = 0.0;                    // degrees
    double cap_longitude = 0.0;                   // degrees
    std::array<double, NBASIS> toward_pole{};     // along the cap meridian, towards the cap pole
    std::array<double, NBASIS> along_parallel{};  // along the cap parallel
    std::array<double, NBASIS> downward{};        // vertical, downward
    geometry::GEOCEN geocen;                      // this point's deflection of the vertical
    geometry::CAPTRN captrn;                      // this point's cap rotation
    // The same two rotations as the variances take them: squared cosine and
    // sine of the angle between the cap and geographic frames, and cosine and
    // sine of the deflection of the vertical in closed form.
    double cos2_alpha = 0.0, sin2_alpha = 0.0;
    double cd = 0.0, sd = 0.0;
    int terms = 0;     // basis terms formed (NBASIS with the model's degree table)
    int troubles = 0;  // Legendre values out of ordinary range met on the way
                       // (returned as their bare value part; the grid program
                       // warns once for each)
};

// The basis at geodetic latitude in [-90, 90] and longitude in [-180, 180]
// (degrees), at most CAP_HALF_ANGLE from the cap pole.  A point on the cap
// pole's latitude or meridian is moved by 0.001 degrees (45.001, 8.001), where
// the frame angle of the errors is defined.  Throws Error outside the cap.
SiteBasis site_basis(double latitude, double longitude);

// The basis at many sites of one latitude: what depends on the latitude
// alone (the geocentric latitude and radius, the radial factors, the
// deflection of the vertical) is formed once, and at each site the basis
// functions come from one Legendre ladder each in ordinary doubles wherever
// the extended range is not needed.  at(longitude) returns what
// site_basis(latitude, longitude) returns, bit for bit (the points it moves
// to 45.001 or 8.001 included), and throws the same Error where that throws.
// Immutable once made: any number of threads may use one circle at once.
class BasisCircle {
public:
    explicit BasisCircle(double latitude);  // geodetic, degrees north
    SiteBasis at(double longitude) const;   // degrees east

private:
    double latitude_;
    SiteBasis row_;                                  // the latitude's part of every site's basis
    double cos_theta_g_, sin_theta_g_;               // of the geocentric colatitude
    std::array<double, NFUNCTIONS> radial_factors_;  // (a / r)^(n + 2) of each cap function
};

// ---- The field ---------------------------------------------------------------

// The field and its direction at a site for one coefficient vector.
// x, y, z: the model's north, east and vertical components in the local
// geodetic frame (nT; minus the physical field).  declination: one-argument
// arctangent of y / x, degrees, in (-90, 90).  inclination: minus the
// arctangent of z / H, degrees.  The errors: 95 %, degrees, propagated to
// first order from the coefficient errors (entries 9..17 of the record),
// taken as independent.
struct Field {
    double x = 0.0, y = 0.0, z = 0.0;  // the model's components X, Y, Z, nT (the negated field)
    double declination = 0.0;          // one-argument arctangent of Y/X, degrees, (-90, 90)
    double inclination = 0.0;          // degrees, positive down
    double declination_error = 0.0;    // 95 % error of the declination, degrees
    double inclination_error = 0.0;    // 95 % error of the inclination, degrees
};

Field field(const SiteBasis& basis, const CoefficientRecord& coefficients);

// The physical field at a site and epoch.
struct Direction {
    double epoch = 0.0;  // years AD
    double dec = 0.0;    // true declination atan2(-Y, -X), degrees east of north, (-180, 180]
    double inc = 0.0;    // inclination, degrees, positive down
    double edec = 0.0;   // 95 % error of dec, degrees
    double einc = 0.0;   // 95 % error of inc, degrees
    double north = 0.0;  // physical components, nT: -X, -Y, -Z
    double east = 0.0;
    double down = 0.0;
};

// The direction of `f` at `epoch`.  Wherever the true declination lies in
// (-90, 90) it equals f.declination but for the last bits (that one is turned into
// degrees with ANGLE_PI, the true declination with the exact factor).
Direction direction(const Field& f, double epoch);

// The grid of the model's region for one coefficient vector: calls
// visit(basis, field) for every node in the grid's order (longitude outer,
// latitude inner, whole degrees; GRID_NODES calls), with the node's basis
// (site_basis's for the node, bit for bit; the part each latitude shares is
// formed once) and its field for coefficients.  An exception from visit ends the walk
// and leaves through walk_grid.
void walk_grid(const CoefficientRecord& coefficients, const std::function<void(const SiteBasis&, const Field&)>& visit);

// The epochs of a computation with the coefficients interpolated to each,
// formed once and shared by every site that uses them.
struct EpochTable {
    std::vector<double> epochs;                   // years AD
    std::vector<CoefficientRecord> coefficients;  // coefficients[i] at epochs[i]
};

// Interpolates `history` to every epoch (each in [FIRST_EPOCH, LAST_EPOCH],
// else Error).
EpochTable epoch_table(const CoefficientHistory& history, std::span<const double> epochs);

// The curve at a site: the direction for every epoch of `table`, in order.
std::vector<Direction> curve(const SiteBasis& basis, const EpochTable& table);

}  // namespace model
