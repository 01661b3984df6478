// Provenance, curves, maps and dating tables of global models.
#include "formats/global_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "formats/curve_files.hpp"
#include "formats/magic.hpp"
#include "formats/provenance.hpp"
#include "decimal/fixed_text.hpp"
#include "formats/batch_table.hpp"
#include "formats/dating_text.hpp"
#include "request/bundled_models.hpp"
#include "request/region.hpp"

namespace arven {
namespace {

// The conventions block that ends every provenance header, one line per entry, each prefixed by
// the comment marker like the other header lines.
const char* const CONVENTIONS[] = {
    "conventions: declination = atan2(east, north), degrees east of north in (-180, 180];",
    "  inclination in degrees, positive downwards; F = total intensity in microtesla;",
    "  north, east, down = the field in nT in the local geodetic frame;",
    "  epochs in signed astronomical years (year 0 = 1 BC, -1000 = 1001 BC); text writes them as AD or BC;",
    "  sites geodetic (WGS84), height 0.",
};

// What the errors of an output are, by whether the model gives its own.
const char* const OWN_ERRORS =
    "errors: the model's own one-sigma errors, carried to first order from its coefficients' published "
    "uncertainties (coefficients and uncertainties interpolated linearly between the model's epochs), "
    "combined in quadrature with any uncertainty stated with --model-sigma";
// Chosen over OWN_ERRORS by global_provenance_header when the loaded model reports no uncertainty
// of its own.
const char* const STATED_ERRORS =
    "errors: the model publishes no uncertainty; errors, where given, are the model uncertainty stated "
    "with --model-sigma";

// The model's one-sigma error of a component at a point combined with the
// stated one.
double combined(double own, double stated)
{
    // Sum in quadrature: an own error of 3 and a stated one of 4 give 5. A stated value of zero
    // leaves the model's own error unchanged.
    return std::sqrt(own * own + stated * stated);
}

// A model file's first line as it may appear in a comment: printable ASCII
// only, at most 200 characters.
std::string printable(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        // The length is checked before appending, so at most 200 characters are copied, followed
        // by "..." only when more remain; text of exactly 200 characters gets no ellipsis. Each
        // byte outside printable ASCII, including tabs and bytes of multibyte characters, becomes
        // '?'.
        if (out.size() == 200) {
            out += "...";
            break;
        }
        out += (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    return out;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    // Every line, the last included, ends in "\n".
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// An epoch as text: whole years without decimals.
std::string epoch_text(double t)
{
    // Whole epochs print without decimals and others with two: 1250.0 gives "1250", 1250.5 gives
    // "1250.50". This one-argument overload is used only for the map title; the batch and MagIC
    // rows call the two-argument epoch_text.
    return t == std::floor(t) ? fixed(t, 0) : fixed(t, 2);
}

}  // namespace

std::vector<std::string> global_provenance_header(const GlobalSource& source, const std::string& command,
                                                  const std::string& what, const global::Site* site,
                                                  const std::string& comment)
{
    std::vector<std::string> lines;
    // The marker plus one blank: "#" puts "# " before each line, while an empty marker leaves a
    // leading blank that the MagIC writers strip.
    const std::string c = comment + " ";
    lines.push_back(c + "arven " + version() + ": " + what + ", global archaeomagnetic model " +
                    (source.bundled ? source.name : "from a file"));
    lines.push_back(c + "command: " + command);
    lines.push_back(c + "model file: " + source.model.path());
    lines.push_back(c + "model file sha256: " + source.sha256);
    // A bundled model is identified by its attribution; a model read from a file is identified by
    // its first line, made printable, next to the checksum above.
    if (source.bundled) {
        lines.push_back(c + "model source: " + bundled_model(source.name).attribution);
    } else {
        lines.push_back(c + "model file's first line: " + printable(source.model.header()));
    }
    // The site line is written only when a site is passed; the map and MagIC outputs pass nullptr.
    if (site != nullptr) {
        lines.push_back(c + "site: " + site_text(site->latitude, site->longitude) +
                        " (degrees north and east, west negative)");
    }
    for (const char* line : CONVENTIONS) lines.push_back(c + line);
    // The errors line follows the model: OWN_ERRORS when it carries uncertainties, otherwise
    // STATED_ERRORS.
    lines.push_back(c + (source.model.has_uncertainty() ? OWN_ERRORS : STATED_ERRORS));
    return lines;
}

std::string global_curve_csv(const GlobalSource& source, const std::string& command, const global::Site& site,
                             const std::vector<FieldPoint>& curve)
{
    std::vector<std::string> lines = global_provenance_header(source, command, "field curve at a site", &site, "#");
    // The heading and every row use the same flag, so the three sigma columns appear in both or in
    // neither.
    const bool errors = source.model.has_uncertainty();
    lines.push_back(std::string("epoch,dec,inc,f,north,east,down") + (errors ? ",sigma_dec,sigma_inc,sigma_f" : ""));
    for (const FieldPoint& p : curve) {
        lines.push_back(
            fixed(p.epoch, 2) + "," + fixed(p.dec, 2) + "," + fixed(p.inc, 2) + "," + fixed(p.f, 3) + "," +
            fixed(p.north, 1) + "," + fixed(p.east, 1) + "," + fixed(p.down, 1) +
            (errors ? "," + fixed(p.sigma_dec, 3) + "," + fixed(p.sigma_inc, 3) + "," + fixed(p.sigma_f, 3) : ""));
    }
    return joined(lines);
}

std::string global_curve_reference(const GlobalSource& source, const std::string& command, const global::Site& site,
                                   const std::vector<FieldPoint>& curve, GlobalComponent component,
                                   const ModelSigma& sigma)
{
    // One description serves both the provenance title and the column line, so the two always name
    // the same component.
    const char* description = component == GlobalComponent::Dec   ? "declination (degrees)"
                              : component == GlobalComponent::Inc ? "inclination (degrees)"
                                                                  : "intensity F (microtesla)";
    std::vector<std::string> lines = reference_header(
        global_provenance_header(source, command, std::string(description) + " reference curve", &site, "#"));
    lines.push_back(
        std::string("# columns: epoch (signed astronomical year: 0 = 1 BC), ") + description +
        (source.model.has_uncertainty()
             ? ", error (one sigma: the model's own error with any stated with --model-sigma)"
             : ", error (one sigma: the model uncertainty stated with --model-sigma)") +
        (component == GlobalComponent::Dec ? "; declination unwrapped (continuous, may leave (-180, 180])" : ""));
    // All values are collected first because unwrapping works on the whole series; values[k] then
    // stays aligned with curve[k].
    std::vector<double> values;
    for (const FieldPoint& p : curve) {
        values.push_back(component == GlobalComponent::Dec ? p.dec : component == GlobalComponent::Inc ? p.inc : p.f);
    }
    if (component == GlobalComponent::Dec) values = unwrapped_degrees(values);
    for (std::size_t k = 0; k < curve.size(); ++k) {
        const FieldPoint& p = curve[k];
        // The error column is always the model's own per-point sigma of the chosen component
        // combined in quadrature with the stated one.
        const double error = component == GlobalComponent::Dec   ? combined(p.sigma_dec, sigma.dec)
                             : component == GlobalComponent::Inc ? combined(p.sigma_inc, sigma.inc)
                                                                 : combined(p.sigma_f, sigma.f);
        // The epoch is written as a whole year, value and error with three decimals.
        lines.push_back(fixed(p.epoch, 0) + "," + fixed(values[k], 3) + "," + fixed(error, 3));
    }
    return joined(lines);
}

std::string global_reference_file_name(const std::string& out, GlobalComponent component)
{
    // The component picks the suffix letter: Dec "D", Inc "I", F "F".
    return reference_file_name(out, component == GlobalComponent::Dec   ? "D"
                                    : component == GlobalComponent::Inc ? "I"
                                                                        : "F");
}

std::string global_curve_magic(const GlobalSource& source, const std::string& command, const global::Site& site,
                               const std::vector<FieldPoint>& curve, const std::optional<ModelSigma>& sigma)
{
    // Error columns appear when a sigma is stated or the model has its own. Without a stated
    // sigma, a default-constructed ModelSigma stands in for the stated part of the combination.
    const bool errors = sigma || source.model.has_uncertainty();
    const ModelSigma stated = sigma.value_or(ModelSigma{});
    // dir_alpha95 goes after dir_inc and int_abs_sigma after int_abs, both only when errors are
    // written; the descriptive columns follow.
    std::vector<std::string> columns = {"site", "location", "lat", "lon", "age", "age_unit", "dir_dec", "dir_inc"};
    if (errors) columns.push_back("dir_alpha95");
    columns.push_back("int_abs");
    if (errors) columns.push_back("int_abs_sigma");
    for (const char* name : {"method_codes", "citations", "geologic_classes", "geologic_types", "lithologies",
                             "software_packages", "description"}) {
        columns.push_back(name);
    }
    MagicSites table(columns);
    // The site name comes from the coordinates with four decimals: latitude 45.5 and longitude
    // -3.25 give "model_45.5000_-3.2500".
    const std::string name = "model_" + fixed(site.latitude, 4) + "_" + fixed(site.longitude, 4);
    std::string provenance;
    // The provenance is flattened into one line: the header is built with an empty marker, so each
    // line begins with a blank that find_first_not_of skips, and the lines are joined by single
    // spaces.
    for (const std::string& line : global_provenance_header(source, command, "field curve at a site", nullptr, "")) {
        if (!provenance.empty()) provenance += ' ';
        provenance.append(line, line.find_first_not_of(' '));
    }
    // There are three cases: the model's own errors (with the stated ones when given), only stated
    // errors (written out), or none. Only the first two mention dir_alpha95, which is written only
    // then.
    const std::string uncertainty =
        source.model.has_uncertainty()
            ? std::string("the model's own one-sigma errors") + (sigma ? " with the stated model uncertainty" : "") +
                  "; dir_alpha95 = 2.448 sigma of the inclination"
        : sigma ? "stated model uncertainty, one sigma: dec " + fixed(sigma->dec, 2) + ", inc " + fixed(sigma->inc, 2) +
                      " degrees, F " + fixed(sigma->f, 2) + " microtesla; dir_alpha95 = 2.448 sigma of the inclination"
                : std::string("no model uncertainty (the model publishes none)");
    for (const FieldPoint& p : curve) {
        char tesla[32];
        // int_abs is in tesla: the microtesla value times 1e-6 in %.5e, so 48.2 gives
        // "4.82000e-05".
        std::snprintf(tesla, sizeof tesla, "%.5e", p.f * 1e-6);
        MagicValues v = {{"site", name},
                         {"lat", fixed(site.latitude, 4)},
                         {"lon", degrees_0_360(site.longitude, 4)},
                         {"age", fixed(p.epoch, 2)},
                         {"age_unit", "Years Cal AD (+/-)"},
                         {"dir_dec", degrees_0_360(p.dec, 2)},
                         {"dir_inc", fixed(p.inc, 2)},
                         {"int_abs", tesla},
                         {"method_codes", "Not Specified"},
                         {"software_packages", "arven " + version()},
                         {"description", "model curve of arven " + version() + ", global model " + source.name + "; " +
                                             uncertainty + "; " + provenance}};
        if (errors) {
            char sigma_tesla[32];
            // The intensity sigma goes through the same tesla conversion. dir_alpha95 is
            // ALPHA95_PER_SIGMA times the combined inclination sigma, the factor the description
            // text gives as 2.448.
            std::snprintf(sigma_tesla, sizeof sigma_tesla, "%.5e", combined(p.sigma_f, stated.f) * 1e-6);
            v.emplace_back("dir_alpha95", fixed(model::ALPHA95_PER_SIGMA * combined(p.sigma_inc, stated.inc), 2));
            v.emplace_back("int_abs_sigma", sigma_tesla);
        }
        // Each column that site_description_column selects is filled with "Not Specified".
        for (const std::string& column : columns) {
            if (site_description_column(column)) v.emplace_back(column, "Not Specified");
        }
        table.add_row(v);
    }
    return table.text();
}

std::string global_map_csv(const GlobalSource& source, const std::string& command, const GlobalMap& map)
{
    // The map title carries its epoch through the one-argument epoch_text with " AD" appended.
    std::vector<std::string> lines = global_provenance_header(
        source, command, "field over a region at epoch " + epoch_text(map.epoch) + " AD", nullptr, "#");
    // Errors are written when map.errors is not empty; it is then read with the same index as
    // map.nodes.
    const bool errors = !map.errors.empty();
    lines.push_back(std::string("lat,lon,dec,inc,f") + (errors ? ",sigma_dec,sigma_inc,sigma_f" : ""));
    for (std::size_t i = 0; i < map.lats.size(); ++i) {
        for (std::size_t j = 0; j < map.lons.size(); ++j) {
            // Nodes are stored row by row in latitude order: with 3 longitudes, node (1, 2) is at
            // 1 * 3 + 2 = 5.
            const std::size_t at = i * map.lons.size() + j;
            const global::Field& f = map.nodes[at];
            std::string row = fixed(map.lats[i], 2) + "," + fixed(map.lons[j], 2) + "," + fixed(f.declination, 2) +
                              "," + fixed(f.inclination, 2) + "," + fixed(f.intensity / NANOTESLA_PER_MICROTESLA, 3);
            if (errors) {
                const global::FieldErrors& e = map.errors[at];
                // Where the horizontal field vanishes the declination and
                // its error are undefined.
                row += "," + (std::isfinite(e.declination) ? fixed(e.declination, 3) : std::string("")) + "," +
                       fixed(e.inclination, 3) + "," + fixed(e.intensity / NANOTESLA_PER_MICROTESLA, 3);
            }
            lines.push_back(row);
        }
    }
    return joined(lines);
}

std::string global_intervals_text(const FieldDensity& density, const std::vector<double>& epochs)
{
    // The decimals come from the first epoch and the spacing of the first two, so `epochs` needs
    // at least two entries.
    return intervals_text(density.hpd, epoch_decimals(epochs.front(), epochs[1] - epochs[0]));
}

DensitiesText densities_text(const IntensityDatingResult& result)
{
    DensitiesText text;
    char percent[16];
    // %g drops trailing zeros: a level of 0.95 gives "95", 0.683 gives "68.3".
    std::snprintf(percent, sizeof percent, "%g", 100.0 * result.level);
    text.intervals = std::string(percent) + " % highest-density intervals:\n";
    text.fit = "best epoch's fit, minimum chi-square (p-value):";
    // Each call adds one line of intervals and one entry to the fit line. The first entry follows
    // the colon after a blank and later ones follow "; ", as in "...: combined 3.21 (0.2);
    // declination 1.05 (0.59)".
    const auto line = [&](const char* label, const char* name, const FieldDensity& d) {
        text.intervals += std::string("  ") + label + global_intervals_text(d, result.epochs) + "\n";
        char figures[64];
        std::snprintf(figures, sizeof figures, " %.2f (%.3g)", d.min_chi2, d.p_value);
        text.fit += std::string(text.fit.back() == ':' ? " " : "; ") + name + figures;
    };
    // The combined density always comes first; the other three follow in a fixed order, each only
    // when present.
    line("combined:    ", "combined", result.combined);
    if (result.dec) line("declination: ", "declination", *result.dec);
    if (result.inc) line("inclination: ", "inclination", *result.inc);
    if (result.f) line("intensity:   ", "intensity", *result.f);
    text.fit += "\n";
    return text;
}

std::string global_dating_summary(const GlobalSource& source, const global::Site& site,
                                  const std::optional<Measurement>& direction,
                                  const std::optional<IntensityMeasurement>& intensity, const ModelSigma& sigma,
                                  const IntensityDatingResult& result)
{
    std::string s = "site " + site_text(site.latitude, site.longitude) + "; measured";
    if (direction) {
        s += " dec " + fixed(direction->dec, 2) + ", inc " + fixed(direction->inc, 2) + ", a95 " +
             fixed(direction->a95, 2) + " degrees";
    }
    // The semicolon separates the two parts only when both a direction and an intensity were
    // measured.
    if (direction && intensity) s += ";";
    if (intensity) {
        s += " F " + fixed(intensity->f, 2) + " +/- " + fixed(intensity->f_error, 2) + " microtesla (one sigma)";
    }
    // One decimals setting, derived from the first epoch and the spacing, is used for every year
    // in the summary; it needs at least two epochs.
    const int decimals = epoch_decimals(result.epochs.front(), result.epochs[1] - result.epochs[0]);
    s += "\nepochs " + year_text(result.epochs.front(), decimals) + " to " + year_text(result.epochs.back(), decimals) +
         " (BC year = 1 - astronomical year: astronomical 0 = 1 BC)\n";
    s += "model " + source.name + "; ";
    const std::string stated = "dec " + fixed(sigma.dec, 2) + ", inc " + fixed(sigma.inc, 2) + " degrees, F " +
                               fixed(sigma.f, 2) + " microtesla";
    if (source.model.has_uncertainty()) {
        s += "model uncertainty: the model's own one-sigma errors at each epoch, from its coefficients' published "
             "uncertainties";
        // A stated --model-sigma is mentioned only when sigma.stated() reports one; otherwise the
        // model's own errors stand alone.
        s += sigma.stated() ? ", combined in quadrature with the stated --model-sigma (" + stated + ")\n" : "\n";
    } else if (sigma.stated()) {
        s += "model uncertainty as stated with --model-sigma, one sigma: " + stated +
             " (the model publishes none of its own)\n";
    } else {
        // With neither source of model error, a warning follows that names the models carrying
        // uncertainties.
        s += "no model uncertainty included (the model publishes none): only the measurement's errors are used\n";
        s += "warning: these intervals ignore the model's own error and are too narrow; date with a model that "
             "carries uncertainties (" +
             uncertain_model_names() + ") or state one with --model-sigma\n";
    }
    const DensitiesText densities = densities_text(result);
    s += densities.intervals;
    s += "combined density: mode " + year_text(result.combined.mode, decimals) + ", median " +
         year_text(result.combined.median, decimals) + "\n";
    s += densities.fit;
    // The poor-fit warning looks only at the combined density's p-value at its best epoch.
    if (result.combined.p_value < POOR_FIT_P_VALUE) {
        s += "warning: the measurement is far from the model at every epoch (p < 0.05 at the best epoch)\n";
    }
    return s;
}

std::string global_density_csv(const GlobalSource& source, const std::string& command, const global::Site& site,
                               const std::string& summary, const std::vector<FieldPoint>& curve,
                               const IntensityDatingResult& result)
{
    std::vector<std::string> lines = global_provenance_header(source, command, "dating densities", &site, "#");
    std::size_t start = 0;
    // Each "\n"-terminated line of the summary becomes one "# " comment line after the provenance.
    while (start < summary.size()) {
        const std::size_t end = summary.find('\n', start);
        lines.push_back("# " + summary.substr(start, end - start));
        start = end + 1;
    }
    lines.push_back("# densities per year, each normalised to unit area over the epochs");
    std::string heading = "epoch,dec,inc,f";
    std::vector<const FieldDensity*> densities;
    // The densities list is built in the same order as the heading columns. p_dec and p_inc are
    // added together whenever result.dec is present, and the combined density always comes last as
    // p.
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
    densities.push_back(&result.combined);
    lines.push_back(heading);
    for (std::size_t k = 0; k < curve.size(); ++k) {
        const FieldPoint& p = curve[k];
        std::string row = fixed(p.epoch, 2) + "," + fixed(p.dec, 2) + "," + fixed(p.inc, 2) + "," + fixed(p.f, 3);
        for (const FieldDensity* d : densities) {
            // The buffer begins with a comma and the number is written right after it, so one
            // append adds the separator and the value for row k.
            char number[SCIENTIFIC_ROOM + 1] = {','};
            row.append(number, write_scientific(number + 1, d->value[k], 6));
        }
        lines.push_back(row);
    }
    return joined(lines);
}

namespace {

int decimals_of(const IntensityDatingResult& result)
{
    // Same decimals rule as the summary: first epoch and the spacing of the first two epochs.
    return epoch_decimals(result.epochs.front(), result.epochs[1] - result.epochs[0]);
}

std::string tesla_text(double microtesla)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.5e", microtesla * 1e-6);
    return text;
}

}  // namespace

std::string global_batch_header(const std::vector<std::string>& extra)
{
    // Fixed columns first; each extra column name goes through csv_field.
    std::string h = "id,lat,lon,dec,inc,a95,f,f_error,combined,declination,inclination,intensity,mode,median,chi2,p";
    for (const std::string& name : extra) h += "," + csv_field(name);
    return h;
}

std::string global_batch_row(const BatchSample& s, const IntensityDatingResult& r)
{
    const int d = decimals_of(r);
    std::string row = csv_field(s.id) + "," + fixed(s.lat, 4) + "," + fixed(s.lon, 4);
    if (s.has_direction) {
        row +=
            "," + fixed(s.measurement.dec, 2) + "," + fixed(s.measurement.inc, 2) + "," + fixed(s.measurement.a95, 2);
    } else {
        // Empty cells keep the column count when a sample has no direction; the intensity does the
        // same just below.
        row += ",,,";
    }
    row += s.intensity ? "," + fixed(s.intensity->f, 2) + "," + fixed(s.intensity->f_error, 2) : std::string(",,");
    // Four interval cells in header order; a density that is absent leaves its cell empty.
    for (const FieldDensity* density :
         {&r.combined, r.dec ? &*r.dec : nullptr, r.inc ? &*r.inc : nullptr, r.f ? &*r.f : nullptr}) {
        row += "," + (density != nullptr ? csv_field(intervals_text(density->hpd, d)) : std::string());
    }
    // Mode and median are written with the result's decimals; chi-square has two decimals and the
    // p-value three significant digits.
    row += "," + epoch_text(r.combined.mode, d) + "," + epoch_text(r.combined.median, d) + "," +
           fixed(r.combined.min_chi2, 2) + ",";
    char p[32];
    std::snprintf(p, sizeof p, "%.3g", r.combined.p_value);
    row += p;
    for (const std::string& field : s.extra) row += "," + csv_field(field);
    return row;
}

std::vector<std::string> global_dating_magic_columns()
{
    // The regional dating's columns with the intensity after the direction.
    std::vector<std::string> columns = dating_magic_columns();
    // The intensity columns go directly after dir_alpha95, which this lookup expects to find among
    // the regional columns.
    const auto after_direction = std::find(columns.begin(), columns.end(), "dir_alpha95") + 1;
    columns.insert(after_direction, {"int_abs", "int_abs_sigma"});
    return columns;
}

MagicValues global_dating_magic_values(const GlobalSource& source, const std::string& command, const std::string& site,
                                       double lat, double lon, const std::optional<Measurement>& direction,
                                       const std::optional<IntensityMeasurement>& intensity,
                                       const IntensityDatingResult& result)
{
    const int d = decimals_of(result);
    const FieldDensity& c = result.combined;
    // age_low and age_high come from the highest-density interval that holds the combined
    // density's mode.
    const Interval& holding = interval_holding(c.hpd, c.mode);
    std::string provenance;
    // The provenance is flattened the same way as in global_curve_magic, with leading blanks
    // dropped and lines joined by spaces.
    for (const std::string& line : global_provenance_header(source, command, "dating", nullptr, "")) {
        if (!provenance.empty()) provenance += ' ';
        provenance.append(line, line.find_first_not_of(' '));
    }
    const std::string description =
        "archaeomagnetic dating by arven " + version() + ", global model " + source.name +
        "; age = mode of the combined density, age_low and age_high = the highest-density interval holding it; " +
        level_text(result.level) +
        " % highest-density intervals of the combined density (probability of each): " + intervals_text(c.hpd, d) +
        "; mode " + year_text(c.mode, d) + ", median " + year_text(c.median, d) + "; minimum chi-square " +
        fixed(c.min_chi2, 2) + " (" + p_value_text(c.p_value) + "); " + YEARS_CONVENTION + "; " + provenance;
    MagicValues v = {{"site", site},
                     {"lat", fixed(lat, 4)},
                     {"lon", degrees_0_360(lon, 4)},
                     {"age", epoch_text(c.mode, d)},
                     {"age_low", interval_end_text(holding.from, d)},
                     {"age_high", interval_end_text(holding.to, d)},
                     {"age_unit", MAGIC_AGE_UNIT},
                     {"method_codes", "GM-PMAG-ARCH"},
                     {"software_packages", "arven " + version()},
                     {"description", description}};
    // The direction and intensity columns are added only for what was measured, so a row may leave
    // them out.
    if (direction) {
        v.emplace_back("dir_dec", degrees_0_360(direction->dec, 2));
        v.emplace_back("dir_inc", fixed(direction->inc, 2));
        v.emplace_back("dir_alpha95", fixed(direction->a95, 2));
    }
    if (intensity) {
        v.emplace_back("int_abs", tesla_text(intensity->f));
        v.emplace_back("int_abs_sigma", tesla_text(intensity->f_error));
    }
    // The "Not Specified" fill uses the global column list, so it also covers columns this
    // function leaves unset.
    for (const std::string& column : global_dating_magic_columns()) {
        if (site_description_column(column)) v.emplace_back(column, "Not Specified");
    }
    return v;
}

}  // namespace arven
