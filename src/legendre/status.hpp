// What a computation of the Legendre package reports besides its values:
// success, or the first failure it met, which ended the computation.  The
// computation itself never prints and never ends the run; the routines that
// report through the message handler (legendre.hpp, extended_range.hpp)
// turn a failure into the handler's report.
#pragma once

#include <cstdint>
#include <string_view>

namespace legendre {

enum class Status : std::uint8_t {
    ok,
    invalid_request,          // degree, orders, family or room of a request not valid
    colatitude_out_of_range,  // THETA outside (0, pi/2]
    exponent_overflow,        // an extended-range exponent outside [-KMAX, KMAX], or a value not finite
    // The extended-range set-up's improper parameters, in the order it checks them.
    improper_radix,              // IRAD not 2, 4, 8 or 16
    improper_exponent_range,     // DZERO leaves a band narrower than 4 radix places
    improper_integer_bits,       // NBITS outside 15..63
    improper_fraction_places,    // NRADPL gives a series length outside 1..120 bits
    fraction_places_above_band,  // NRADPL >= L
    band_above_exponent_range,   // 6 L > KMAX
};

inline bool failed(Status status)
{
    return status != Status::ok;
}

// The failure in a few words for a person, e.g. "colatitude outside
// (0, pi/2] radians"; "no failure" for Status::ok.
std::string_view describe(Status status);

}  // namespace legendre
