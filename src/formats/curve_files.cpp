// The curve at a site in its file formats: CSV and the chronology program's
// reference curves (the MagIC table is in magic.hpp).
#include "formats/curve_files.hpp"

#include <string>
#include <vector>

#include "decimal/fixed_text.hpp"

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
    static const std::vector<CurveComponent> components = {
        {"dec", "declination (degrees)", [](const Direction& d) { return d.dec; },
         [](const Direction& d) { return d.edec; }},
        {"inc", "inclination (degrees)", [](const Direction& d) { return d.inc; },
         [](const Direction& d) { return d.einc; }},
    };
    return components;
}

std::string curve_reference(const Provenance& provenance, const Site& site, const std::vector<Direction>& curve,
                            const CurveComponent& component)
{
    std::vector<std::string> lines =
        provenance_header(provenance, component.description + " reference curve", &site, "#");
    lines.push_back("# columns: epoch (calendar years AD), " + component.description + ", error (one sigma)");
    for (const Direction& d : curve) {
        lines.push_back(fixed(d.epoch, 0) + "," + fixed(component.value(d), 3) + "," +
                        fixed(component.error95(d) / SIGMA_95, 3));
    }
    return joined(lines);
}

std::string reference_file_name(const std::string& out, const CurveComponent& component)
{
    std::string base = out;
    for (const char* suffix : {".ref", ".csv"}) {
        if (base.size() > 4 && base.compare(base.size() - 4, 4, suffix) == 0) base.resize(base.size() - 4);
    }
    return base + "_" + component.name + ".ref";
}

}  // namespace arven
