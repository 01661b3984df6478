// Reading the coefficient history, checking sites and epoch ranges, and the
// field direction in the true-declination convention.
#include "arven/model.hpp"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "arven/output.hpp"
#include "arven/sha256.hpp"
#include "geometry/geometry.hpp"
#include "textio/textio.hpp"

namespace arven {
namespace {

constexpr double DEGREE = 0.017453292519943295;   // radians per degree
constexpr int COEFFICIENT_UNIT = 7;               // the unit the grid program reads on
constexpr std::size_t MAX_EPOCHS = 200001;

// The degree table, filled once; it never changes afterwards.
const geometry::DegreeTable& degree_table() {
    // Built on the first call. C++ runs the initialisation of a function-local static once, even
    // with concurrent callers.
    static const geometry::DegreeTable NK = [] {
        geometry::DegreeTable table{};
        geometry::CAPTAB(table);
        return table;
    }();
    return NK;
}

// One line for a run end raised inside the model routines.
std::string describe(const textio::RunEnd& end, const std::string& context) {
    // A failed operation is reported with its file and any description; any other run end is
    // reported by its exit status.
    if (end.failure) {
        std::string line = context + ": " + end.operation + " of '" + end.file_name + "' failed";
        if (!end.description.empty()) line += ": " + end.description;
        return line;
    }
    return context + ": the model computation stopped with status " + std::to_string(end.exit_status);
}

}  // namespace

std::string resolve_coefficient_file(const std::string& given, const std::string& bundled) {
    if (!given.empty()) return given;
    std::error_code ec;
    // The error_code overload makes a location that cannot be checked count as absent instead of
    // throwing, so the bundled file is used.
    if (std::filesystem::exists(DEFAULT_COEFFICIENT_FILE, ec)) return DEFAULT_COEFFICIENT_FILE;
    return bundled;
}

Model Model::load(const std::string& path) {
    std::error_code ec;
    // Existence and file type are checked first, so a missing path or a directory gets a plain
    // message before any reading.
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) throw Error("coefficient file '" + path + "' does not exist");
    if (!std::filesystem::is_regular_file(status)) {
        throw Error("coefficient file '" + path + "' is not a regular file");
    }
    auto table = std::make_shared<run::CoefficientTable>();
    try {
        run::load_coefficients(path, *table);
    } catch (const textio::RunEnd& end) {
        try {
            // The coefficient unit is closed before the read failure is turned into an Error.
            textio::UNITCLOS(COEFFICIENT_UNIT);
        } catch (const textio::RunEnd&) {
            // The read has already failed; that failure is the one to report.
        }
        throw Error(describe(end, "cannot read coefficient file '" + path + "'"));
    }
    // Every value of every record must be finite. Records are counted from 1 in the message.
    for (std::size_t r = 0; r < table->record.size(); ++r) {
        for (double value : table->record[r]) {
            if (!std::isfinite(value)) {
                throw Error("coefficient file '" + path + "': record " + std::to_string(r + 1) +
                            " holds a value that is not a finite number");
            }
        }
    }
    Model model;
    // The columns are derived from *table before the table is moved into the model; reversing
    // these two lines would read a moved-from pointer.
    model.columns_ = std::make_shared<const RecordColumns>(record_columns(*table));
    model.table_ = std::move(table);
    model.path_ = path;
    // The hash is computed over the file at path.
    model.sha256_ = sha256_file_hex(path);
    return model;
}

double cap_distance(double latitude, double longitude) {
    geometry::GEOCEN geocen;
    double geocentric_latitude = 0.0;
    double radius = 0.0;
    // The geodetic site is converted to geocentric latitude at height 0.
    geocen.GEOPOS(latitude, 0.0, geocentric_latitude, radius);
    geometry::CAPTRN captrn;
    captrn.CAPSET(CAP_POLE_LATITUDE, CAP_POLE_LONGITUDE);
    double cap_latitude = 0.0;
    double cap_longitude = 0.0;
    // The position is rotated into a frame whose pole is the cap pole. 90 minus the latitude there
    // is the angular distance from that pole.
    captrn.CAPPOS(geocentric_latitude, longitude, cap_latitude, cap_longitude);
    return 90.0 - cap_latitude;
}

Site make_site(double latitude, double longitude) {
    // The negated tests also reject NaN coordinates; the distance test below likewise rejects a
    // NaN distance.
    if (!(latitude >= -90.0 && latitude <= 90.0)) {
        throw Error("latitude must lie in [-90, 90] degrees, got " + fixed(latitude, 4));
    }
    if (!(longitude >= -180.0 && longitude <= 180.0)) {
        throw Error("longitude must lie in [-180, 180] degrees, got " + fixed(longitude, 4));
    }
    const double distance = cap_distance(latitude, longitude);
    if (!(distance <= CAP_HALF_ANGLE)) {
        throw Error("site (" + fixed(latitude, 4) + ", " + fixed(longitude, 4) + ") lies " +
                    fixed(distance, 2) + " degrees from the cap pole (45 N, 8 E); the model covers " +
                    "only sites within 40 degrees of it");
    }
    Site site;
    site.latitude = latitude;
    site.longitude = longitude;
    try {
        // The basis is evaluated once per site. direction_at and curve_columns then reuse it at
        // every epoch.
        site.basis = run::evaluate_basis(degree_table(), latitude, longitude);
    } catch (const textio::RunEnd& end) {
        throw Error(describe(end, "cannot evaluate the model at the site"));
    }
    return site;
}

std::vector<double> epochs_of(const EpochRange& range, double first, double last) {
    if (!(range.from >= first && range.from <= last && range.to >= first && range.to <= last)) {
        throw Error("epochs must lie in [" + fixed(first, 0) + ", " + fixed(last, 0) + "] years AD, got " +
                    fixed(range.from, 2) + " to " + fixed(range.to, 2));
    }
    if (range.from > range.to) {
        throw Error("the first epoch (" + fixed(range.from, 2) + ") is after the last (" +
                    fixed(range.to, 2) + ")");
    }
    if (!(range.step > 0.0 && std::isfinite(range.step))) {
        throw Error("the epoch step must be positive, got " + fixed(range.step, 4));
    }
    // The 1e-6 absorbs rounding: 0 to 1 in steps of 0.1 gives 10 intervals even if the division
    // yields 9.999999999. 0 to 10 in steps of 3 gives 3 intervals, so the epochs are 0, 3, 6 and
    // 9.
    const double intervals = std::floor((range.to - range.from) / range.step + 1e-6);
    // Checked before allocating. from == to gives a single epoch.
    if (intervals + 1.0 > static_cast<double>(MAX_EPOCHS)) {
        throw Error("too many epochs (" + fixed(intervals + 1.0, 0) + "); at most 200001");
    }
    const auto count = static_cast<std::size_t>(intervals) + 1;
    std::vector<double> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        // std::min keeps an epoch that the 1e-6 slack pushed slightly past range.to at range.to.
        out[i] = std::min(range.from + static_cast<double>(i) * range.step, range.to);
    }
    return out;
}

double true_declination(const run::NodeResult& field) {
    // With north = -X and east = -Y as in direction_at, this is atan2(east, north). atan2 returns
    // [-180, 180] in degrees, and only -180 is moved, to 180.
    const double dec = std::atan2(-field.Y, -field.X) / DEGREE;
    return dec <= -180.0 ? dec + 360.0 : dec;
}

Direction direction_at(const Site& site, const run::CoefficientRecord& COEF, double epoch) {
    const run::NodeResult field = run::evaluate_field(site.basis, COEF);
    Direction d;
    d.epoch = epoch;
    d.dec = true_declination(field);
    d.inc = field.INC;
    d.edec = field.EDEC;
    d.einc = field.EINC;
    // The model's X, Y and Z are negated to give north, east and down.
    d.north = -field.X;
    d.east = -field.Y;
    d.down = -field.Z;
    return d;
}

EpochTable epoch_table(const Model& model, const std::vector<double>& epochs) {
    EpochTable table;
    table.epochs = epochs;
    // The placement and the shared columns are computed once per list of epochs, so one table
    // serves many sites.
    table.placement = place_epochs(epochs);
    table.columns = model.columns();
    return table;
}

void curve_columns(const Site& site, const EpochTable& table, CurveWorkspace& work, SiteCurve& curve) {
    site_curve(*table.columns, table.placement, site.basis, work, curve);
}

std::vector<Direction> curve_at(const Site& site, const EpochTable& table) {
    // A fresh workspace is made on each call. curve_columns lets a caller keep one workspace
    // across many sites.
    CurveWorkspace work;
    SiteCurve c;
    curve_columns(site, table, work, c);
    std::vector<Direction> out(table.epochs.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Fields are filled in Direction's order: epoch, dec, inc, edec, einc, north, east, down,
        // as direction_at sets them.
        out[i] = Direction{table.epochs[i], c.dec[i], c.inc[i], c.edec[i], c.einc[i], c.north[i], c.east[i], c.down[i]};
    }
    return out;
}

}  // namespace arven
