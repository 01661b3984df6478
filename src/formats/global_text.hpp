// Output of the field-work tool for a global model: the provenance header and
// the tables of curves, maps and dating densities, with the intensity F.
#pragma once

#include <string>
#include <vector>

#include "fieldwork/batch_dating.hpp"
#include "fieldwork/global_curves.hpp"
#include "formats/magic.hpp"
#include "global/global_model.hpp"

namespace arven {

// A global model as loaded for one command, with where it came from.
struct GlobalSource {
    global::GlobalModel model;
    std::string name;      // "ARCH10k.1", "CALS10k.2", or the file path given
    std::string sha256;    // of the model file, 64 hexadecimal digits
    bool bundled = false;  // one of the models shipped with the tool
};

// The provenance header of an output file, lines without line ends, each
// beginning with `comment` and a blank: the program and version, `what` the
// file holds, the model and its file with checksum, its attribution (bundled
// models) or its first line (other files), the command, the site when
// `site` is given, and the conventions.
std::vector<std::string> global_provenance_header(const GlobalSource& source, const std::string& command,
                                                  const std::string& what, const global::Site* site,
                                                  const std::string& comment);

// The curve as CSV: epoch, dec, inc, f (microtesla), north, east, down (nT).
std::string global_curve_csv(const GlobalSource& source, const std::string& command, const global::Site& site,
                             const std::vector<FieldPoint>& curve);

// The components of a global model's reference curves.
enum class GlobalComponent { Dec, Inc, F };

// A reference curve of one component for the chronology program: `#`
// provenance lines, then "epoch,value,error" per epoch, the epoch a whole
// year (negative before 1 AD), value and the stated one-sigma model error
// with three decimals (degrees; F in microtesla).
std::string global_curve_reference(const GlobalSource& source, const std::string& command, const global::Site& site,
                                   const std::vector<FieldPoint>& curve, GlobalComponent component,
                                   const ModelSigma& sigma);

// The reference-curve file name of `component` for the base name `out` (a
// trailing ".ref" or ".csv" removed): base_D.ref, base_I.ref, base_F.ref.
std::string global_reference_file_name(const std::string& out, GlobalComponent component);

// The curve as a MagIC sites table: one row per epoch with the age (negative
// before 1 AD), dir_dec, dir_inc, int_abs (tesla), and dir_alpha95 and
// int_abs_sigma only when a model uncertainty is stated; provenance in
// `description`.
std::string global_curve_magic(const GlobalSource& source, const std::string& command, const global::Site& site,
                               const std::vector<FieldPoint>& curve, const std::optional<ModelSigma>& sigma);

// The map as CSV: lat, lon, dec, inc, f (microtesla).
std::string global_map_csv(const GlobalSource& source, const std::string& command, const GlobalMap& map);

// "-1200 to -950 AD, 20 to 160 AD"; an end at the first or last of `epochs`
// is cut by the range and marked, as in "-1000 (range start) to -950 AD".
std::string global_intervals_text(const FieldDensity& density, const std::vector<double>& epochs);

// The dating's summary for a person, lines ending in "\n": the site, the
// measurement, the epochs, the model and its uncertainty (stated, or none),
// the highest-density intervals of each density, the combined density's mode
// and median, the fit of the best epoch (minimum chi-square, p-value) and a
// warning when it is poor.
// The lines of a dating's densities in a summary: "95 % highest-density
// intervals:" and one line of intervals per density given, and the best
// epoch's fit of each (minimum chi-square and p-value), one line ending "\n".
struct DensitiesText {
    std::string intervals;
    std::string fit;
};
DensitiesText densities_text(const IntensityDatingResult& result);

std::string global_dating_summary(const GlobalSource& source, const global::Site& site,
                                  const std::optional<Measurement>& direction,
                                  const std::optional<IntensityMeasurement>& intensity, const ModelSigma& sigma,
                                  const IntensityDatingResult& result);

// The densities as CSV, the summary as comments: epoch, dec, inc, f, then
// p_dec and p_inc (with a direction), p_f (with an intensity), p.
std::string global_density_csv(const GlobalSource& source, const std::string& command, const global::Site& site,
                               const std::string& summary, const std::vector<FieldPoint>& curve,
                               const IntensityDatingResult& result);

// The batch table of a global model's datings: the column header (the
// extra columns' names after the computed ones) and one sample's row: id,
// lat, lon, dec, inc, a95, f, f_error (empty where not measured), the
// intervals of the combined, declination, inclination and intensity
// densities (each with its probability), the combined density's mode,
// median (signed astronomical years), minimum chi-square and p-value, then
// the carried fields.
std::string global_batch_header(const std::vector<std::string>& extra_columns);
std::string global_batch_row(const BatchSample& sample, const IntensityDatingResult& result);

// The columns of a global model's dating written as a sites table.
std::vector<std::string> global_dating_magic_columns();

// A global model's dating as a row of a sites table, as
// dating_magic_values: age = the combined density's mode, age_low and
// age_high = the highest-density interval holding it, signed astronomical
// years; the direction (when measured) and int_abs, int_abs_sigma (tesla,
// when an intensity was measured); every interval with its probability, the
// median, the fit and the provenance in `description`.
MagicValues global_dating_magic_values(const GlobalSource& source, const std::string& command, const std::string& site,
                                       double lat, double lon, const std::optional<Measurement>& direction,
                                       const std::optional<IntensityMeasurement>& intensity,
                                       const IntensityDatingResult& result);

}  // namespace arven
