// Bit-for-bit comparison of two bases, for the tests of the fast paths that
// must give site_basis's bits.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "model/model.hpp"

namespace basis_bits {

// Every number the basis holds, the recorded rotations included.
inline std::vector<double> numbers_of(const model::SiteBasis& b)
{
    // Both bases are flattened in this same fixed order, with the scalar fields first, then the
    // values reached through the geocen and captrn accessors, then the counts terms and troubles
    // as doubles, so position i names the same quantity on each side.
    std::vector<double> v = {b.latitude,
                             b.longitude,
                             b.evaluated_latitude,
                             b.evaluated_longitude,
                             b.geocentric_latitude,
                             b.geocentric_radius,
                             b.cap_latitude,
                             b.cap_longitude,
                             b.geocen.sin_delta(),
                             b.geocen.cos_delta(),
                             b.captrn.cos_rho(),
                             b.captrn.sin_rho(),
                             b.cos2_alpha,
                             b.sin2_alpha,
                             b.cd,
                             b.sd,
                             static_cast<double>(b.terms),
                             static_cast<double>(b.troubles)};
    // The three vectors are appended whole, in this order, so their lengths add to the count of
    // numbers compared.
    for (const auto* values : {&b.toward_pole, &b.along_parallel, &b.downward})
        v.insert(v.end(), values->begin(), values->end());
    return v;
}

inline bool same_bits(const model::SiteBasis& a, const model::SiteBasis& b)
{
    const std::vector<double> x = numbers_of(a);
    const std::vector<double> y = numbers_of(b);
    // Comparing the 64-bit patterns, not the values, makes -0.0 differ from 0.0 and a NaN equal to
    // a NaN of the same bits, where == would do neither.
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (std::bit_cast<std::uint64_t>(x[i]) != std::bit_cast<std::uint64_t>(y[i])) return false;
    }
    return true;
}

}  // namespace basis_bits
