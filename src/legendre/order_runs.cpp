/*
 * Fills runs of orders for the two families. For P^(-mu), the two top orders come from XDFIXMU and
 * a recurrence runs downward to MU1. For Q, orders 0 and 1 come from XDFIXMU and raise_q_order
 * carries them upward, storing each value once the order reaches MU1. Every sum passes through add
 * and adjust, and the first failure returns Status::exponent_overflow at once.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "legendre/extended_arithmetic.hpp"
#include "legendre/fixed_order.hpp"
#include "legendre/variants.hpp"

namespace legendre {

Status XDPMURNG(double DNU1, double DNU2, std::int32_t MU1, std::int32_t MU2, double THETA, double x, double c,
                std::int32_t ID, std::span<double> RES, std::span<std::int32_t> IRES, Evaluation evaluation)
{
    // Each XDFIXMU call leaves its value in RES[0], so the first value is copied out before the
    // second call overwrites it.
    if (failed(XDFIXMU(DNU1, DNU2, MU2, THETA, ID, RES, IRES, evaluation))) return Status::exponent_overflow;
    const double top = RES[0];
    const std::int32_t itop = IRES[0];
    if (failed(XDFIXMU(DNU1, DNU2, MU2 - 1, THETA, ID, RES, IRES, evaluation))) return Status::exponent_overflow;
    const double below = RES[0];
    const std::int32_t ibelow = IRES[0];

    const std::int64_t slots = static_cast<std::int64_t>(std::min(RES.size(), IRES.size()));
    const std::int64_t N = std::min(std::int64_t{MU2} - MU1 + 1, slots);
    // The top order goes to the last entry, so entry i holds order MU1 + i. For example, MU1 = 2
    // and MU2 = 5 give N = 4, with order 5 at entry 3 and order 4 at entry 2.
    RES[N - 1] = top;
    IRES[N - 1] = itop;
    if (N == 1) return Status::ok;
    RES[N - 2] = below;
    IRES[N - 2] = ibelow;
    if (N == 2) return Status::ok;

    // Downward in the order: P^(-(mu-1)) = 2 mu x c P^(-mu)
    //                                      - (nu + mu + 1)(nu - mu) P^(-(mu+1)).
    double mu = MU2 - 1;
    for (std::int64_t j = N - 3; j >= 0; --j) {
        const auto i = static_cast<std::size_t>(j);
        const double rise = RES[i + 1] * mu * c * x * 2;
        const double fall = -((mu + DNU1 + 1) * RES[i + 2] * (DNU1 - mu));
        if (failed(add(rise, IRES[i + 1], fall, IRES[i + 2], RES[i], IRES[i]))) return Status::exponent_overflow;
        if (failed(adjust(RES[i], IRES[i]))) return Status::exponent_overflow;
        mu -= 1.0;
    }
    return Status::ok;
}

Status raise_q_order(double nu, std::int32_t mu, double x, double c, double& Q0, std::int32_t& IQ0, double& Q1,
                     std::int32_t& IQ1)
{
    const double m = mu;
    const double rise = -(c * x * m * Q1 * 2);
    const double fall = -((nu - m + 1) * (m + nu) * Q0);
    double Q2 = 0.0;
    std::int32_t IQ2 = 0;
    // add combines the two terms, each with its own exponent.
    if (failed(add(rise, IQ1, fall, IQ0, Q2, IQ2))) return Status::exponent_overflow;
    if (failed(adjust(Q2, IQ2))) return Status::exponent_overflow;
    // The pair is shifted so that the next call, at mu + 1, finds orders mu and mu + 1.
    Q0 = Q1;
    IQ0 = IQ1;
    Q1 = Q2;
    IQ1 = IQ2;
    return Status::ok;
}

Status XDQMURNG(double DNU1, double DNU2, std::int32_t MU1, std::int32_t MU2, double THETA, double x, double c,
                std::int32_t ID, std::span<double> RES, std::span<std::int32_t> IRES)
{
    // The starting orders travel in a scratch variable, never in MU1 or MU2.
    std::int32_t order = 0;
    // Orders 0 and 1 are computed whatever MU1 is, because the upward recurrence starts from them.
    if (failed(XDFIXMU(DNU1, DNU2, order, THETA, ID, RES, IRES))) return Status::exponent_overflow;
    double Q0 = RES[0];
    std::int32_t IQ0 = IRES[0];
    order = 1;
    if (failed(XDFIXMU(DNU1, DNU2, order, THETA, ID, RES, IRES))) return Status::exponent_overflow;
    double Q1 = RES[0];
    std::int32_t IQ1 = IRES[0];

    const std::size_t slots = std::min(RES.size(), IRES.size());
    std::size_t k = 0;
    auto store = [&](double v, std::int32_t iv) {
        if (k < slots) {
            RES[k] = v;
            IRES[k] = iv;
            ++k;
        }
    };
    if (MU1 <= 0) {
        store(Q0, IQ0);
        if (MU2 < 1) return Status::ok;
    }
    if (MU1 <= 1) {
        store(Q1, IQ1);
        if (MU2 <= 1) return Status::ok;
    }
    // Each pass raises the order by one and stores from MU1 to MU2. For example, MU1 = 3 and MU2 =
    // 4 skip order 2, store order 3, then store order 4 and return.
    for (std::int32_t mu = 1;;) {
        if (failed(raise_q_order(DNU1, mu, x, c, Q0, IQ0, Q1, IQ1))) return Status::exponent_overflow;
        ++mu;
        if (mu >= MU1) store(Q1, IQ1);
        if (mu >= MU2) return Status::ok;
    }
}

}  // namespace legendre
