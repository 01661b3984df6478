// The global models in the compiled core: loading a model file, the field at
// points and along a curve with the intensity F, and dating with a direction,
// an intensity or both.  Computations run with the interpreter's lock
// released; a model file that cannot be read raises ModelFileError, anything
// out of range ValueError, with the field tool's one-line messages.
#include "global_binding.hpp"

#include "dating_dict.hpp"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/global_text.hpp"
#include "fieldwork/bundled_model.hpp"
#include "fieldwork/global_curves.hpp"
#include "fieldwork/model_comparison.hpp"
#include "formats/comparison_files.hpp"
#include "fieldwork/intensity_dating.hpp"
#include "decimal/fixed_text.hpp"
#include "request/epoch_range.hpp"
#include "request/measurement.hpp"
#include "model/model.hpp"
#include "field_arrays.hpp"
#include "global/epoch_field.hpp"
#include "global/global_model.hpp"
#include "interrupts.hpp"
#include "python_errors.hpp"

namespace py = pybind11;

namespace arven_python {
namespace {

using InputArray = py::array_t<double, py::array::c_style | py::array::forcecast>;
using OutputArray = py::array_t<double>;

// Number of arrays Columns allocates and of the tuple it returns; set writes the values in this
// order and release names indices 0 to 5 one by one, so changing the count means changing both.
constexpr int FIELD_COLUMNS = 6;  // dec, inc, f (microtesla), north, east, down (nT)

// A view of the array's buffer by its total element count, whatever its number of dimensions, so
// callers check ndim first; the view lives only as long as the array, which forcecast may have
// made as a new contiguous float64 copy.
std::span<const double> span_of(const InputArray& a)
{
    return {a.data(), static_cast<std::size_t>(a.size())};
}

// True when `a` and `b` are the same double, the sign of a zero included.
bool same_bits(double a, double b)
{
    // Unlike ==, a NaN matches a NaN with the same bits and 0.0 differs from -0.0, so field reuses
    // a prepared epoch only for the very same value.
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The six field columns of n values, and the pointers the loops fill.
struct Columns {
    // Handles that own the new Python arrays; they are built and returned with the interpreter's
    // lock held.
    std::vector<OutputArray> arrays;
    // One pointer per column into that array's buffer, not into its handle, so moving handles as
    // the vector grows leaves them valid; set writes through these and needs no lock.
    std::vector<double*> data;
    explicit Columns(std::size_t n)
    {
        for (int k = 0; k < FIELD_COLUMNS; ++k) {
            arrays.emplace_back(static_cast<py::ssize_t>(n));
            data.push_back(arrays.back().mutable_data());
        }
    }
    // Writes point p as row i across the six columns; nothing checks i against the length given to
    // the constructor.
    void set(std::size_t i, const arven::FieldPoint& p)
    {
        const double values[FIELD_COLUMNS] = {p.dec, p.inc, p.f, p.north, p.east, p.down};
        for (int k = 0; k < FIELD_COLUMNS; ++k) data[static_cast<std::size_t>(k)][i] = values[k];
    }
    // Hands the six arrays to Python as one tuple in the order dec, inc, f, north, east, down;
    // call with the lock held.
    py::tuple release() const
    {
        return py::make_tuple(arrays[0], arrays[1], arrays[2], arrays[3], arrays[4], arrays[5]);
    }
};

// The model's curve at `site` over `epochs` (years AD), formed in parts of
// POLL_SPACING epochs with the interpreter's signal handlers run between
// them.  Call without the interpreter's lock.
std::vector<arven::FieldPoint> curve_with_polls(const global::GlobalModel& model, const global::Site& site,
                                                std::span<const double> epochs)
{
    // Points are appended part by part, so the result keeps the order of the epochs.
    std::vector<arven::FieldPoint> curve;
    curve.reserve(epochs.size());
    // With E epochs global_curve runs once per started block of POLL_SPACING epochs, the last
    // block possibly shorter; the min below keeps the final subspan inside epochs.
    for (std::size_t from = 0; from < epochs.size(); from += POLL_SPACING) {
        // Polls only between parts, so a curve of at most POLL_SPACING epochs never polls; a
        // handler's exception leaves through here, and the caller's released lock is taken back as
        // it unwinds.
        if (from > 0) poll_signals();
        const std::span<const double> part = epochs.subspan(from, std::min(POLL_SPACING, epochs.size() - from));
        const std::vector<arven::FieldPoint> points =
            arven::global_curve(model, site, std::vector<double>(part.begin(), part.end()));
        curve.insert(curve.end(), points.begin(), points.end());
    }
    return curve;
}

}  // namespace

// Registers GlobalModel over arven::GlobalSource and the module function compare; exceptions
// thrown below become Python ones through the translator in module.cpp, FileError as
// ModelFileError and std::invalid_argument as ValueError.
void bind_global_model(py::module_& m)
{
    py::class_<arven::GlobalSource>(m, "GlobalModel", "A global field model read from its file.")
        .def(py::init([](const std::string& path, const std::string& name, bool bundled) {
                 // The file is read without the lock so other Python threads run meanwhile; the
                 // lock comes back when the lambda returns, before pybind11 wraps the result.
                 py::gil_scoped_release unlocked;
                 try {
                     arven::GlobalSource source;
                     source.name = name;
                     source.bundled = bundled;
                     if (bundled) {
                         // The bundled loader supplies the checksum, so the model's own sha256 is
                         // not asked for on this path.
                         arven::LoadedModel loaded = arven::load_bundled_model(name, path);
                         source.model = std::move(loaded.model);
                         source.sha256 = std::move(loaded.sha256);
                         return source;
                     }
                     source.model = global::GlobalModel::load(path);
                     // The checksum of the bytes read: a named pipe cannot be
                     // read a second time.
                     source.sha256 = source.model.sha256();
                     return source;
                 } catch (const std::runtime_error& e) {
                     throw FileError(e.what());
                 }
             }),
             py::arg("path"), py::arg("name"), py::arg("bundled"),
             "Reads the model file `path` (`name` stands for it in summaries), or with `bundled` the bundled "
             "model `name` from the data directory `path` (its files' checksums checked); raises ModelFileError "
             "(an OSError) with a one-line message when it cannot be read or its counts do not add up.")
        .def_property_readonly("path", [](const arven::GlobalSource& s) { return s.model.path(); })
        .def_property_readonly("name", [](const arven::GlobalSource& s) { return s.name; })
        .def_property_readonly("sha256", [](const arven::GlobalSource& s) { return s.sha256; })
        .def_property_readonly("first_epoch", [](const arven::GlobalSource& s) { return s.model.first_epoch(); })
        .def_property_readonly("last_epoch", [](const arven::GlobalSource& s) { return s.model.last_epoch(); })
        .def_property_readonly("max_degree", [](const arven::GlobalSource& s) { return s.model.max_degree(); })
        .def_property_readonly("has_uncertainty",
                               [](const arven::GlobalSource& s) { return s.model.has_uncertainty(); })
        .def(
            "curve_errors",
            [](const arven::GlobalSource& s, double lat, double lon, const InputArray& epochs) {
                // Checked before span_of, which counts every element of an array of any shape.
                if (epochs.ndim() != 1) throw std::invalid_argument("epochs must be a one-dimensional array");
                // Refused before any computing, with the model's name in the message.
                if (!s.model.has_uncertainty())
                    throw std::invalid_argument(s.name + " publishes no uncertainty of its coefficients");
                const auto t = span_of(epochs);
                std::vector<arven::FieldPoint> curve;
                {
                    // global_curve runs over all epochs at once here, not through
                    // curve_with_polls, so no signal handler runs until it returns.
                    py::gil_scoped_release unlocked;
                    curve = arven::global_curve(s.model, global::make_site(lat, lon),
                                                std::vector<double>(t.begin(), t.end()));
                }
                // Only the sigma fields of each point are kept, after the lock is back, as three
                // arrays of the curve's length.
                std::vector<double> d, i, f;
                for (const arven::FieldPoint& p : curve) {
                    d.push_back(p.sigma_dec);
                    i.push_back(p.sigma_inc);
                    f.push_back(p.sigma_f);
                }
                return py::make_tuple(to_array(d), to_array(i), to_array(f));
            },
            py::arg("lat"), py::arg("lon"), py::arg("epochs"),
            "The model's own one-sigma errors at one site over epochs: (sigma_dec, sigma_inc in degrees, "
            "sigma_f in microtesla); ValueError for a model without uncertainty.")
        .def(
            "field",
            [](const arven::GlobalSource& s, const InputArray& lat, const InputArray& lon, const InputArray& epoch) {
                // All three arrays must be 1-D and of one length n; output row i comes from
                // lat[i], lon[i] and epoch[i].
                if (lat.ndim() != 1 || lon.ndim() != 1 || epoch.ndim() != 1 || lat.size() != lon.size() ||
                    lat.size() != epoch.size()) {
                    throw std::invalid_argument("lat, lon and epoch must be one-dimensional arrays of equal length");
                }
                const auto la = span_of(lat), lo = span_of(lon), t = span_of(epoch);
                // Allocated before the lock is released, since creating Python arrays needs it.
                Columns out(la.size());
                {
                    py::gil_scoped_release unlocked;
                    // The epoch is prepared again only where it changes; the
                    // model's own errors are not among the columns.
                    global::SiteMaker make_site;
                    // Empty until the first point, because an EpochField is built from the model
                    // and an epoch; with no points none is built.
                    std::optional<global::EpochField> at;
                    for (std::size_t i = 0; i < la.size(); ++i) {
                        // Polls before points POLL_SPACING-1, 2*POLL_SPACING-1 and so on, so fewer
                        // than POLL_SPACING points never poll.
                        if (i % POLL_SPACING == POLL_SPACING - 1) poll_signals();
                        const global::Site site = make_site(la[i], lo[i]);
                        // For epochs 1900, 1900, 1950, 1900 the field is built at point 0, reused
                        // at 1, and set_epoch runs at 2 and again at 3: only neighbouring repeats
                        // are reused, so input grouped by epoch prepares fewer epochs.
                        if (!at) {
                            at.emplace(s.model, t[i]);
                        } else if (!same_bits(t[i], at->epoch())) {
                            at->set_epoch(t[i]);
                        }
                        // field_point pairs the epoch with the field at the site; only its six
                        // columns are kept.
                        out.set(i, arven::field_point(t[i], at->field(site)));
                    }
                }
                return out.release();
            },
            py::arg("lat"), py::arg("lon"), py::arg("epoch"),
            "Field at points (1-D float64 arrays of equal length: geodetic degrees, years AD); returns "
            "(dec, inc, f, north, east, down), f in microtesla, components in nT.")
        .def(
            "curve",
            [](const arven::GlobalSource& s, double lat, double lon, const InputArray& epochs) {
                // Checked before span_of, which would flatten an array of any shape.
                if (epochs.ndim() != 1) throw std::invalid_argument("epochs must be a one-dimensional array");
                const auto t = span_of(epochs);
                // Allocated while the lock is still held, as creating Python arrays needs it.
                Columns out(t.size());
                {
                    py::gil_scoped_release unlocked;
                    const std::vector<arven::FieldPoint> curve =
                        curve_with_polls(s.model, global::make_site(lat, lon), t);
                    // Copies each point into the row of its index; the arrays are filled without
                    // the lock, since only raw doubles are written.
                    for (std::size_t i = 0; i < curve.size(); ++i) out.set(i, curve[i]);
                }
                return out.release();
            },
            py::arg("lat"), py::arg("lon"), py::arg("epochs"),
            "Field at one site over epochs (1-D array, years AD); returns (dec, inc, f, north, east, down).")
        .def(
            "date",
            [](const arven::GlobalSource& s, double lat, double lon, const InputArray& epochs,
               std::optional<std::vector<double>> direction, std::optional<std::vector<double>> intensity,
               std::vector<double> model_sigma, double level) {
                // Checked before span_of, which counts every element of any shape.
                if (epochs.ndim() != 1) throw std::invalid_argument("epochs must be a one-dimensional array");
                const auto t = span_of(epochs);
                arven::IntensityDatingResult result;
                std::string summary;
                {
                    py::gil_scoped_release unlocked;
                    // The checks run in this order, so the first message raised follows it:
                    // direction, intensity, model sigma, level, epoch count, then ascending
                    // epochs.
                    std::optional<arven::Measurement> d;
                    if (direction) {
                        // direction is read as (dec, inc, a95); either measurement may be absent,
                        // and its optional then stays empty.
                        d = arven::Measurement{(*direction)[0], (*direction)[1], (*direction)[2]};
                        arven::check_global_measurement(*d);
                    }
                    std::optional<arven::IntensityMeasurement> f;
                    if (intensity) {
                        f = arven::IntensityMeasurement{(*intensity)[0], (*intensity)[1]};
                        arven::check_intensity(*f);
                    }
                    // model_sigma is read as the model's errors of dec, inc and f.
                    const arven::ModelSigma sigma{model_sigma[0], model_sigma[1], model_sigma[2]};
                    arven::check_model_sigma(sigma);
                    arven::check_level(level);
                    // Two epochs are the fewest that make a range; a single epoch is refused here,
                    // before the ascending check.
                    if (t.size() < 2) throw arven::Error("dating needs a range of at least two epochs");
                    arven::check_ascending_epochs(t);
                    const global::Site site = global::make_site(lat, lon);
                    // The curve is built only after every check has passed, so bad input costs no
                    // computing.
                    const std::vector<arven::FieldPoint> curve = curve_with_polls(s.model, site, t);
                    result = arven::date_with_intensity(curve, d, f, sigma, level);
                    // Made while still unlocked, from the same source, site, inputs and result the
                    // dating used.
                    summary = arven::global_dating_summary(s, site, d, f, sigma, result);
                }
                // The Python dict is built only after the lock is back.
                return intensity_dating_dict(result, summary);
            },
            py::arg("lat"), py::arg("lon"), py::arg("epochs"), py::arg("direction"), py::arg("intensity"),
            py::arg("model_sigma"), py::arg("level") = arven::DEFAULT_LEVEL,
            "Dates a direction (dec, inc, a95) and/or an intensity (f, f_error, microtesla) with the model "
            "sigma (dec, inc, f); returns a dict of the dating's results.");

    // Compares the curves of several GlobalModel objects at one site over epochs they all cover.
    m.def(
        "compare",
        [](const std::vector<arven::GlobalSource*>& sources, double lat, double lon, std::optional<InputArray> epochs,
           double step, const std::string& command) {
            // Three parallel lists in the order of sources, gathered with the lock still held;
            // models and list point into the GlobalSource objects the call's argument holds.
            std::vector<const global::GlobalModel*> models;
            std::vector<const arven::GlobalSource*> list;
            std::vector<std::string> names;
            for (const arven::GlobalSource* source : sources) {
                models.push_back(&source->model);
                list.push_back(source);
                names.push_back(source->name);
            }
            // t outlives the unlocked block because it is also returned as the dict's epochs.
            std::vector<double> t;
            std::string csv, svg;
            std::vector<arven::ComparedCurve> curves;
            {
                py::gil_scoped_release unlocked;
                // shared_span gives the first and last epoch every model covers; the names go
                // along with the models.
                const auto [first, last] = arven::shared_span(models, names);
                // Given epochs must be ascending, at least two, and inside the shared span: with a
                // span of 1900 to 2020, epochs 1850 and 1900 are refused because 1850 < 1900, and
                // the message shows both ends through fixed with no decimals.
                if (epochs) {
                    const auto given = span_of(*epochs);
                    t.assign(given.begin(), given.end());
                    arven::check_ascending_epochs(t);
                    if (t.size() < 2 || t.front() < first || t.back() > last)
                        throw arven::Error("a comparison needs at least two epochs within the span the models share, " +
                                           arven::fixed(first, 0) + " to " + arven::fixed(last, 0) + " (years AD)");
                } else {
                    // Without epochs, epochs_of cuts the shared span every `step` years.
                    t = arven::epochs_of(arven::EpochRange{first, last, step}, first, last);
                }
                const global::Site site = global::make_site(lat, lon);
                // The curves are computed once and feed both the CSV and the SVG, which also take
                // the sources and the command text.
                curves = arven::compare_curves(models, names, site, t);
                csv = arven::comparison_csv(list, command, site, curves);
                svg = arven::comparison_svg(list, command, site, curves);
            }
            // The result dict is built after the lock is back.
            py::dict out;
            out["epochs"] = to_array(t);
            out["csv"] = csv;
            out["svg"] = svg;
            return out;
        },
        py::arg("models"), py::arg("lat"), py::arg("lon"), py::arg("epochs"), py::arg("step"), py::arg("command"),
        "The curves of global models at one site: the side-by-side CSV and the SVG picture (dict with epochs, "
        "csv, svg); epochs default to the span the models share every `step` years.");
}

}  // namespace arven_python
