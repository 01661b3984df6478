// The compiled core of the Python package: the model object and its array
// routines.  Every computation runs with the interpreter's lock released;
// failures become Python exceptions carrying the programs' one-line messages
// (ValueError for arguments, ModelFileError, an OSError, for coefficient
// files).  The long loops run the interpreter's signal handlers every few
// thousand points, so Ctrl-C ends them promptly.  Nothing here prints or ends
// the process.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fieldwork/dating.hpp"
#include "fieldwork/regional_model.hpp"
#include "formats/provenance.hpp"
#include "formats/dating_text.hpp"
#include "request/epoch_range.hpp"
#include "request/model_choice.hpp"
#include "request/measurement.hpp"
#include "field_arrays.hpp"
#include "global/global_model.hpp"
#include "dating_dict.hpp"
#include "fieldwork/batch_dating.hpp"
#include "global_binding.hpp"
#include "reference_binding.hpp"
#include "interrupts.hpp"
#include "python_errors.hpp"
#include "request/number_values.hpp"

namespace py = pybind11;

namespace arven_python {
namespace {

using InputArray = py::array_t<double, py::array::c_style | py::array::forcecast>;
using OutputArray = py::array_t<double>;

// The seven field columns as new one-dimensional arrays of length n, with
// the pointers the C++ loops fill.
struct FieldOutput {
    std::vector<OutputArray> arrays;
    FieldColumns columns;

    explicit FieldOutput(std::size_t n)
    {
        for (int k = 0; k < 7; ++k) arrays.emplace_back(static_cast<py::ssize_t>(n));
        columns = FieldColumns{arrays[0].mutable_data(), arrays[1].mutable_data(), arrays[2].mutable_data(),
                               arrays[3].mutable_data(), arrays[4].mutable_data(), arrays[5].mutable_data(),
                               arrays[6].mutable_data()};
    }

    py::tuple release()
    {
        return py::make_tuple(arrays[0], arrays[1], arrays[2], arrays[3], arrays[4], arrays[5], arrays[6]);
    }
};

std::span<const double> span_of(const InputArray& a)
{
    return {a.data(), static_cast<std::size_t>(a.size())};
}

// Reads a coefficient file; the model library keeps no shared state, so
// other threads run meanwhile.
arven::Model load(const std::string& path)
{
    py::gil_scoped_release unlocked;
    try {
        return arven::Model::load(path);
    } catch (const model::Error& e) {
        throw FileError(e.what());
    }
}

py::tuple field(const arven::Model& regional, const InputArray& lat, const InputArray& lon, const InputArray& epoch)
{
    if (lat.ndim() != 1 || lon.ndim() != 1 || epoch.ndim() != 1 || lat.size() != lon.size() ||
        lat.size() != epoch.size()) {
        throw std::invalid_argument("lat, lon and epoch must be one-dimensional arrays of equal length");
    }
    const std::span<const double> lat_values = span_of(lat), lon_values = span_of(lon), epoch_values = span_of(epoch);
    FieldOutput out(lat_values.size());
    {
        py::gil_scoped_release unlocked;
        field_at_points(regional, lat_values, lon_values, epoch_values, out.columns, poll_signals);
    }
    return out.release();
}

py::tuple curve(const arven::Model& regional, double lat, double lon, const InputArray& epochs)
{
    if (epochs.ndim() != 1) throw std::invalid_argument("epochs must be a one-dimensional array");
    const std::span<const double> epoch_values = span_of(epochs);
    FieldOutput out(epoch_values.size());
    {
        py::gil_scoped_release unlocked;
        curve_at_site(regional, lat, lon, epoch_values, out.columns, poll_signals);
    }
    return out.release();
}

py::tuple grid(const arven::Model& regional, double epoch)
{
    std::vector<OutputArray> a;
    for (int k = 0; k < 6; ++k) a.emplace_back(static_cast<py::ssize_t>(model::GRID_NODES));
    const GridColumns columns{a[0].mutable_data(), a[1].mutable_data(), a[2].mutable_data(),
                              a[3].mutable_data(), a[4].mutable_data(), a[5].mutable_data()};
    {
        py::gil_scoped_release unlocked;
        grid_at_epoch(regional, epoch, columns);
    }
    return py::make_tuple(a[0], a[1], a[2], a[3], a[4], a[5]);
}

// Dates one measured direction at a site, checking in the order `arven date`
// does: the measurement, the epochs, the site.
py::dict date(const arven::Model& regional, double lat, double lon, double dec, double inc, double a95,
              const InputArray& epochs, double level)
{
    if (epochs.ndim() != 1) throw std::invalid_argument("epochs must be a one-dimensional array");
    const arven::Measurement m{dec, inc, a95};
    const std::span<const double> t = span_of(epochs);
    arven::DatingResult result;
    std::string summary;
    {
        py::gil_scoped_release unlocked;
        arven::check_measurement(m);
        arven::check_level(level);
        for (double epoch : t) check_epoch(epoch);
        if (t.size() < 2) throw model::Error("dating needs a range of at least two epochs");
        // The densities are integrated over the epochs in their order, so
        // anything but strictly ascending epochs would weigh them wrongly.
        const std::vector<double> ascending(t.begin(), t.end());
        arven::check_ascending_epochs(ascending);
        const model::SiteBasis site = model::site_basis(lat, lon);
        result = date_with_polls(regional, site, t, m, level, poll_signals);
        summary = arven::dating_summary(site, m, result);
    }
    py::dict d;
    d["epochs"] = to_array(result.epochs);
    d["p_dec"] = to_array(result.dec.value);
    d["p_inc"] = to_array(result.inc.value);
    d["p"] = to_array(result.combined.value);
    d["intervals"] = pairs_of(result.combined.hpd);
    d["intervals_dec"] = pairs_of(result.dec.hpd);
    d["intervals_inc"] = pairs_of(result.inc.hpd);
    d["level"] = result.level;
    put_summary(d, "", result.combined);
    put_summary(d, "_dec", result.dec);
    put_summary(d, "_inc", result.inc);
    d["summary"] = summary;
    return d;
}

// Dates many samples with the batch engine: one row of results per sample,
// in input order; a sample that cannot be dated gets its reason in
// `problem` and NaN numbers.
py::dict date_many(const arven::Model& regional, const InputArray& lat, const InputArray& lon, const InputArray& dec,
                   const InputArray& inc, const InputArray& a95, const InputArray& epochs, double level,
                   unsigned threads)
{
    const std::span<const double> columns[] = {span_of(lat), span_of(lon), span_of(dec), span_of(inc), span_of(a95)};
    const std::size_t n = columns[0].size();
    for (const auto& c : columns) {
        if (c.size() != n) throw std::invalid_argument("lat, lon, dec, inc and a95 must have the same length");
    }
    const std::span<const double> t = span_of(epochs);
    std::vector<arven::SampleDating> datings;
    {
        py::gil_scoped_release unlocked;
        arven::check_level(level);
        for (double epoch : t) check_epoch(epoch);
        const std::vector<double> ascending(t.begin(), t.end());
        arven::check_ascending_epochs(ascending);
        if (ascending.size() < 2) throw model::Error("dating needs a range of at least two epochs");
        std::vector<arven::BatchSample> samples(n);
        for (std::size_t k = 0; k < n; ++k) {
            samples[k].line = k + 1;
            samples[k].lat = columns[0][k];
            samples[k].lon = arven::east_longitude(columns[1][k]);
            samples[k].measurement = {arven::wrapped_declination(columns[2][k]), columns[3][k], columns[4][k]};
        }
        datings = arven::date_samples(arven::placed_epochs(regional, ascending), level, samples, 0, n, threads);
    }
    OutputArray mode(static_cast<py::ssize_t>(n)), median(static_cast<py::ssize_t>(n)),
        min_chi2(static_cast<py::ssize_t>(n)), p_value(static_cast<py::ssize_t>(n));
    py::list hpd, text, problem;
    for (std::size_t k = 0; k < n; ++k) {
        const arven::SampleDating& o = datings[k];
        const bool dated = o.problem.empty();
        const arven::DensitySummary& c = o.summary.combined;
        mode.mutable_data()[k] = dated ? c.mode : NAN;
        median.mutable_data()[k] = dated ? c.median : NAN;
        min_chi2.mutable_data()[k] = dated ? c.min_chi2 : NAN;
        p_value.mutable_data()[k] = dated ? c.p_value : NAN;
        hpd.append(dated ? intervals_list(c.hpd) : py::list());
        text.append(dated ? arven::intervals_text(c.hpd, o.summary.epoch_decimals) : std::string());
        problem.append(o.problem);
    }
    py::dict out;
    out["mode"] = mode;
    out["median"] = median;
    out["min_chi2"] = min_chi2;
    out["p_value"] = p_value;
    out["hpd"] = hpd;
    out["intervals_text"] = text;
    out["problem"] = problem;
    return out;
}

}  // namespace
}  // namespace arven_python

PYBIND11_MODULE(_arven, m)
{
    using namespace arven_python;
    m.doc() = "Compiled core of the arven package; use the names exported by `arven` instead.";

    // The module owns the type; the translator below reaches it through this
    // name, set once here (a translator is a plain function and captures
    // nothing).
    static PyObject* const file_error = py::register_exception<FileError>(m, "ModelFileError", PyExc_OSError).ptr();
    // Every C++ exception becomes its Python one here, with the message
    // decoded leniently: a message quoting a file's bytes need not be UTF-8,
    // and a strict decoding would leave the exception without any message.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const FileError& e) {
            raise(file_error, e.what());
        } catch (const model::Error& e) {
            raise(PyExc_ValueError, e.what());
        } catch (const global::ModelError& e) {
            raise(PyExc_ValueError, e.what());
        } catch (const std::invalid_argument& e) {
            raise(PyExc_ValueError, e.what());
        } catch (const py::builtin_exception& e) {
            e.set_error();
        } catch (const std::bad_alloc&) {
            PyErr_NoMemory();
        } catch (const std::exception& e) {
            raise(PyExc_RuntimeError, e.what());
        }
    });

    m.attr("CAP_POLE_LATITUDE") = model::CAP_POLE_LATITUDE;
    m.attr("CAP_POLE_LONGITUDE") = model::CAP_POLE_LONGITUDE;
    m.attr("CAP_HALF_ANGLE") = model::CAP_HALF_ANGLE;
    m.attr("FIRST_EPOCH") = model::FIRST_EPOCH;
    m.attr("LAST_EPOCH") = model::LAST_EPOCH;
    m.attr("RECORD_SPACING") = model::RECORD_SPACING;
    m.attr("MODEL_NAMES") = arven::model_names();

    m.def(
        "model_by_name",
        [](const std::string& name) -> py::object {
            const std::optional<arven::ModelChoice> choice = arven::model_by_name(name);
            if (!choice) return py::none();
            return py::make_tuple(choice->kind == arven::ModelKind::Regional ? "regional" : "global", choice->name);
        },
        py::arg("name"),
        "(kind, name) of the model a name chooses, matched without regard to case as the tool matches it, or "
        "None when the text names no model.");

    py::class_<arven::Model>(m, "RegionalModel", "A coefficient history of the regional model, read from a file.")
        .def(py::init(&load), py::arg("path"),
             "Reads the coefficient file `path`; raises ModelFileError (an OSError) with a one-line message "
             "when it is missing, not a regular file, short, or holds a value that is not a finite number.")
        .def_property_readonly("path", &arven::Model::path, "The coefficient file as given.")
        .def_property_readonly("sha256", &arven::Model::sha256, "SHA-256 of the coefficient file, hexadecimal.")
        .def("field", &field, py::arg("lat"), py::arg("lon"), py::arg("epoch"),
             "Field at points (1-D float64 arrays of equal length: geodetic degrees, years AD); returns "
             "(dec, inc, edec, einc, north, east, down).")
        .def("curve", &curve, py::arg("lat"), py::arg("lon"), py::arg("epochs"),
             "Field at one site over epochs (1-D array, years AD); returns "
             "(dec, inc, edec, einc, north, east, down).")
        .def("grid", &grid, py::arg("epoch"),
             "The grid report's values at `epoch`; returns (lat, lon, dec, inc, edec, einc).")
        .def("date", &date, py::arg("lat"), py::arg("lon"), py::arg("dec"), py::arg("inc"), py::arg("a95"),
             py::arg("epochs"), py::arg("level") = arven::DEFAULT_LEVEL,
             "Dates a measured direction; returns a dict of the dating's results.")
        .def("date_many", &date_many, py::arg("lat"), py::arg("lon"), py::arg("dec"), py::arg("inc"), py::arg("a95"),
             py::arg("epochs"), py::arg("level") = arven::DEFAULT_LEVEL, py::arg("threads") = 0u,
             "Dates many samples (1-D arrays of equal length) with the batch engine; returns a dict of columns.");

    bind_global_model(m);
    bind_reference_curves(m);
}
