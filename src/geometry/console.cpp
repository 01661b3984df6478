// The cap basis routines whose Legendre failures go to the message handler
// and whose troubles may go to the console.
#include "geometry/console.hpp"

#include <array>
#include <cmath>
#include <cstdint>

#include "geometry/constants.hpp"
#include "legendre/legendre.hpp"
#include "textio/textio.hpp"

namespace geometry {

double LEGPNM(double degree, std::int32_t m, double theta, int* troubles)
{
    std::array<double, 1> res{};
    std::array<std::int32_t, 1> ires{};
    legendre::XDLEGF(degree, 0, m, m, theta, detail::LEGENDRE_FIRST_KIND_POSITIVE_ORDER, res, ires);
    if (ires[0] != 0) {
        if (troubles != nullptr) {
            ++*troubles;
        } else {
            textio::LSTWRITE(textio::CONSOLE, {"WARNING:TROUBLES IN COMPUTATION!"});
        }
    }
    return res[0];
}

void CAPBAS(std::int32_t m, double n, double colatitude, double& p, double& dp_dtheta, double& m_p_over_sin,
            int* troubles)
{
    const double theta = std::acos(-1.0) * colatitude / 180.0;
    const double p_n = LEGPNM(n, m, theta, troubles);
    const double p_below = LEGPNM(n - 1.0, m, theta, troubles);
    cap_basis_values(m, n, theta, p_n, p_below, p, dp_dtheta, m_p_over_sin);
}

}  // namespace geometry
