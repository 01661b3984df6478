// Provenance headers.
#include "formats/provenance.hpp"

#include "request/region.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace arven {
namespace {

// Written, each after the comment prefix, as the last lines of every header, after the site line
// when there is one.
const char* const CONVENTIONS[] = {
    "conventions: declination = true declination, degrees east of north in (-180, 180],",
    "  atan2(-Y, -X) of the model's components, since the coefficient files describe the negated",
    "  field (the grid report keeps its one-argument arctangent, which agrees inside (-90, 90));",
    "  inclination in degrees, positive downwards; errors are the model's 95 % errors in degrees;",
    "  north, east, down = the physical field in nT (the negatives of the model's X, Y, Z);",
    "  epochs in signed astronomical years (0 = 1 BC) in columns, as AD or BC in text;",
    "  sites geodetic (WGS84), height 0.",
};

}  // namespace

std::string version()
{
    return ARVEN_VERSION;
}

Provenance provenance_of(const Model& model, const std::string& command)
{
    // The demonstration flag comes from comparing checksums, not paths, so a copy of the bundled
    // fit is labelled wherever it is read from.
    return Provenance{command, model.path(), model.sha256(), model.sha256() == DEMONSTRATION_SHA256};
}

std::vector<std::string> provenance_header(const Provenance& provenance, const std::string& what, const Site* site,
                                           const std::string& comment)
{
    std::vector<std::string> lines;
    // Every line starts with the marker and one blank; for example "#" gives "# command: ...".
    const std::string c = comment + " ";
    lines.push_back(c + "arven " + version() + ": " + what + ", regional archaeomagnetic model ARVEN.MA.3");
    lines.push_back(c + "command: " + provenance.command);
    lines.push_back(c + "coefficient file: " + provenance.coefficient_file);
    lines.push_back(c + "coefficient file sha256: " + provenance.coefficient_sha256);
    if (provenance.demonstration) lines.push_back(c + "coefficients: " + DEMONSTRATION_LABEL);
    // The site line appears only when a site is passed; map_csv passes none.
    if (site != nullptr) {
        lines.push_back(c + "site: " + site_text(site->latitude, site->longitude) +
                        " (degrees north and east, west negative)");
    }
    for (const char* line : CONVENTIONS) lines.push_back(c + line);
    return lines;
}

}  // namespace arven
