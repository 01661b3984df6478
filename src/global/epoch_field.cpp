/*
 * Keeps a global model's coefficients, interpolated at one epoch, so that many sites can be
 * evaluated without interpolating again. The constructor sizes every buffer once and set_epoch()
 * refills them in place. field() sums the prepared harmonics and hands the components to the
 * model, which derives the angles and checks the result.
 */
#include "global/epoch_field.hpp"

namespace global {

EpochField::EpochField(const GlobalModel& model, double epoch)
    : model_(&model),
      gauss_(static_cast<std::size_t>(model.max_degree()) * static_cast<std::size_t>(model.max_degree() + 2)),
      sigmas_(model.has_uncertainty() ? gauss_.size() : 0),
      sum_(model.max_degree())
{
    set_epoch(epoch);
}

void EpochField::set_epoch(double epoch)
{
    // The check comes before any buffer is written, so a throw leaves the coefficients and epoch_
    // of the former epoch.
    model_->check_epoch(epoch);
    model_->interpolate_in_one_pass(model_->gauss_, epoch, gauss_.data());
    if (!sigmas_.empty()) model_->interpolate_in_one_pass(model_->sigma_, epoch, sigmas_.data());
    sum_.set(gauss_.data());
    epoch_ = epoch;
}

Field EpochField::field(const Site& site) const
{
    double north = 0.0, east = 0.0, down = 0.0;
    sum_.components(site, north, east, down);
    return model_->finished_field(north, east, down, epoch_);
}

Field EpochField::field(const Site& site, const SiteDesign& design, FieldErrors& errors) const
{
    model_->check_errors_wanted(design);
    const Field result = field(site);
    errors = field_errors(design, result, sigmas_.data());
    return result;
}

}  // namespace global
