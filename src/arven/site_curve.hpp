// A site's field curve over many epochs, evaluated from the coefficient
// records instead of once per epoch.
//
// Between two records the coefficients and their errors are linear in time,
// so the field components are too: they are summed once per record and
// interpolated to each epoch.  The squared errors are quadratic in the
// interpolation weight w: with a_j the error of coefficient j at the record
// below and d_j its change to the next record, a variance
//   V(w) = sum_j (a_j + w d_j)^2 W_j = S0 + 2 w S1 + w^2 S2
// with S0 = sum a_j^2 W_j, S1 = sum a_j d_j W_j, S2 = sum d_j^2 W_j, where W_j
// are the site's squared basis values carried through its rotations.  The
// three sums per record interval give every epoch's variance exactly.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/model.hpp"

namespace arven {

// The records padded with a copy of the last one, so that the final epoch
// reads a constant last interval.
inline constexpr std::size_t PADDED_RECORDS = model::NRECORDS + 1;

// The coefficient history arranged for sums over records, formed once per
// model and shared by every site: entry [j][r] for basis term j and record r.
struct RecordColumns {
    std::array<std::array<double, PADDED_RECORDS>, model::NBASIS> coef{};   // coefficient, nT
    std::array<std::array<double, PADDED_RECORDS>, model::NBASIS> err2{};   // a_j^2, nT^2
    std::array<std::array<double, PADDED_RECORDS>, model::NBASIS> cross{};  // a_j d_j, nT^2
    std::array<std::array<double, PADDED_RECORDS>, model::NBASIS> diff2{};  // d_j^2, nT^2
};

RecordColumns record_columns(const model::CoefficientRecords& COEFTAB);

// Where each epoch falls among the records: interval `record` (0-based, the
// record at or below the epoch) and the weight of the next record, as the
// coefficients are interpolated to that epoch.
struct EpochPlacement {
    std::vector<std::uint32_t> record;
    std::vector<double> weight;
};

// The placement of epochs (years AD, each in [0, 1900]).
EpochPlacement place_epochs(const std::vector<double>& epochs);

// The curve at a site, one entry per epoch, in the true-declination
// convention (see model.hpp): degrees, 95 % errors in degrees, physical
// components in nT.
struct SiteCurve {
    std::vector<double> dec, inc, edec, einc, north, east, down;
    std::size_t size() const { return dec.size(); }
};

// A site's basis in the local geodetic frame (g: field per unit coefficient)
// and its squares carried through the rotations of the variances (w), by
// component and basis term.
struct BasisWeights {
    std::array<double, model::NBASIS> gx, gy, gz, wx, wy, wz;
};

// Storage reused from one site to the next, so that a batch allocates
// nothing per site once it has warmed up.
struct CurveWorkspace {
    // Per record interval: field components and the three variance sums of
    // each component, in the local geodetic frame of the negated field.
    std::array<std::array<double, PADDED_RECORDS>, 3> field{};
    std::array<std::array<double, PADDED_RECORDS>, 3> s0{}, s1{}, s2{};
    // Per epoch: the interpolated components and variances.
    std::vector<double> X, Y, Z, VX, VY, VZ, scratch;
};

// Evaluates the model at `basis` for every epoch placed by `placement`
// (records from `columns`) into `curve`.
void site_curve(const RecordColumns& columns, const EpochPlacement& placement, const model::SiteBasis& basis,
                CurveWorkspace& work, SiteCurve& curve);

}  // namespace arven
