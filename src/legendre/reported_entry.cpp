// The Legendre entry that reports its failures through the message handler.
#include <cstdint>
#include <span>

#include "legendre/constants.hpp"
#include "legendre/legendre.hpp"
#include "legendre/report.hpp"
#include "textio/textio.hpp"

namespace legendre {

void XDLEGF(double DNU1, std::int32_t NUDIFF, std::int32_t MU1, std::int32_t MU2, double THETA, std::int32_t ID,
            std::span<double> RES, std::span<std::int32_t> IRES)
{
    const Status status = associated_functions(DNU1, NUDIFF, MU1, MU2, THETA, ID, RES, IRES);
    if (!failed(status)) return;
    // The colatitude's report shows the value first.
    if (status == Status::colatitude_out_of_range) textio::LSTWRITE(textio::CONSOLE, {detail::THETA_PREFIX, THETA});
    detail::report(status);
}

}  // namespace legendre
