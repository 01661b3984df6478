// Provenance headers and the curve formats.
#include "arven/output.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace arven {
namespace {

constexpr double SIGMA_95 = model::SIGMA_PER_95;  // a 95 % error is 1.96 standard deviations

// provenance_header appends every one of these lines, each after the comment marker and a blank,
// so each output file restates the conventions its numbers follow.
const char* const CONVENTIONS[] = {
    "conventions: declination = true declination, degrees east of north in (-180, 180],",
    "  atan2(-Y, -X) of the model's components, since the coefficient files describe the negated",
    "  field (the grid report keeps its one-argument arctangent, which agrees inside (-90, 90));",
    "  inclination in degrees, positive downwards; errors are the model's 95 % errors in degrees;",
    "  north, east, down = the physical field in nT (the negatives of the model's X, Y, Z);",
    "  epochs in years AD; sites geodetic (WGS84), height 0.",
};

// Every line gets a newline, including the last. An empty list gives an empty string.
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

}  // namespace

std::string version()
{
    // The version text comes from the ARVEN_VERSION macro, so the build has to define it when this
    // file is compiled.
    return ARVEN_VERSION;
}

Provenance provenance_of(const Model& model, const std::string& command)
{
    // The demonstration flag depends only on the checksum. Any coefficient file with the bundled
    // fit's checksum is labelled, whatever its path.
    return Provenance{command, model.path(), model.sha256(), model.sha256() == DEMONSTRATION_SHA256};
}

std::vector<std::string> provenance_header(const Provenance& provenance, const std::string& what, const Site* site,
                                           const std::string& comment)
{
    std::vector<std::string> lines;
    // With "#" every line begins "# ". An empty marker leaves each line starting with a single
    // blank.
    const std::string c = comment + " ";
    lines.push_back(c + "arven " + version() + ": " + what + ", regional archaeomagnetic model ARVEN.MA.3");
    lines.push_back(c + "command: " + provenance.command);
    lines.push_back(c + "coefficient file: " + provenance.coefficient_file);
    lines.push_back(c + "coefficient file sha256: " + provenance.coefficient_sha256);
    if (provenance.demonstration) lines.push_back(c + "coefficients: " + DEMONSTRATION_LABEL);
    // Passing a null site drops the site line, for outputs not tied to one site.
    if (site != nullptr) {
        lines.push_back(c + "site: " + site_text(site->latitude, site->longitude) +
                        " (degrees north and east, west negative)");
    }
    for (const char* line : CONVENTIONS) lines.push_back(c + line);
    return lines;
}

std::string site_text(double latitude, double longitude, int decimals)
{
    return "latitude " + fixed(latitude, decimals) + ", longitude " + fixed(longitude, decimals);
}

std::string p_value_text(double p)
{
    if (p >= 0.001) return "p = " + fixed(p, 3);
    // The negated comparison sends zero, negative values and NaN here, not to the exponent form.
    if (!(p >= 1e-15)) return "p < 1e-15";
    char buffer[32];
    // One decimal in exponent form, so 2.34e-5 is written "p = 2.3e-05".
    std::snprintf(buffer, sizeof buffer, "p = %.1e", p);
    return buffer;
}

CurveFormat curve_format(const std::string& name)
{
    // The names are matched exactly and case-sensitively.
    if (name == "csv") return CurveFormat::Csv;
    if (name == "chronomodel") return CurveFormat::Chronomodel;
    if (name == "magic") return CurveFormat::Magic;
    throw Error("unknown format '" + name + "'; expected csv, chronomodel or magic");
}

std::string curve_csv(const Provenance& provenance, const Site& site, const std::vector<Direction>& curve)
{
    std::vector<std::string> lines = provenance_header(provenance, "field curve at a site", &site, "#");
    lines.push_back("epoch,dec,inc,edec,einc,north,east,down");
    for (const Direction& d : curve) {
        // Angles and their errors get two decimals and the nT components one, in the same order as
        // the header row above.
        lines.push_back(fixed(d.epoch, 2) + "," + fixed(d.dec, 2) + "," + fixed(d.inc, 2) + "," + fixed(d.edec, 2) +
                        "," + fixed(d.einc, 2) + "," + fixed(d.north, 1) + "," + fixed(d.east, 1) + "," +
                        fixed(d.down, 1));
    }
    return joined(lines);
}

const std::vector<CurveComponent>& reference_components()
{
    // The table is built once, on the first call, and the returned reference stays valid
    // afterwards. The lambdas capture nothing, so they convert to the plain function pointers
    // CurveComponent holds.
    static const std::vector<CurveComponent> components = {
        {"dec", "declination (degrees)", [](const Direction& d) { return d.dec; },
         [](const Direction& d) { return d.edec; }},
        {"inc", "inclination (degrees)", [](const Direction& d) { return d.inc; },
         [](const Direction& d) { return d.einc; }},
    };
    return components;
}

void check_whole_year_epochs(const EpochRange& range)
{
    // Only from and step are checked, because every epoch is from + i step and `to` only bounds
    // them. From 0 with step 2.5 throws "--step 2.5000 is not a whole number of years".
    for (const auto& [value, name] : {std::pair{range.from, "--from"}, std::pair{range.step, "--step"}}) {
        if (value != std::floor(value)) {
            throw Error(std::string("reference curves take whole-year epochs; ") + name + " " + fixed(value, 4) +
                        " is not a whole number of years");
        }
    }
}

std::string curve_reference(const Provenance& provenance, const Site& site, const std::vector<Direction>& curve,
                            const CurveComponent& component)
{
    std::vector<std::string> lines =
        provenance_header(provenance, component.description + " reference curve", &site, "#");
    lines.push_back("# columns: epoch (calendar years AD), " + component.description + ", error (one sigma)");
    for (const Direction& d : curve) {
        // Epochs are printed with no decimals, so they stay exact only for the whole-year epochs
        // check_whole_year_epochs allows.
        lines.push_back(fixed(d.epoch, 0) + "," + fixed(component.value(d), 3) + "," +
                        fixed(component.error95(d) / SIGMA_95, 3));
    }
    return joined(lines);
}

std::string reference_file_name(const std::string& out, const CurveComponent& component)
{
    std::string base = out;
    // ".ref" is tried before ".csv", so "out.csv.ref" loses both suffixes and "curve.ref" gives
    // "curve_dec.ref". A name of four characters or fewer is kept whole.
    for (const char* suffix : {".ref", ".csv"}) {
        if (base.size() > 4 && base.compare(base.size() - 4, 4, suffix) == 0) base.resize(base.size() - 4);
    }
    return base + "_" + component.name + ".ref";
}

}  // namespace arven
