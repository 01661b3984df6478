// The extended-range routines that report their failures through the
// message handler.
#include <cstdint>

#include "legendre/extended_range.hpp"
#include "legendre/report.hpp"

namespace legendre {

// Validates and installs the extended-range parameters. An improper one goes to the handler as
// error 1 to 6.
void XDSET(std::int32_t IRAD, std::int32_t NRADPL, double DZERO, std::int32_t NBITS)
{
    const Status status = set_up_extended_range(IRAD, NRADPL, DZERO, NBITS);
    if (failed(status)) detail::report(status);
}

// Each wrapper in this file runs the status-returning routine and reports only a failure. On
// success it prints nothing.
void XDADJ(double& X, std::int32_t& IX)
{
    const Status status = adjust(X, IX);
    if (failed(status)) detail::report(status);
}

void XDSUM(double X, std::int32_t IX, double Y, std::int32_t IY, double& Z, std::int32_t& IZ)
{
    const Status status = add(X, IX, Y, IY, Z, IZ);
    if (failed(status)) detail::report(status);
}

void XDFOLD(double& X, std::int32_t& IX)
{
    const Status status = fold(X, IX);
    if (failed(status)) detail::report(status);
}

}  // namespace legendre
