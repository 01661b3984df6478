// A site's curve from per-record sums, interpolated exactly to each epoch.
#include "arven/site_curve.hpp"

#include <cmath>

#include "arven/site_curve_wide.hpp"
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
            c.cross[j][r] = a * d;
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

void site_curve(const RecordColumns& columns, const EpochPlacement& placement, const model::SiteBasis& basis,
                CurveWorkspace& work, SiteCurve& curve)
{
    // The basis turned into the local geodetic frame, and its squares carried
    // through the same rotations as the variances.
    std::array<double, model::NBASIS> gx{}, gy{}, gz{}, wx{}, wy{}, wz{};
    const double c2 = basis.cos2_alpha, s2 = basis.sin2_alpha;
    const double cd2 = basis.cd * basis.cd, sd2 = basis.sd * basis.sd;
    for (std::size_t j = 0; j < model::NBASIS; ++j) {
        double north = 0.0, east = 0.0;
        basis.captrn.CAPINV(basis.BX[j], basis.BY[j], north, east);
        basis.geocen.GEOINV(north, basis.BZ[j], gx[j], gz[j]);
        gy[j] = east;
        const double bx2 = basis.BX[j] * basis.BX[j];
        const double by2 = basis.BY[j] * basis.BY[j];
        const double bz2 = basis.BZ[j] * basis.BZ[j];
        const double horizontal = c2 * bx2 + s2 * by2;
        wx[j] = cd2 * horizontal + sd2 * bz2;
        wy[j] = s2 * bx2 + c2 * by2;
        wz[j] = sd2 * horizontal + cd2 * bz2;
    }

    // Field components and variance sums per record interval, each summed
    // over the basis terms in their order.
    const bool wide = wide::curve_loops_available();
    const BasisWeights weights{gx, gy, gz, wx, wy, wz};
    for (std::size_t r = wide ? wide::record_sums(columns, weights, work) : 0; r < PADDED_RECORDS; ++r) {
        std::array<double, 3> field{}, s0{}, s1{}, s2s{};
        for (std::size_t j = 0; j < model::NBASIS; ++j) {
            const std::array<double, 3> g{weights.gx[j], weights.gy[j], weights.gz[j]};
            const std::array<double, 3> w{weights.wx[j], weights.wy[j], weights.wz[j]};
            for (std::size_t c = 0; c < 3; ++c) {
                const double f = columns.coef[j][r] * g[c];
                const double a = columns.err2[j][r] * w[c];
                const double b = columns.cross[j][r] * w[c];
                const double d = columns.diff2[j][r] * w[c];
                field[c] = j == 0 ? f : field[c] + f;
                s0[c] = j == 0 ? a : s0[c] + a;
                s1[c] = j == 0 ? b : s1[c] + b;
                s2s[c] = j == 0 ? d : s2s[c] + d;
            }
        }
        for (std::size_t c = 0; c < 3; ++c) {
            work.field[c][r] = field[c];
            work.s0[c][r] = s0[c];
            work.s1[c][r] = s1[c];
            work.s2[c][r] = s2s[c];
        }
    }

    const std::size_t total = placement.record.size();
    for (auto* v : {&curve.dec, &curve.inc, &curve.edec, &curve.einc, &curve.north, &curve.east, &curve.down}) {
        v->resize(total);
    }
    // Four epochs at a time in one pass where the processor can; the rest
    // column by column below.  Both give the same bits.
    const std::size_t first =
        wide ? wide::epochs(placement.record.data(), placement.weight.data(), total, work, curve) : 0;
    const std::size_t n = total - first;

    // Interpolated to every epoch.
    for (auto* v : {&work.X, &work.Y, &work.Z, &work.VX, &work.VY, &work.VZ, &work.scratch}) v->resize(n);
    std::array<double*, 3> comp{work.X.data(), work.Y.data(), work.Z.data()};
    std::array<double*, 3> var{work.VX.data(), work.VY.data(), work.VZ.data()};
    const std::uint32_t* record = placement.record.data() + first;
    const double* weight = placement.weight.data() + first;
    for (std::size_t c = 0; c < 3; ++c) {
        const double* field = work.field[c].data();
        const double* s0 = work.s0[c].data();
        const double* s1 = work.s1[c].data();
        const double* s2s = work.s2[c].data();
        double* out = comp[c];
        double* vout = var[c];
        const std::size_t done = wide ? wide::interpolate(record, weight, n, field, s0, s1, s2s, out, vout) : 0;
        for (std::size_t k = done; k < n; ++k) {
            const std::uint32_t i = record[k];
            const double w = weight[k];
            out[k] = field[i] + w * (field[i + 1] - field[i]);
            vout[k] = s0[i] + w * (2.0 * s1[i] + w * s2s[i]);
        }
    }

    // Directions and their errors, as the single evaluation forms them.
    const double* X = work.X.data();
    const double* Y = work.Y.data();
    const double* Z = work.Z.data();
    const double* VX = work.VX.data();
    const double* VY = work.VY.data();
    const double* VZ = work.VZ.data();
    double* north = curve.north.data() + first;
    double* east = curve.east.data() + first;
    double* down = curve.down.data() + first;
    double* edec = curve.edec.data() + first;
    double* einc = curve.einc.data() + first;
    double* tangent = work.scratch.data();
    const std::size_t finished =
        wide ? wide::finish(n, X, Y, Z, VX, VY, VZ, north, east, down, tangent, edec, einc) : 0;
    for (std::size_t k = finished; k < n; ++k) {
        north[k] = -X[k];
        east[k] = -Y[k];
        down[k] = -Z[k];
        const double H2 = Y[k] * Y[k] + X[k] * X[k];
        const double H = std::sqrt(H2);
        tangent[k] = Z[k] / H;
        edec[k] = std::sqrt(X[k] * X[k] * VY[k] + Y[k] * Y[k] * VX[k]) / H2 * 180.0 / model::ANGLE_PI;
        const double VH = (Y[k] * Y[k] * VY[k] + X[k] * X[k] * VX[k]) / H2;
        const double F2 = Z[k] * Z[k] + H2;
        einc[k] = std::sqrt(Z[k] * Z[k] * VH + VZ[k] * H2) / F2 * 180.0 / model::ANGLE_PI;
    }
    double* dec = curve.dec.data() + first;
    double* inc = curve.inc.data() + first;
    atan2_all(east, north, dec, n);
    atan_all(tangent, inc, n);
    for (std::size_t k = wide ? wide::to_degrees(n, dec, inc) : 0; k < n; ++k) {
        const double d = dec[k] / geometry::DEGREE;
        dec[k] = d <= -180.0 ? d + 360.0 : d;
        inc[k] = -(inc[k] * 180.0 / model::ANGLE_PI);
    }
}

}  // namespace arven
