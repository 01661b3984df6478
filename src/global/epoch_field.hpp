// A global model at one epoch, prepared once for the field at many sites.
#pragma once

#include <vector>

#include "global/field_uncertainty.hpp"
#include "global/global_model.hpp"
#include "global/harmonic_sum.hpp"

namespace global {

// The model's coefficients (and their uncertainties, when it gives them)
// interpolated at one epoch and laid out for the spherical harmonic sum.
// Every field() gives the same bits as the model's own field() at that epoch,
// without allocating; set_epoch() moves to another epoch without allocating,
// so one object serves a curve of epochs at a site.  The model must outlive
// the object.  One per thread: field() is const, set_epoch() is not.
class EpochField {
public:
    // The model at `epoch` (years AD).  Throws ModelError as
    // GlobalModel::field() does for an epoch outside the model's span.
    EpochField(const GlobalModel& model, double epoch);

    // Moves to `epoch`; throws as the constructor does, and then keeps the
    // former epoch.
    void set_epoch(double epoch);

    double epoch() const { return epoch_; }  // years AD
    const GlobalModel& model() const { return *model_; }

    // As model().field(site, epoch()): the same bits and errors.
    Field field(const Site& site) const;

    // As model().field(site, epoch(), design, errors).
    Field field(const Site& site, const SiteDesign& design, FieldErrors& errors) const;

private:
    const GlobalModel* model_;
    double epoch_ = 0.0;
    std::vector<double> gauss_;   // at epoch_, nT, in the file's order
    std::vector<double> sigmas_;  // one sigma at epoch_, nT, same order; empty without uncertainties
    HarmonicSum sum_;             // of gauss_
};

}  // namespace global
