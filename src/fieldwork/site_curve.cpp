// A site's curve from per-record sums, interpolated exactly to each epoch.
#include "fieldwork/site_curve.hpp"

#include <cmath>

#include "fieldwork/site_curve_wide.hpp"
#include "fieldwork/small_turn.hpp"
#include "fieldwork/vector_math.hpp"

namespace arven {

RecordColumns record_columns(const model::CoefficientRecords& records)
{
    RecordColumns c;
    for (std::size_t r = 0; r < PADDED_RECORDS; ++r) {
        const model::CoefficientRecord& base = records[std::min(r, std::size_t{model::NRECORDS - 1})];
        const model::CoefficientRecord& next = records[std::min(r + 1, std::size_t{model::NRECORDS - 1})];
        for (std::size_t j = 0; j < model::NBASIS; ++j) {
            const double a = base[model::NBASIS + j];
            // The difference is formed as the interpolation forms it; the
            // padding record and the last one have no next record.
            const double d = r + 1 < model::NRECORDS ? next[model::NBASIS + j] - a : 0.0;
            c.coef[j][r] = base[j];
            c.err2[j][r] = a * a;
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
    p.groups.resize(epochs.size() / 4);
    for (std::size_t g = 0; g < p.groups.size(); ++g) {
        EpochPlacement::Group& group = p.groups[g];
        group.first = p.record[4 * g];
        group.near = true;
        for (std::size_t lane = 0; lane < 4; ++lane) {
            const std::uint32_t after = p.record[4 * g + lane] - group.first;  // wraps for an earlier record
            group.near = group.near && after < 4;
            group.lanes[2 * lane] = static_cast<std::int32_t>(2 * (after % 4));
            group.lanes[2 * lane + 1] = static_cast<std::int32_t>(2 * (after % 4) + 1);
        }
        p.every_group_near = p.every_group_near && group.near;
    }
    return p;
}

namespace {

// Radians to the report's degrees (times 180 over the 15-digit pi, as the
// single evaluation turns its inclination and its errors), and its square
// for the variances.
constexpr double REPORT_DEGREES = 180.0 / model::ANGLE_PI;
constexpr double REPORT_DEGREES2 = REPORT_DEGREES * REPORT_DEGREES;
// Radians to degrees, as the single evaluation turns its declination.
constexpr double DEGREES_PER_RADIAN = 1.0 / geometry::DEGREE;
// 95 % errors to one-sigma variances: a 95 % error is 1.96 sigma.
constexpr double PER_SIGMA2 = 1.0 / (model::SIGMA_PER_95 * model::SIGMA_PER_95);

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
// variances' rotations, those scaled so that the angles' variances come out
// as 95 % errors squared (`full`) or as one-sigma variances (`dating`).
BasisWeights basis_weights(const model::SiteBasis& basis, CurveForm form)
{
    const double scale = form == CurveForm::dating ? REPORT_DEGREES2 * PER_SIGMA2 : REPORT_DEGREES2;
    BasisWeights b{};
    const double c2 = basis.cos2_alpha, s2 = basis.sin2_alpha;
    const double cd2 = basis.cd * basis.cd, sd2 = basis.sd * basis.sd;
    for (std::size_t j = 0; j < model::NBASIS; ++j) {
        double north = 0.0, east = 0.0, x = 0.0, z = 0.0;
        basis.captrn.CAPINV(basis.toward_pole[j], basis.along_parallel[j], north, east);
        basis.geocen.GEOINV(north, basis.downward[j], x, z);
        // The coefficient files describe the negated field.
        b.gn[j] = -x;
        b.ge[j] = -east;
        b.gd[j] = -z;
        const double bx2 = basis.toward_pole[j] * basis.toward_pole[j];
        const double by2 = basis.along_parallel[j] * basis.along_parallel[j];
        const double bz2 = basis.downward[j] * basis.downward[j];
        const double horizontal = c2 * bx2 + s2 * by2;
        b.wn[j] = (cd2 * horizontal + sd2 * bz2) * scale;
        b.we[j] = (s2 * bx2 + c2 * by2) * scale;
        b.wd[j] = (sd2 * horizontal + cd2 * bz2) * scale;
    }
    return b;
}

// The components and the variance sums S0 and S2 of records
// [from, PADDED_RECORDS), each summed over the basis terms in their order.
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
            double d = columns.diff2[0][r] * vc[0];
            for (std::size_t j = 1; j < model::NBASIS; ++j) {
                f = std::fma(columns.coef[j][r], gc[j], f);
                a = std::fma(columns.err2[j][r], vc[j], a);
                d = std::fma(columns.diff2[j][r], vc[j], d);
            }
            field[c][r] = f;
            work.v0[c][r] = a;
            work.v2[c][r] = d;
        }
    }
}

// The turns over record interval r (from the components at r and r + 1)
// and whether the series covers them (see small_turn.hpp): the horizontal
// turn's tangent is across / along, and a turn beyond a quarter or near the
// half turn of the declination `dec` (degrees) is not covered; the field's
// turn in space bounds the inclination's.
struct IntervalTurn {
    double along = 0.0, across = 0.0;
    bool dec_series = false, inc_series = false;
};

IntervalTurn interval_turn(double n, double e, double d, double n1, double e1, double d1, double dec)
{
    IntervalTurn t;
    t.along = n * n1 + e * e1;
    t.across = n * e1 - e * n1;
    t.dec_series =
        t.along > 0.0 && std::fabs(t.across) <= SMALL_TURN * t.along && std::fabs(dec) <= SERIES_DECLINATION_LIMIT;
    const double dot = t.along + d * d1;
    const double cx = e * d1 - d * e1, cy = d * n1 - n * d1;
    const double cross2 = cx * cx + cy * cy + t.across * t.across;
    t.inc_series = dot > 0.0 && cross2 <= SMALL_TURN * SMALL_TURN * (dot * dot);
    return t;
}

// The remaining per-record terms of records [from, NRECORDS) (`from` a
// multiple of four): the changes to the next record, the middle variance
// term, the horizontal intensity and the angles, NaN where the interval's
// turn is too large for the series.  Every fourth record takes the library's
// angles, the others the record's before plus the series over the interval
// between them where that interval is covered.
void record_angles(CurveWorkspace& work, std::size_t from)
{
    // The record before: its down component, horizontal intensity, angles
    // and turn.
    double d_before = 0.0, h_before = 0.0, dec_before = 0.0, inc_before = 0.0;
    IntervalTurn turn_before;
    if (from < model::NRECORDS) work.library_angles = false;
    for (std::size_t r = from; r < model::NRECORDS; ++r) {
        const double n = work.north[r], e = work.east[r], d = work.down[r];
        const double n1 = work.north[r + 1], e1 = work.east[r + 1], d1 = work.down[r + 1];
        work.dnorth[r] = n1 - n;
        work.deast[r] = e1 - e;
        work.ddown[r] = d1 - d;
        for (std::size_t c = 0; c < 3; ++c) {
            work.v1[c][r] = work.v0[c][r + 1] - work.v0[c][r] - work.v2[c][r];
        }
        const double h = std::sqrt(e * e + n * n);
        work.horizontal[r] = h;
        double dec = 0.0, inc = 0.0;
        if (r % 4 == 0) {
            dec = library_declination(n, e);
            inc = library_inclination(d, h);
        } else {
            dec = turn_before.dec_series ? std::fma(small_arctangent(turn_before.across / turn_before.along),
                                                    DEGREES_PER_RADIAN, dec_before)
                                         : library_declination(n, e);
            const double v = std::fma(d, h_before, -(d_before * h)) / std::fma(h, h_before, d * d_before);
            inc = turn_before.inc_series ? std::fma(small_arctangent(v), REPORT_DEGREES, inc_before)
                                         : library_inclination(d, h);
        }
        const IntervalTurn turn = interval_turn(n, e, d, n1, e1, d1, dec);
        work.dec[r] = turn.dec_series ? dec : std::nan("");
        work.inc[r] = turn.inc_series ? inc : std::nan("");
        work.library_angles = work.library_angles || !turn.dec_series || !turn.inc_series;
        d_before = d;
        h_before = h;
        dec_before = dec;
        inc_before = inc;
        turn_before = turn;
    }
}

// Epochs [from, n) of `placement` into `curve` in the form `form`, one at a
// time.
void epochs(const EpochPlacement& placement, std::size_t from, const CurveWorkspace& work, SiteCurve& curve,
            CurveForm form)
{
    const bool dating = form == CurveForm::dating;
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
        if (!dating) {
            curve.north[k] = N;
            curve.east[k] = E;
            curve.down[k] = D;
        }
        const double NN = N * N, EE = E * E, DD = D * D;
        const double H2 = EE + NN;
        const double H = std::sqrt(H2);
        // The angles' variances times H2^2 and F2^2 (degrees^2, 95 % or
        // one sigma by the form's weights).
        const double sd2 = std::fma(NN, VE, EE * VN);
        const double VH = std::fma(EE, VE, NN * VN) / H2;
        const double F2 = DD + H2;
        const double si2 = std::fma(DD, VH, VD * H2);
        if (dating) {
            curve.var_dec[k] = sd2 / (H2 * H2);
            curve.var_inc[k] = si2 / (F2 * F2);
        } else {
            curve.edec[k] = std::sqrt(sd2) / H2;
            curve.einc[k] = std::sqrt(si2) / F2;
        }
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
                CurveWorkspace& work, SiteCurve& curve, CurveForm form)
{
    const bool wide = work.wide_loops && wide::curve_loops_available();
    const BasisWeights weights = basis_weights(basis, form);
    record_sums(columns, weights, work, wide ? wide::record_sums(columns, weights, work) : 0);
    record_angles(work, wide ? wide::record_angles(work) : 0);

    const std::size_t total = placement.record.size();
    const bool dating = form == CurveForm::dating;
    for (auto* v : {&curve.dec, &curve.inc}) v->resize(total);
    for (auto* v : {&curve.var_dec, &curve.var_inc}) v->resize(dating ? total : 0);
    for (auto* v : {&curve.edec, &curve.einc, &curve.north, &curve.east, &curve.down}) v->resize(dating ? 0 : total);
    epochs(placement, wide ? wide::epochs(placement, work, curve, form) : 0, work, curve, form);
    // The library's declinations lie in (-180, 180], the series' within
    // SERIES_DECLINATION_LIMIT plus a turn of at most atan(SMALL_TURN).
    curve.dec_within_half_turn = true;
}

}  // namespace arven
