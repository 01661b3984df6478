/*
 * Normalises, in place, a run of P^(-mu)_nu held as extended-range pairs. Leading entries whose
 * order exceeds the degree are first set to zero. A running factor (G, IG) for the square root of
 * the factorial ratio is then built once and changed by a single ratio per step, along the orders
 * or along the degrees. Each remaining entry is multiplied by sqrt(nu + 1/2) G, and IG is added to
 * its exponent.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "legendre/extended_arithmetic.hpp"
#include "legendre/variants.hpp"

namespace legendre {

Status XDPNORML(double DNU1, double DNU2, std::int32_t MU1, std::int32_t MU2, std::span<double> RES,
                std::span<std::int32_t> IRES)
{
    const auto slots = static_cast<std::int64_t>(std::min(RES.size(), IRES.size()));
    // Entry count is the spread in degree plus the spread in order plus one, rounded through the
    // 0.5 and capped at the room in both spans. For example, DNU1 = 2, DNU2 = 4 and MU1 = MU2 = 1
    // give trunc(2 + 1.5) = 3.
    const std::int64_t N = std::min(static_cast<std::int64_t>(std::trunc(DNU2 - DNU1 + 1.5 + (MU2 - MU1))), slots);
    const bool order_run = MU2 > MU1;
    double nu = DNU1;
    const std::int64_t mu = MU1;
    double m = MU1;
    std::int64_t J = 1;

    // Orders above the degree: the function vanishes.
    while (nu < m) {
        RES[static_cast<std::size_t>(J - 1)] = 0.0;
        IRES[static_cast<std::size_t>(J - 1)] = 0;
        ++J;
        if (J > N) return Status::ok;
        if (order_run) {
            m += 1.0;
        } else if (DNU2 - DNU1 > 0.5) {
            nu += 1.0;
        }
    }

    // G * 2^IG = sqrt((nu + mu)! / (nu - mu)!).
    double G = 1.0;
    std::int32_t IG = 0;
    for (std::int64_t i = 1; i <= 2 * mu; ++i) {
        G = std::sqrt(nu + m + 1 - static_cast<double>(i)) * G;
        // Adjusting after each factor keeps G in range while the product grows with the order.
        if (failed(adjust(G, IG))) return Status::exponent_overflow;
    }

    for (std::int64_t I = J; I <= N; ++I) {
        const auto k = static_cast<std::size_t>(I - 1);
        RES[k] = (std::sqrt(nu + 0.5) * G) * RES[k];
        IRES[k] = IRES[k] + IG;
        if (failed(adjust(RES[k], IRES[k]))) return Status::exponent_overflow;
        if (order_run) {
            if (nu > m) {
                // The ratio from order m to m + 1 is sqrt((nu + m + 1)(nu - m)).
                G = std::sqrt(nu - m) * (std::sqrt(nu + m + 1) * G);
                if (failed(adjust(G, IG))) return Status::exponent_overflow;
            } else {
                // Every higher order exceeds the degree.
                G = 0.0;
                IG = 0;
            }
            m += 1.0;
        } else {
            // The ratio from degree nu to nu + 1 is sqrt((nu + m + 1) / (nu - m + 1)).
            G = (std::sqrt(nu + m + 1) * G) / std::sqrt(nu - m + 1);
            if (failed(adjust(G, IG))) return Status::exponent_overflow;
            nu += 1.0;
        }
    }
    return Status::ok;
}

}  // namespace legendre
