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
// are the site's squared basis values carried through its rotations.  At
// w = 1 the variance is the next record's S0, so 2 S1 = S0(next) - S0 - S2:
// two sums per record give every epoch's variance.
//
// The angles are taken from the record below: the declination at an epoch
// is the record's plus the arctangent of the tangent of the turn since the
// record, the inclination likewise.  Within a record interval the
// horizontal direction turns monotonically in the weight and the field's
// direction moves away from the record's monotonically, so where the turn
// over the whole interval is small (tangent at most SMALL_TURN) every
// epoch's turn is, and a short series gives its arctangent to rounding.
// Intervals with a larger turn (near the poles of the angle, a weak
// horizontal field) and declinations near the half turn take the library's
// arctangents at their epochs instead.  The records' own angles are the
// library's at every fourth record and, where the interval from the record
// before is small, that record's plus the series at the others.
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

// The length of the per-record arrays: the padded records and spare rows of
// zeros, so that the four-wide loops run over whole groups of sixteen
// records and read four entries from any record inside the arrays.
inline constexpr std::size_t TERM_ROWS = (model::NRECORDS + 15) / 16 * 16 + 2;

// The coefficient history arranged for sums over records, formed once per
// model and shared by every site: entry [j][r] for basis term j and record r.
struct RecordColumns {
    std::array<std::array<double, TERM_ROWS>, model::NBASIS> coef{};   // coefficient, nT
    std::array<std::array<double, TERM_ROWS>, model::NBASIS> err2{};   // a_j^2, nT^2
    std::array<std::array<double, TERM_ROWS>, model::NBASIS> diff2{};  // d_j^2, nT^2
};

RecordColumns record_columns(const model::CoefficientRecords& records);

// Where each epoch falls among the records: interval `record` (0-based, the
// record at or below the epoch) and the weight of the next record, as the
// coefficients are interpolated to that epoch.
struct EpochPlacement {
    std::vector<std::uint32_t> record;
    std::vector<double> weight;
    // For the four-wide loops, per group of four epochs from the first:
    // the record of the group's first epoch and, when every record of the
    // group lies within four records from it (as for ascending epochs closer
    // than a record spacing), the places of the group's records among those
    // four as pairs of 32-bit lanes (2 o, 2 o + 1 for a record o after the
    // first), so that a term of four neighbouring records is put in place
    // by one permutation; `near` is false for other groups.
    struct Group {
        std::array<std::int32_t, 8> lanes{};
        std::uint32_t first = 0;
        bool near = false;
    };
    std::vector<Group> groups;
    bool every_group_near = true;  // no group has near false
};

// The placement of epochs (years AD, each in [0, 1900]).
EpochPlacement place_epochs(const std::vector<double>& epochs);

// The curve at a site, one entry per epoch, in the true-declination
// convention (see model.hpp): degrees, 95 % errors in degrees, physical
// components in nT; in the form for dating, the model's variances of the
// angles instead of the errors and the components.
struct SiteCurve {
    std::vector<double> dec, inc, edec, einc, north, east, down;
    std::vector<double> var_dec, var_inc;  // one-sigma variances, degrees^2: (edec / 1.96)^2, (einc / 1.96)^2
    // Whether every dec is known to lie in [-180, 180]: site_curve() sets it
    // (its declinations always do); a curve filled or changed by hand leaves
    // it false, and a dating then checks the declinations itself.
    bool dec_within_half_turn = false;
    std::size_t size() const { return dec.size(); }
};

// What a site curve holds: everything but the variances (`full`), or the
// angles and their variances only (`dating`, all a dating reads, formed
// without the errors' square roots).
enum class CurveForm { full, dating };

// A site's basis in the physical north-east-down frame (g: field per unit
// coefficient, nT) and the squares of its cap-frame values carried through
// the rotations of the variances (w, times (180 / pi)^2 so that the errors
// come out in degrees, and for a curve for dating divided by 1.96^2 so that
// the variances are one-sigma), by component and basis term.
struct BasisWeights {
    std::array<double, model::NBASIS> gn, ge, gd, wn, we, wd;
};

// Storage reused from one site to the next, so that a batch allocates
// nothing per site.  Entry r of each array belongs to record r (years
// r RECORD_SPACING AD) and the interval from it to the next record.
struct CurveWorkspace {
    // Four records or epochs at a time where the processor can (the same
    // bits as one at a time); tests turn it off to compare the two.
    bool wide_loops = true;
    // With wide_loops, the record sums and the epochs of a curve for dating
    // eight at a time where the processor can (false: four, the same bits;
    // for the tests).
    bool eight_wide_loops = true;
    // The physical components at the record (nT) and their change to the
    // next record, so that at weight w a component is c + w dc.
    std::array<double, TERM_ROWS> north{}, east{}, down{}, dnorth{}, deast{}, ddown{};
    // Variances of the north, east and down components at weight w,
    // v0 + w (v1 + w v2), that is S0, 2 S1 and S2 above, in nT^2 times
    // the weights' scale (see BasisWeights).
    std::array<std::array<double, TERM_ROWS>, 3> v0{}, v1{}, v2{};
    // The horizontal intensity at the record (nT); the declination and the
    // inclination at the record (degrees), NaN where the interval's turn of
    // that angle is too large for the short series.
    std::array<double, TERM_ROWS> horizontal{}, dec{}, inc{};
    // Whether any record interval takes the library's angles.
    bool library_angles = true;
};

// Evaluates the model at `basis` for every epoch placed by `placement`
// (records from `columns`) into `curve`, in the form `form`; the columns
// that form leaves out are emptied.
void site_curve(const RecordColumns& columns, const EpochPlacement& placement, const model::SiteBasis& basis,
                CurveWorkspace& work, SiteCurve& curve, CurveForm form = CurveForm::full);

}  // namespace arven
