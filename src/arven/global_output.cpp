// Provenance, curves, maps and dating tables of global models.
#include "arven/global_output.hpp"

#include <cmath>
#include <cstdio>

#include "arven/output.hpp"

namespace arven {
namespace {

// Model intensities arrive in nanotesla. Only the total intensity F is divided by this for output;
// north, east and down stay in nanotesla, as CONVENTIONS states.
constexpr double NANOTESLA_PER_MICROTESLA = 1000.0;
constexpr double MIN_SPACING = 0.1;   // degrees, as for the regional map
constexpr double MAX_SPACING = 5.0;
// Bounds (rows + 1) * (columns + 1) in global_map. The whole globe at 0.1 degrees would need 1801
// * 3601 = 6485401 nodes and is refused, while at 0.5 degrees its 361 * 721 = 260281 nodes pass.
constexpr long MAX_NODES = 1000000;

// Goes into the provenance header only for a bundled model. A model read from a file gets its
// sanitised first line instead.
const char* const ATTRIBUTION =
    "model source: Constable, C., Korte, M. and Panovska, S. (2016), Earth and Planetary Science "
    "Letters 453, 78-86, doi:10.1016/j.epsl.2016.08.015; model data licensed CC-BY 4.0";

// Appended to every provenance header after the optional site line, each line behind the comment
// marker.
const char* const CONVENTIONS[] = {
    "conventions: declination = atan2(east, north), degrees east of north in (-180, 180];",
    "  inclination in degrees, positive downwards; F = total intensity in microtesla;",
    "  north, east, down = the field in nT in the local geodetic frame;",
    "  epochs in years AD, negative years before 1 AD (year 0 = 1 BC, -1000 = 1001 BC);",
    "  sites geodetic (WGS84), height 0; the model publishes no uncertainty, so no errors are given.",
};

// A model file's first line as it may appear in a comment: printable ASCII
// only, at most 200 characters.
std::string printable(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // The length is checked before each character is added. So text of exactly 200 characters
        // is kept whole, and "..." appears only when a 201st character is left over.
        if (out.size() == 200) {
            out += "...";
            break;
        }
        // Control characters and every byte outside printable ASCII become '?'. That includes each
        // byte of a multi-byte UTF-8 character.
        out += (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    // Every line, the last one included, ends with a newline.
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// An epoch as text: whole years without decimals.
std::string epoch_text(double t) { return t == std::floor(t) ? fixed(t, 0) : fixed(t, 2); }

// The number of steps of `spacing` over `extent`, or -1 when they do not fit
// a whole number of times.
long steps_over(double extent, double spacing) {
    const double n = extent / spacing;
    const double whole = std::round(n);
    // The tolerance grows with the step count, to absorb rounding in the division. 25 degrees at
    // 0.1 gives n close to 250 and returns 250; 25 at 0.3 gives about 83.33 and returns -1. When
    // whole is 0 the tolerance is 0.
    return std::fabs(n - whole) <= 1e-9 * whole ? static_cast<long>(whole) : -1;
}

}  // namespace

std::vector<std::string> global_provenance_header(const GlobalSource& source, const std::string& command,
                                                  const std::string& what, const global::Site* site,
                                                  const std::string& comment) {
    std::vector<std::string> lines;
    // Every line starts with the caller's comment marker and a space; the CSV writers pass "#".
    const std::string c = comment + " ";
    lines.push_back(c + "arven " + version() + ": " + what + ", global archaeomagnetic model " +
                    (source.bundled ? source.name : "from a file"));
    lines.push_back(c + "command: " + command);
    lines.push_back(c + "model file: " + source.model.path());
    lines.push_back(c + "model file sha256: " + source.sha256);
    if (source.bundled) {
        lines.push_back(c + ATTRIBUTION);
    } else {
        lines.push_back(c + "model file's first line: " + printable(source.model.header()));
    }
    // The map writer passes no site, so its header has no site line.
    if (site != nullptr) {
        lines.push_back(c + "site: " + site_text(site->latitude, site->longitude) +
                        " (degrees north and east, west negative)");
    }
    for (const char* line : CONVENTIONS) lines.push_back(c + line);
    return lines;
}

std::vector<FieldPoint> global_curve(const global::GlobalModel& model, const global::Site& site,
                                     const std::vector<double>& epochs) {
    std::vector<FieldPoint> curve;
    curve.reserve(epochs.size());
    for (const double epoch : epochs) {
        const global::Field f = model.field(site, epoch);
        // Declination, inclination and the three components are copied as the model returns them.
        // Only the intensity is converted, to microtesla.
        curve.push_back({epoch, f.declination, f.inclination, f.intensity / NANOTESLA_PER_MICROTESLA, f.north, f.east,
                         f.down});
    }
    return curve;
}

std::string global_curve_csv(const GlobalSource& source, const std::string& command, const global::Site& site,
                             const std::vector<FieldPoint>& curve) {
    std::vector<std::string> lines = global_provenance_header(source, command, "field curve at a site", &site, "#");
    lines.push_back("epoch,dec,inc,f,north,east,down");
    for (const FieldPoint& p : curve) {
        // The intensity gets three decimals and the components one, matching their units
        // (microtesla and nanotesla).
        lines.push_back(fixed(p.epoch, 2) + "," + fixed(p.dec, 2) + "," + fixed(p.inc, 2) + "," + fixed(p.f, 3) +
                        "," + fixed(p.north, 1) + "," + fixed(p.east, 1) + "," + fixed(p.down, 1));
    }
    return joined(lines);
}

GlobalMap global_map(const global::GlobalModel& model, const Region& region, double epoch, double spacing) {
    // The tests are negated so that NaN bounds also fail and are rejected. Longitudes may run from
    // -360 to 360, which allows a region such as west 170, east 190 that crosses the 180 degree
    // meridian.
    if (!(region.west < region.east && region.west >= -360.0 && region.east <= 360.0 &&
          region.east - region.west <= 360.0)) {
        throw Error("the map's longitudes must satisfy west < east, within [-360, 360] and at most 360 apart, got " +
                    fixed(region.west, 4) + " to " + fixed(region.east, 4));
    }
    if (!(region.south < region.north && region.south >= -90.0 && region.north <= 90.0)) {
        throw Error("the map's latitudes must satisfy -90 <= south < north <= 90, got " + fixed(region.south, 4) +
                    " to " + fixed(region.north, 4));
    }
    if (!(spacing >= MIN_SPACING && spacing <= MAX_SPACING)) {
        throw Error("the node spacing must lie in [0.1, 5] degrees, got " + fixed(spacing, 4));
    }
    // The negated test also rejects a NaN epoch.
    if (!(epoch >= model.first_epoch() && epoch <= model.last_epoch())) {
        throw Error("the epoch must lie in [" + fixed(model.first_epoch(), 0) + ", " + fixed(model.last_epoch(), 0) +
                    "] years AD, got " + fixed(epoch, 2));
    }
    // Both extents must be whole multiples of the spacing, so the last row and column fall on
    // north and east.
    const long rows = steps_over(region.north - region.south, spacing);
    const long columns = steps_over(region.east - region.west, spacing);
    if (rows < 0 || columns < 0) {
        throw Error("the node spacing must divide the region's " + fixed(region.north - region.south, 4) +
                    " degrees of latitude and " + fixed(region.east - region.west, 4) + " of longitude, got " +
                    fixed(spacing, 4));
    }
    // Checked before any node is computed or any memory is reserved.
    if ((rows + 1) * (columns + 1) > MAX_NODES) {
        throw Error("the map would have " + std::to_string((rows + 1) * (columns + 1)) +
                    " nodes; at most 1000000 (choose a wider spacing or a smaller region)");
    }
    GlobalMap map;
    map.epoch = epoch;
    // Each coordinate is computed from its index rather than by adding the spacing repeatedly, so
    // rounding does not build up along the row.
    for (long i = 0; i <= rows; ++i) map.lats.push_back(region.south + static_cast<double>(i) * spacing);
    for (long j = 0; j <= columns; ++j) map.lons.push_back(region.west + static_cast<double>(j) * spacing);
    map.nodes.reserve(map.lats.size() * map.lons.size());
    for (const double lat : map.lats) {
        // Latitude in the outer loop and longitude in the inner one put node (i, j) at index i *
        // lons.size() + j. global_map_csv reads the nodes back in that layout.
        for (const double lon : map.lons) map.nodes.push_back(model.field(global::make_site(lat, lon), epoch));
    }
    return map;
}

std::string global_map_csv(const GlobalSource& source, const std::string& command, const GlobalMap& map) {
    std::vector<std::string> lines = global_provenance_header(
        source, command, "field over a region at epoch " + epoch_text(map.epoch) + " AD", nullptr, "#");
    lines.push_back("lat,lon,dec,inc,f");
    for (std::size_t i = 0; i < map.lats.size(); ++i) {
        for (std::size_t j = 0; j < map.lons.size(); ++j) {
            const global::Field& f = map.nodes[i * map.lons.size() + j];
            lines.push_back(fixed(map.lats[i], 2) + "," + fixed(map.lons[j], 2) + "," + fixed(f.declination, 2) + "," +
                            fixed(f.inclination, 2) + "," + fixed(f.intensity / NANOTESLA_PER_MICROTESLA, 3));
        }
    }
    return joined(lines);
}

std::string global_intervals_text(const FieldDensity& density, const std::vector<double>& epochs) {
    std::string text;
    for (const Interval& iv : density.hpd) {
        if (!text.empty()) text += ", ";
        // An end equal to the first or last epoch is marked, because the interval is cut there by
        // the range of epochs. Several intervals are separated by commas.
        text += epoch_text(iv.from) + (iv.from == epochs.front() ? " (range start)" : "") + " to " +
                epoch_text(iv.to) + " AD" + (iv.to == epochs.back() ? " (range end)" : "");
    }
    return text;
}

std::string global_dating_summary(const GlobalSource& source, const global::Site& site,
                                  const std::optional<Measurement>& direction,
                                  const std::optional<IntensityMeasurement>& intensity, const ModelSigma& sigma,
                                  const IntensityDatingResult& result) {
    std::string s = "site " + site_text(site.latitude, site.longitude) + "; measured";
    if (direction) {
        s += " dec " + fixed(direction->dec, 2) + ", inc " + fixed(direction->inc, 2) + ", a95 " +
             fixed(direction->a95, 2) + " degrees";
    }
    // The two measured parts are separated by ";" only when both are given.
    if (direction && intensity) s += ";";
    if (intensity) {
        s += " F " + fixed(intensity->f, 2) + " +/- " + fixed(intensity->f_error, 2) + " microtesla (one sigma)";
    }
    s += "\nepochs " + epoch_text(result.epochs.front()) + " to " + epoch_text(result.epochs.back()) +
         " AD (negative years are before 1 AD; year 0 = 1 BC)\n";
    s += "model " + source.name + "; ";
    if (sigma.stated()) {
        s += "model uncertainty as stated with --model-sigma, one sigma: dec " + fixed(sigma.dec, 2) + ", inc " +
             fixed(sigma.inc, 2) + " degrees, F " + fixed(sigma.f, 2) + " microtesla\n";
    } else {
        s += "no model uncertainty included (the model publishes none): only the measurement's errors are used\n";
    }
    char percent[16];
    // %g drops trailing zeros, so a level of 0.95 prints as "95".
    std::snprintf(percent, sizeof percent, "%g", 100.0 * result.level);
    s += std::string(percent) + " % highest-density intervals:\n";
    std::string fit = "best epoch's fit, minimum chi-square (p-value):";
    // Each call adds one interval line to s and one entry to fit. fit.back() is ':' only before
    // the first call, which gets a space; later calls get "; ", giving for example "(p-value):
    // combined 2.10 (0.35); declination 0.80 (0.37)".
    const auto line = [&](const char* label, const char* name, const FieldDensity& d) {
        s += std::string("  ") + label + global_intervals_text(d, result.epochs) + "\n";
        char figures[64];
        std::snprintf(figures, sizeof figures, " %.2f (%.3g)", d.min_chi2, d.p_value);
        fit += std::string(fit.back() == ':' ? " " : "; ") + name + figures;
    };
    // The combined density always comes first. Declination, inclination and intensity follow only
    // when present.
    line("combined:    ", "combined", result.combined);
    if (result.dec) line("declination: ", "declination", *result.dec);
    if (result.inc) line("inclination: ", "inclination", *result.inc);
    if (result.f) line("intensity:   ", "intensity", *result.f);
    s += "combined density: mode " + epoch_text(result.combined.mode) + " AD, median " +
         epoch_text(result.combined.median) + " AD\n";
    s += fit + "\n";
    // Only the combined density's p-value is tested against POOR_FIT.
    if (result.combined.p_value < POOR_FIT) {
        s += "warning: the measurement is far from the model at every epoch (p < 0.05 at the best epoch)\n";
    }
    return s;
}

std::string global_density_csv(const GlobalSource& source, const std::string& command, const global::Site& site,
                               const std::string& summary, const std::vector<FieldPoint>& curve,
                               const IntensityDatingResult& result) {
    std::vector<std::string> lines = global_provenance_header(source, command, "dating densities", &site, "#");
    std::size_t start = 0;
    // Each newline-ended line of the summary becomes a "# " comment line. global_dating_summary
    // ends every line it writes, the last included, with a newline.
    while (start < summary.size()) {
        const std::size_t end = summary.find('\n', start);
        lines.push_back("# " + summary.substr(start, end - start));
        start = end + 1;
    }
    lines.push_back("# densities per year, each normalised to unit area over the epochs");
    std::string heading = "epoch,dec,inc,f";
    std::vector<const FieldDensity*> densities;
    // date_with_intensity sets dec and inc together from a direction, so inc is dereferenced
    // whenever dec is present.
    if (result.dec) {
        heading += ",p_dec,p_inc";
        densities.push_back(&*result.dec);
        densities.push_back(&*result.inc);
    }
    if (result.f) {
        heading += ",p_f";
        densities.push_back(&*result.f);
    }
    heading += ",p";
    // The combined density always comes last, matching the trailing "p" column of the heading.
    densities.push_back(&result.combined);
    lines.push_back(heading);
    for (std::size_t k = 0; k < curve.size(); ++k) {
        const FieldPoint& p = curve[k];
        std::string row = fixed(p.epoch, 2) + "," + fixed(p.dec, 2) + "," + fixed(p.inc, 2) + "," + fixed(p.f, 3);
        for (const FieldDensity* d : densities) {
            char number[32];
            // Each density's value array has one entry per epoch of the curve that was dated, so k
            // indexes both. %.6e keeps very small densities distinct.
            std::snprintf(number, sizeof number, ",%.6e", d->value[k]);
            row += number;
        }
        lines.push_back(row);
    }
    return joined(lines);
}

}  // namespace arven
