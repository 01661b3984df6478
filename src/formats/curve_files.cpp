// The curve at a site in its file formats: CSV and the chronology program's
// reference curves (the MagIC table is in magic.hpp).
#include "formats/curve_files.hpp"

#include <string>
#include <vector>

#include "decimal/fixed_text.hpp"
#include "formats/dating_text.hpp"
#include "request/names.hpp"
#include "request/number_values.hpp"
#include "request/region.hpp"

namespace arven {
namespace {

constexpr double SIGMA_95 = model::SIGMA_PER_95;  // a 95 % error is 1.96 standard deviations

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

}  // namespace

// The match is exact and case-sensitive, so "CSV" throws.
CurveFormat curve_format(const std::string& name)
{
    if (name == "csv") return CurveFormat::Csv;
    if (name == "chronomodel") return CurveFormat::Chronomodel;
    if (name == "magic") return CurveFormat::Magic;
    throw Error("unknown format '" + name + "'; expected csv, chronomodel or magic");
}

std::string curve_csv(const Provenance& provenance, const Site& site, const std::vector<Direction>& curve)
{
    std::vector<std::string> lines = provenance_header(provenance, "field curve at a site", &site, "#");
    // The column order must match the fields written per row below. The north, east and down
    // components get one decimal.
    lines.push_back("epoch,dec,inc,edec,einc,north,east,down");
    for (const Direction& d : curve) {
        lines.push_back(fixed(d.epoch, 2) + "," + fixed(d.dec, 2) + "," + fixed(d.inc, 2) + "," + fixed(d.edec, 2) +
                        "," + fixed(d.einc, 2) + "," + fixed(d.north, 1) + "," + fixed(d.east, 1) + "," +
                        fixed(d.down, 1));
    }
    return joined(lines);
}

const std::vector<CurveComponent>& reference_components()
{
    // Built once on first call and shared by every caller. It holds only D and I, so F files are
    // not made from this list.
    static const std::vector<CurveComponent> components = {
        {"D", "declination (degrees)", [](const Direction& d) { return d.dec; },
         [](const Direction& d) { return d.edec; }},
        {"I", "inclination (degrees)", [](const Direction& d) { return d.inc; },
         [](const Direction& d) { return d.einc; }},
    };
    return components;
}

std::vector<std::string> reference_header(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        // The lowercased copy is used only for matching; the line kept or trimmed is the original.
        const std::string key = lower_case(line);
        if (key.find("command: ") != std::string::npos) continue;
        if (key.find("reference") != std::string::npos && key.find("point") != std::string::npos) {
            // Keeps the text up to and including the first blank (the comment marker) and appends
            // the note. A line with no blank keeps nothing before the note, because npos + 1 wraps
            // to 0.
            out.push_back(line.substr(0, line.find(' ') + 1) +
                          "(a line was left out here: the curve reader would take it for the end of the file)");
            continue;
        }
        out.push_back(line);
    }
    return out;
}

std::vector<double> unwrapped_degrees(const std::vector<double>& values)
{
    std::vector<double> out(values);
    for (std::size_t k = 1; k < out.size(); ++k) {
        // Each step is taken from the previous unwrapped value, so the offsets accumulate. For
        // example, 350 followed by 10 gives a difference of -340, which wraps to 20, giving 370.
        out[k] = out[k - 1] + wrapped_declination(values[k] - out[k - 1]);
    }
    return out;
}

std::string curve_reference(const Provenance& provenance, const Site& site, const std::vector<Direction>& curve,
                            const CurveComponent& component)
{
    std::vector<std::string> lines =
        reference_header(provenance_header(provenance, component.description + " reference curve", &site, "#"));
    for (std::string& line : lines) {
        // The errors of this file are one sigma, not the model's 95 % errors.
        const std::size_t at = line.find("errors are the model's 95 % errors in degrees;");
        // Applies only if the provenance header holds this exact phrase; otherwise the line is
        // kept unchanged.
        if (at != std::string::npos) line = line.substr(0, at) + "errors here are one sigma in degrees;";
    }
    lines.push_back("# columns: epoch (signed astronomical year: 0 = 1 BC), " + component.description +
                    ", error (one sigma = the model's 95 % error / 1.96)" +
                    (component.name == "D" ? "; declination unwrapped (continuous, may leave (-180, 180])" : ""));
    std::vector<double> values;
    for (const Direction& d : curve) values.push_back(component.value(d));
    // Only the declination is unwrapped; inclination values are written as they are.
    if (component.name == "D") values = unwrapped_degrees(values);
    for (std::size_t k = 0; k < curve.size(); ++k) {
        const Direction& d = curve[k];
        // Epochs are rounded to whole years. The error is divided by 1.96, so a 95 % error of 1.96
        // is written as 1.000.
        lines.push_back(fixed(d.epoch, 0) + "," + fixed(values[k], 3) + "," +
                        fixed(component.error95(d) / SIGMA_95, 3));
    }
    return joined(lines);
}

std::string reference_file_name(const std::string& out, const std::string& tag)
{
    std::string base = out;
    for (const char* suffix : {".ref", ".csv"}) {
        // Both suffixes are four characters long. ".ref" is tried before ".csv", so "a.csv.ref"
        // becomes "a", while "a.ref.csv" becomes only "a.ref". A name of just ".csv" is not
        // shortened.
        if (base.size() > 4 && base.compare(base.size() - 4, 4, suffix) == 0) base.resize(base.size() - 4);
    }
    return base + "_" + tag + ".ref";
}

}  // namespace arven
