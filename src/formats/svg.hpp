// Pictures as standalone SVG documents: the field curve at a site, a dating
// with its densities and intervals, and the map of declination and
// inclination over the grid.  Each document carries the provenance header in
// its <metadata> element.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fieldwork/dating.hpp"
#include "fieldwork/field_map.hpp"
#include "fieldwork/intensity_dating.hpp"
#include "formats/provenance.hpp"

namespace arven {

// Declination and inclination against time with their 95 % error bands.
std::string curve_svg(const Provenance& provenance, const Site& site, const std::vector<Direction>& curve);

// The model curves with the measured value and its 95 % band, the three
// densities, and the combined density's highest-density intervals shaded.
std::string dating_svg(const Provenance& provenance, const Site& site, const Measurement& m,
                       const std::vector<Direction>& curve, const DatingResult& result);

// A global model's declination (unwrapped), inclination and intensity F
// against time; `metadata` (lines) is the provenance the document carries,
// `title` the picture's title.
std::string global_curve_svg(const std::vector<std::string>& metadata, const std::string& title,
                             const std::vector<FieldPoint>& curve);

// A dating against a global model: a panel per measured component (the
// model's curve, the measured value with its 95 % band: 1.96 sigma of the
// measurement combined with the stated model sigma), then the densities
// with the combined highest-density intervals shaded and their
// probabilities in the panel's title.
std::string global_dating_svg(const std::vector<std::string>& metadata, const std::string& title,
                              const std::vector<FieldPoint>& curve, const std::optional<Measurement>& direction,
                              const std::optional<IntensityMeasurement>& intensity, const ModelSigma& sigma,
                              const IntensityDatingResult& result);

// Declination and inclination over the grid, coloured, with labelled
// contours and coastlines.
std::string map_svg(const Provenance& provenance, const FieldMap& map, const MapContours& contours);

}  // namespace arven
