/*
 * Maps each failing Status to the message text and error number the handler expects, and passes
 * them to XERROR at the recoverable level.
 */
#include "legendre/report.hpp"

#include <string_view>

#include "errors/errors.hpp"
#include "legendre/constants.hpp"

namespace legendre::detail {

namespace {

struct Report {
    std::string_view message;
    int number;
};

Report report_of(Status status)
{
    switch (status) {
        case Status::invalid_request:
            return {MSG_XDLEGF_INVALID, 1};
        case Status::colatitude_out_of_range:
            return {MSG_XDLEGF_THETA, 2};
        case Status::improper_radix:
            return {MSG_XDSET_IRAD, 1};
        case Status::improper_exponent_range:
            return {MSG_XDSET_DZERO, 2};
        case Status::improper_integer_bits:
            return {MSG_XDSET_NBITS, 3};
        case Status::improper_fraction_places:
            return {MSG_XDSET_NRADPL, 4};
        case Status::fraction_places_above_band:
            return {MSG_XDSET_NRADPL_L, 5};
        case Status::band_above_exponent_range:
            return {MSG_XDSET_KMAX, 6};
        // ok is not meant to be reported. It falls through with the exponent overflow to the
        // overflow message as error 1.
        case Status::ok:
        case Status::exponent_overflow:
            break;
    }
    return {MSG_XDADJ_OVERFLOW, 1};
}

}  // namespace

void report(Status status)
{
    const Report r = report_of(status);
    // The message length is passed beside the text.
    errors::XERROR(r.message, static_cast<int>(r.message.size()), r.number, LEVEL_RECOVERABLE);
}

}  // namespace legendre::detail
