// Reference curves: read once, dated against with the interpreter's lock
// released, with the field tool's rules and messages.
#include "reference_binding.hpp"

#include "dating_dict.hpp"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <vector>

#include "fieldwork/reference_dating.hpp"
#include "formats/reference_curve_file.hpp"
#include "formats/reference_dating_text.hpp"
#include "request/epoch_range.hpp"
#include "request/measurement.hpp"
#include "request/reference_request.hpp"
#include "python_errors.hpp"

namespace py = pybind11;

namespace arven_python {
namespace {

using InputArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

// One curve as a dict of its source and three arrays, epochs, values and sigmas; it builds Python
// objects, so call it with the lock held.
py::dict series_dict(const arven::ReferenceSeries& s)
{
    py::dict out;
    out["source"] = s.source;
    out["epochs"] = to_array(s.epochs);
    out["values"] = to_array(s.values);
    out["sigmas"] = to_array(s.sigmas);
    return out;
}

}  // namespace

// Registers ReferenceCurves, built from curve files and dated against through date; FileError
// thrown here reaches Python as ModelFileError through the translator in module.cpp.
void bind_reference_curves(py::module_& m)
{
    py::class_<arven::ReferenceCurves>(m, "ReferenceCurves",
                                       "Published reference curves: inclination, declination and intensity.")
        .def(
            py::init([](const std::string& base, const std::string& inc, const std::string& dec, const std::string& f) {
                // Files are read without the lock; any std::runtime_error from reading becomes
                // FileError with its message kept.
                py::gil_scoped_release unlocked;
                try {
                    return arven::read_curve_files(arven::CurveFiles{base, inc, dec, f});
                } catch (const std::runtime_error& e) {
                    throw FileError(e.what());
                }
            }),
            py::arg("base"), py::arg("inc"), py::arg("dec"), py::arg("f"),
            "Reads the curves BASE_I.ref, BASE_D.ref, BASE_F.ref that exist (`base` not empty), or the files "
            "named (empty for none); raises ModelFileError (an OSError) naming the file and the line of what "
            "is refused.")
        .def_property_readonly("series",
                               [](const arven::ReferenceCurves& c) {
                                   // Keys appear only for the curves that were read, so a set
                                   // without a declination curve has no "dec" entry.
                                   py::dict out;
                                   if (c.inc) out["inc"] = series_dict(*c.inc);
                                   if (c.dec) out["dec"] = series_dict(*c.dec);
                                   if (c.f) out["f"] = series_dict(*c.f);
                                   return out;
                               })
        .def(
            "date",
            [](const arven::ReferenceCurves& all, double lat, double lon, std::optional<InputArray> epochs,
               std::optional<std::vector<double>> direction, std::optional<std::vector<double>> intensity,
               std::optional<std::vector<double>> curve_site, double level) {
                // The epochs are copied with the lock held; t stays empty when none are given and
                // is filled below from the curves' span.
                std::vector<double> t;
                if (epochs) {
                    if (epochs->ndim() != 1) throw std::invalid_argument("epochs must be a one-dimensional array");
                    t.assign(epochs->data(), epochs->data() + epochs->size());
                }
                // A copy, so dropping unused components below leaves the object Python holds with
                // all its curves for later calls.
                arven::ReferenceCurves curves = all;
                arven::ReferenceDatingFacts facts;
                arven::ReferenceDating dating;
                std::string summary;
                {
                    py::gil_scoped_release unlocked;
                    // The checks run in this order, so the first message follows it: level, site,
                    // direction, intensity, the need for at least one measurement, then the curve
                    // site.
                    arven::check_level(level);
                    arven::check_site(lat, lon, "the measurement's site");
                    if (direction) {
                        facts.direction = arven::Measurement{(*direction)[0], (*direction)[1], (*direction)[2]};
                        arven::check_global_measurement(*facts.direction);
                    }
                    if (intensity) {
                        facts.intensity = arven::IntensityMeasurement{(*intensity)[0], (*intensity)[1]};
                        arven::check_intensity(*facts.intensity);
                    }
                    // Either measurement alone is enough; with neither, dating is refused before
                    // any curve is used.
                    if (!direction && !intensity)
                        throw arven::Error("date needs a direction (dec, inc, a95), an intensity (f, f_error) or both");
                    if (curve_site) {
                        const arven::CurveSite site = arven::curve_site_of(*curve_site);
                        facts.curve_site = arven::GeoPoint{site.lat, site.lon};
                    }
                    // Which curves take part depends on which exist and which measurements were
                    // given; the unused ones are dropped next.
                    const arven::UsedComponents used =
                        arven::used_components(curves.dec.has_value(), curves.inc.has_value(), curves.f.has_value(),
                                               direction.has_value(), intensity.has_value(), false);
                    if (!used.dec) curves.dec.reset();
                    if (!used.inc) curves.inc.reset();
                    if (!used.f) curves.f.reset();
                    // common_span covers only the curves kept: if an unused declination curve
                    // ended earlier than the others, leaving it in would cut the default epochs
                    // short.
                    const arven::EpochSpan span = arven::common_span(curves);
                    if (!epochs) {
                        // Without epochs, one every 1.0 year across the common span; given epochs
                        // are only checked to be ascending.
                        t = arven::epochs_of(arven::EpochRange{span.first, span.last, 1.0}, span.first, span.last);
                    } else {
                        arven::check_ascending_epochs(t);
                    }
                    // facts points at the local copy, which lives to the end of the call and so
                    // outlasts the summary built from it.
                    facts.curves = &curves;
                    facts.measured_at = arven::GeoPoint{lat, lon};
                    dating = arven::date_against_curves(curves, facts.measured_at, facts.curve_site, facts.direction,
                                                        facts.intensity, t, level);
                    // The relocated values are stored in facts so the summary can report them.
                    facts.relocated = dating.relocated;
                    summary = arven::reference_dating_summary(facts, dating.result);
                }
                const arven::IntensityDatingResult& result = dating.result;
                py::dict out = intensity_dating_dict(result, summary);
                // relocated holds dec and inc only when the direction was moved, f only when the
                // intensity was, and distance_km always.
                py::dict moved;
                if (dating.relocated.direction) {
                    moved["dec"] = dating.relocated.direction->dec;
                    moved["inc"] = dating.relocated.direction->inc;
                }
                if (dating.relocated.intensity) moved["f"] = dating.relocated.intensity->f;
                moved["distance_km"] = dating.relocated.distance_km;
                out["relocated"] = moved;
                return out;
            },
            py::arg("lat"), py::arg("lon"), py::arg("epochs"), py::arg("direction"), py::arg("intensity"),
            py::arg("curve_site"), py::arg("level"),
            "Dates a direction (dec, inc, a95) and/or an intensity (f, f_error, microtesla) measured at (lat, "
            "lon), moved to curve_site (lat, lon) when given; epochs default to every year the curves used "
            "share; returns a dict of the dating's results.");
}

}  // namespace arven_python
