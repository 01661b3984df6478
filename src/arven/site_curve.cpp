// A site's curve from per-record sums, interpolated exactly to each epoch.
#include "arven/site_curve.hpp"

#include <cmath>

#include "arven/site_curve_wide.hpp"
#include "arven/small_turn.hpp"
#include "arven/vector_math.hpp"

namespace arven {

RecordColumns record_columns(const model::CoefficientRecords& COEFTAB)
{
    RecordColumns c;
    for (std::size_t r = 0; r < PADDED_RECORDS; ++r) {
        const model::CoefficientRecord& base = COEFTAB[std::min(r, std::size_t{model::NRECORDS - 1})];
        const model::CoefficientRecord& next = COEFTAB[std::min(r + 1, std::size_t{model::NRECORDS - 1})];
        for (std::size_t j = 0; j < model::NBASIS; ++j) {
            const double a = base[model::NBASIS + j];
            // The difference is formed as the interpolation forms it; the
            // padding record and the last one have no next record.
            const double d = r + 1 < model::NRECORDS ? next[model::NBASIS + j] - a : 0.0;
            c.coef[j][r] = base[j];
            c.err2[j][r] = a * a;
            c.cross[j][r] = 2.0 * a * d;
            c.diff2[j][r] = d * d;
        }
    }
    return c;
}

EpochPlacement place_epochs(const std::vector<double>& epochs)
{
    EpochPlacement p;
    p.record.resize(epochs.size());
    p.weight.resize(epochs.size());
    for (std::size_t k = 0; k < epochs.size(); ++k) {
        // Fractional record number, 1.0 at 0 AD, 381.0 at 1900 AD; the record
        // at or below it, so a whole number takes its own record with weight 0.
        const double x = epochs[k] / model::RECORD_SPACING + 1.0;
        const double i = std::min(std::floor(x), static_cast<double>(model::NRECORDS));
        p.record[k] = static_cast<std::uint32_t>(i) - 1;
        p.weight[k] = x - i;
    }
    return p;
}

namespace {

// Radians to the report's degrees (times 180 over the 15-digit pi, as the
// single evaluation turns its inclination and its errors).
constexpr double REPORT_DEGREES = 180.0 / model::ANGLE_PI;
// Radians to degrees, as the single evaluation turns its declination.
constexpr double DEGREES_PER_RADIAN = 1.0 / geometry::DEGREE;

// The series' arctangent one value at a time.
double small_arctangent(double t)
{
    return arven::small_arctangent(
        t, [](double a, double b, double c) { return std::fma(a, b, c); }, [](double a, double b) { return a * b; },
        [](double x) { return x; });
}

// The library's declination (degrees, (-180, 180]) of the components north
// and east (nT), as the single evaluation forms it.
double library_declination(double north, double east)
{
    double radians = 0.0;
    atan2_all(&east, &north, &radians, 1);
    const double d = radians / geometry::DEGREE;
    return d <= -180.0 ? d + 360.0 : d;
}

// The library's inclination (degrees, positive down) of the components
// down and horizontal (nT).
double library_inclination(double down, double horizontal)
{
    const double tangent = down / horizontal;
    double radians = 0.0;
    atan_all(&tangent, &radians, 1);
    return radians * 180.0 / model::ANGLE_PI;
}

// The site's basis in the physical frame and its squares through the
// variances' rotations.
BasisWeights basis_weights(const model::SiteBasis& basis)
{
    BasisWeights b{};
    const double c2 = basis.cos2_alpha, s2 = basis.sin2_alpha;
    const double cd2 = basis.cd * basis.cd, sd2 = basis.sd * basis.sd;
    for (std::size_t j = 0; j < model::NBASIS; ++j) {
        double north = 0.0, east = 0.0, x = 0.0, z = 0.0;
        basis.captrn.CAPINV(basis.BX[j], basis.BY[j], north, east);
        basis.geocen.GEOINV(north, basis.BZ[j], x, z);
        // The coefficient files describe the negated field.
        b.gn[j] = -x;
        b.ge[j] = -east;
        b.gd[j] = -z;
        const double bx2 = basis.BX[j] * basis.BX[j];
        const double by2 = basis.BY[j] * basis.BY[j];
        const double bz2 = basis.BZ[j] * basis.BZ[j];
        const double horizontal = c2 * bx2 + s2 * by2;
        b.wn[j] = cd2 * horizontal + sd2 * bz2;
        b.we[j] = s2 * bx2 + c2 * by2;
        b.wd[j] = sd2 * horizontal + cd2 * bz2;
    }
    return b;
}

// The components and variance terms of records [from, PADDED_RECORDS), each
// summed over the basis terms in their order.
void record_sums(const RecordColumns& columns, const BasisWeights& weights, CurveWorkspace& work, std::size_t from)
{
    const std::array<const std::array<double, model::NBASIS>*, 3> g{&weights.gn, &weights.ge, &weights.gd};
    const std::array<const std::array<double, model::NBASIS>*, 3> v{&weights.wn, &weights.we, &weights.wd};
    const std::array<double*, 3> field{work.north.data(), work.east.data(), work.down.data()};
    for (std::size_t r = from; r < PADDED_RECORDS; ++r) {
        for (std::size_t c = 0; c < 3; ++c) {
            const std::array<double, model::NBASIS>& gc = *g[c];
            const std::array<double, model::NBASIS>& vc = *v[c];
            double f = columns.coef[0][r] * gc[0];
            double a = columns.err2[0][r] * vc[0];
            double b = columns.cross[0][r] * vc[0];
            double d = columns.diff2[0][r] * vc[0];
            for (std::size_t j = 1; j < model::NBASIS; ++j) {
                f = std::fma(columns.coef[j][r], gc[j], f);
                a = std::fma(columns.err2[j][r], vc[j], a);
                b = std::fma(columns.cross[j][r], vc[j], b);
                d = std::fma(columns.diff2[j][r], vc[j], d);
            }
            field[c][r] = f;
            work.v0[c][r] = a;
            work.v1[c][r] = b;
            work.v2[c][r] = d;
        }
    }
}

// The changes to the next record, the horizontal intensity and the angles
// of record intervals [from, NRECORDS), the angles NaN where the
// interval's turn is too large for the series (see small_turn.hpp).
void record_angles(CurveWorkspace& work, std::size_t from)
{
    for (std::size_t r = from; r < model::NRECORDS; ++r) {
        const double n = work.north[r], e = work.east[r], d = work.down[r];
        const double n1 = work.north[r + 1], e1 = work.east[r + 1], d1 = work.down[r + 1];
        work.dnorth[r] = n1 - n;
        work.deast[r] = e1 - e;
        work.ddown[r] = d1 - d;
        const double h = std::sqrt(e * e + n * n);
        work.horizontal[r] = h;
        const double dec = library_declination(n, e);
        const double inc = library_inclination(d, h);
        // The horizontal turn: its tangent over the interval bounds every
        // epoch's, and a turn beyond a quarter takes the library.
        const double along = n * n1 + e * e1;
        const double across = n * e1 - e * n1;
        const bool dec_series =
            along > 0.0 && std::fabs(across) <= SMALL_TURN * along && std::fabs(dec) <= SERIES_DECLINATION_LIMIT;
        // The field's turn in space bounds the inclination's.
        const double dot = along + d * d1;
        const double cx = e * d1 - d * e1, cy = d * n1 - n * d1;
        const double cross2 = cx * cx + cy * cy + across * across;
        const bool inc_series = dot > 0.0 && cross2 <= SMALL_TURN * SMALL_TURN * (dot * dot);
        work.dec[r] = dec_series ? dec : std::nan("");
        work.inc[r] = inc_series ? inc : std::nan("");
    }
}

// Epochs [from, n) of `placement` into `curve`, one at a time.
void epochs(const EpochPlacement& placement, std::size_t from, const CurveWorkspace& work, SiteCurve& curve)
{
    for (std::size_t k = from; k < placement.record.size(); ++k) {
        const std::uint32_t i = placement.record[k];
        const double w = placement.weight[k];
        const double n0 = work.north[i], e0 = work.east[i], d0 = work.down[i];
        const double N = std::fma(w, work.dnorth[i], n0);
        const double E = std::fma(w, work.deast[i], e0);
        const double D = std::fma(w, work.ddown[i], d0);
        const double VN = std::fma(w, std::fma(w, work.v2[0][i], work.v1[0][i]), work.v0[0][i]);
        const double VE = std::fma(w, std::fma(w, work.v2[1][i], work.v1[1][i]), work.v0[1][i]);
        const double VD = std::fma(w, std::fma(w, work.v2[2][i], work.v1[2][i]), work.v0[2][i]);
        curve.north[k] = N;
        curve.east[k] = E;
        curve.down[k] = D;
        const double NN = N * N, EE = E * E, DD = D * D;
        const double H2 = EE + NN;
        const double H = std::sqrt(H2);
        curve.edec[k] = std::sqrt(std::fma(NN, VE, EE * VN)) / H2 * REPORT_DEGREES;
        const double VH = std::fma(EE, VE, NN * VN) / H2;
        const double F2 = DD + H2;
        curve.einc[k] = std::sqrt(std::fma(DD, VH, VD * H2)) / F2 * REPORT_DEGREES;
        // Tangents of the turns since the record.
        const double u = std::fma(n0, E, -(e0 * N)) / std::fma(n0, N, e0 * E);
        const double h0 = work.horizontal[i];
        const double v = std::fma(D, h0, -(d0 * H)) / std::fma(H, h0, D * d0);
        const double dec = std::fma(small_arctangent(u), DEGREES_PER_RADIAN, work.dec[i]);
        const double inc = std::fma(small_arctangent(v), REPORT_DEGREES, work.inc[i]);
        curve.dec[k] = std::isnan(dec) ? library_declination(N, E) : dec;
        curve.inc[k] = std::isnan(inc) ? library_inclination(D, H) : inc;
    }
}

}  // namespace

void site_curve(const RecordColumns& columns, const EpochPlacement& placement, const model::SiteBasis& basis,
                CurveWorkspace& work, SiteCurve& curve)
{
    const bool wide = work.wide_loops && wide::curve_loops_available();
    const BasisWeights weights = basis_weights(basis);
    record_sums(columns, weights, work, wide ? wide::record_sums(columns, weights, work) : 0);
    record_angles(work, wide ? wide::record_angles(work) : 0);

    const std::size_t total = placement.record.size();
    for (auto* v : {&curve.dec, &curve.inc, &curve.edec, &curve.einc, &curve.north, &curve.east, &curve.down}) {
        v->resize(total);
    }
    epochs(placement, wide ? wide::epochs(placement.record.data(), placement.weight.data(), total, work, curve) : 0,
           work, curve);
}

}  // namespace arven
