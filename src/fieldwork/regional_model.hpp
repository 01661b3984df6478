// The model as the field-work tool uses it: the model library's coefficient
// history and sites, the tool's choice of coefficient file, its ranges of
// epochs, and curves over many epochs evaluated from the records.
//
// Conventions (those of the model library): the tool reports the physical
// field, north = -X, east = -Y, down = -Z (nT), the true declination
// atan2(east, north) in (-180, 180] degrees east of north, and the inclination
// positive downwards; errors are the model's 95 % errors.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "request/error.hpp"
#include "fieldwork/site_curve.hpp"
#include "model/model.hpp"

namespace arven {

using model::CAP_HALF_ANGLE;
using model::FIRST_EPOCH;
using model::LAST_EPOCH;

// The coefficient file to use: `given` when not empty, else the default file
// name in the working directory if anything holds that name, else `bundled`.
// Throws arven::Error when the default name is a link to a missing file.
std::string resolve_coefficient_file(const std::string& given, const std::string& bundled);

// A coefficient history with where it came from, and its records arranged
// for curves.
class Model {
public:
    // Reads `path` with the model library's loader.  Throws Error (one line:
    // the file name and what is wrong) when the file is missing, a directory
    // or a device, short, or holds a token that is not a number.  A missing
    // file is never created.
    static Model load(const std::string& path);

    const model::CoefficientHistory& history() const { return history_; }
    // The same records arranged for curves (see site_curve.hpp).
    const std::shared_ptr<const RecordColumns>& columns() const { return columns_; }
    const std::string& path() const { return history_.name(); }
    const std::string& sha256() const { return history_.sha256(); }

private:
    model::CoefficientHistory history_;
    std::shared_ptr<const RecordColumns> columns_;
};

// A site with its epoch-independent basis (latitude and longitude as given).
using Site = model::SiteBasis;
using Direction = model::Direction;

// The site at geodetic latitude and longitude (degrees) inside the model's
// cap; throws Error otherwise.  The basis is site_basis's, bit for bit, with
// the cap functions' Legendre values from the ordinary-range ladder wherever
// it suffices (a fraction of the extended-range evaluation's cost, which a
// batch of many sites pays once per site).
inline Site make_site(double latitude, double longitude)
{
    return model::BasisCircle(latitude).at(longitude);
}

// The direction at `site` for the interpolated coefficients coefficients of `epoch`.
inline Direction direction_at(const Site& site, const model::CoefficientRecord& coefficients, double epoch)
{
    return model::direction(model::field(site, coefficients), epoch);
}

// The epochs of a computation with where they fall among the model's
// records, formed once and shared by every site and sample that uses them.
struct PlacedEpochs {
    std::vector<double> epochs;                    // years AD
    EpochPlacement placement;                      // of epochs[i]
    std::shared_ptr<const RecordColumns> columns;  // the model's records
};

// The epochs (years AD, each in [0, 1900]) placed among the model's records.
PlacedEpochs placed_epochs(const Model& model, const std::vector<double>& epochs);

// The curve at `site` for every epoch of `table`, in columns of the form
// `form`; `work` is storage reused between sites.  Agrees with direction_at
// at each epoch to about 1e-12 relative (the interpolation is exact, only
// rounding differs).
void curve_columns(const Site& site, const PlacedEpochs& table, CurveWorkspace& work, SiteCurve& curve,
                   CurveForm form = CurveForm::full);

// The same curve as one Direction per epoch.
std::vector<Direction> curve_at(const Site& site, const PlacedEpochs& table);

}  // namespace arven
