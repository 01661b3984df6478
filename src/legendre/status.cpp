/*
 * Gives each Status a short phrase for a person. The switch names every enumerator, so the final
 * return only answers a value outside them, such as one cast from a stray integer.
 */
#include "legendre/status.hpp"

namespace legendre {

std::string_view describe(Status status)
{
    switch (status) {
        // ok has a phrase too, so a caller may describe any result without testing it first.
        case Status::ok:
            return "no failure";
        case Status::invalid_request:
            return "degree, orders or family out of range";
        case Status::colatitude_out_of_range:
            return "colatitude outside (0, pi/2] radians";
        case Status::exponent_overflow:
            return "a value beyond the extended range";
        case Status::improper_radix:
            return "extended-range radix not 2, 4, 8 or 16";
        case Status::improper_exponent_range:
            return "extended-range exponent band too narrow";
        case Status::improper_integer_bits:
            return "extended-range integer size outside 15..63 bits";
        case Status::improper_fraction_places:
            return "extended-range fraction length outside 1..120 bits";
        case Status::fraction_places_above_band:
            return "extended-range fraction longer than its band";
        case Status::band_above_exponent_range:
            return "extended-range band wider than its exponent range";
    }
    return "unknown failure";
}

}  // namespace legendre
