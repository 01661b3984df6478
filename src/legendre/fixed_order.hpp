// Legendre functions of one integer order over a run of real degrees: a
// hypergeometric series at the two lowest degrees of the run's residue class,
// then the three-term recurrence in the degree.  Also the digamma function
// that the second-kind series needs.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "legendre/functions.hpp"

namespace legendre {

// How XDFIXMU evaluates the first kind.  `literal` carries every value as an
// extended-range number and sums the series over all its terms (stopping only
// on an exact zero term).  `quick` first tries ordinary doubles: while every
// term, partial sum and ladder value lies in the normalised band with
// exponent 0, adjust() would leave each of them as it is and each add() returns
// the correctly rounded sum of the two values (its rescalings are exact
// powers of two), so the ordinary operations give the very same values.  It
// also ends the series at the first term below half a unit in the last place
// of the sum: the term ratio is at most s <= 1/2 in magnitude for the degrees
// the series serves, so no later term could change the sum either.  As soon
// as a value leaves the band, `quick` starts again as `literal`.  Both give
// the same values; a pair outside the double range may come out in another
// of its equal representations (X * RADR^L, IX - L for X, IX), see
// associated_functions().
enum class Evaluation { quick, literal };

// Functions of order MU >= 0 at colatitude THETA (radians, 0 < THETA <= pi/2),
// x = cos THETA, for the degrees DNU1, DNU1 + 1, ..., DNU2 (DNU1 >= -1,
// DNU2 - DNU1 a whole number >= 0).  ID = 2 gives the second kind Q^MU (orders
// 0 and 1 only), any other ID the first kind P^(-MU).  Writes RES[k], IRES[k]
// for k = 0, 1, ..., one extended-range pair per degree in increasing order,
// not folded to ordinary form, and nothing beyond the spans' size.  The
// request arrives validated; nothing is checked here.  Returns Status::ok, or
// Status::exponent_overflow as soon as a value leaves the extended range
// (the results are then unspecified).
Status XDFIXMU(double DNU1, double DNU2, std::int32_t MU, double THETA, std::int32_t ID, std::span<double> RES,
               std::span<std::int32_t> IRES, Evaluation evaluation = Evaluation::quick);

// True when adjust() leaves (v, 0) exactly as it is: v lies in the normalised
// band of half-width RADL (RADL^-1 <= |v| < RADL).
bool in_band(double v, double RADL);

// P^(-MU) of the first kind at the degrees DNU_BELOW and DNU_AT = DNU_BELOW + 1
// (neither whole, DNU_BELOW >= -1, MU >= 0).
struct PairRequest {
    double DNU_BELOW;
    double DNU_AT;
    std::int32_t MU;
};

// Up to FirstKindPairs::MAX_PAIRS pairs at the colatitude of `terms`, each from one pair of
// series and one ladder in ordinary doubles, all series summed side by side.
// True when every value stayed in the normalised band; below[i] and at[i]
// are then, bit for bit, the values that the quick evaluation of XDFIXMU
// gives for each degree of request i alone.  False when a value leaves the
// band, two degrees' series start at different degrees, or the requests are
// too many for the results; the results are then unspecified.
bool first_kind_pairs_in_band(std::span<const PairRequest> requests, const ColatitudeTerms& terms,
                              std::span<double> below, std::span<double> at);

// The pairs of first_kind_pairs_in_band() for evaluation at many
// colatitudes: every factor of the series' terms and of the ladders that
// depends on the degrees and orders alone is formed once, and the pairs'
// series advance side by side in the lanes of vectors: four lanes at a time
// where the processor can (x86-64 with AVX) and `widest` asks for it, two at
// a time otherwise (the same operations, so the same bits).  evaluate()
// gives, bit for bit, what first_kind_pairs_in_band(requests, terms, below,
// at) gives (its result and, when true, its values); requests it cannot
// prepare (series whose starts differ, an order whose factorial leaves the
// band, a long ladder, a band whose edge is not a power of two) go through
// that routine.
class PairsInBand {
public:
    explicit PairsInBand(std::span<const PairRequest> requests, bool widest = true);

    bool evaluate(const ColatitudeTerms& terms, std::span<double> below, std::span<double> at) const;

private:
    static constexpr std::size_t MAX_PAIRS = FirstKindPairs::MAX_PAIRS;
    // Ladder values beyond the two series' sums that one pair may climb.
    static constexpr std::size_t MAX_RUNGS = 64;

    // One pair's factor t^MU / MU! and ladder: rung k forms value k + 2 of
    // the pair's sequence (value 0 and 1 are the two series' sums) as
    // rise[k] x newer - fall[k] older; `slot` names the values that the
    // degrees asked for take (-1: none, the result stays zero).
    struct Ladder {
        std::int32_t mu = 0;
        double factorial = 1.0;
        std::size_t rungs = 0;
        std::array<double, MAX_RUNGS> rise{}, fall{};
        std::array<int, 2> slot{-1, -1};
    };

    std::vector<PairRequest> requests_;
    bool widest_ = true;
    bool prepared_ = false;
    std::int32_t terms_ = 0;  // the series' last term
    double radl_ = 0.0;       // the band's upper edge
    double lowest_ = 0.0;     // its lower edge, 1 / radl_
    // The series in lanes: lane 2 i is pair i's series at degree nu0, lane
    // 2 i + 1 the one at nu0 + 1, padded with spare lanes to a multiple of
    // four.  Term j of lane l is factor s a_(j-1) / divisor, entry
    // (j - 2) lanes_ + l.
    std::size_t lanes_ = 0;
    std::vector<double> factor_, divisor_;
    std::vector<Ladder> ladders_;
};

// psi(X), the logarithmic derivative of the gamma function, for X > 0: the
// argument is shifted up to at least NPSI and KPSI - 1 asymptotic terms are
// summed (KPSI - 1 <= 12).
double XDDIGAM(double X, std::int32_t KPSI, std::int32_t NPSI);

// The remainder of x divided by 1.0, with the sign of x: what fmod(x, 1.0)
// returns, for finite x, without its general division loop.  The difference
// is exact, since it holds only the fraction bits of x.
inline double remainder_of_one(double x)
{
    return std::copysign(x - std::trunc(x), x);
}

}  // namespace legendre
