// The field of a global model of degree 10 (ARCH10k.1) at many points, per
// point, against a plain reference: GeographicLib's SphericalHarmonic of the
// same coefficients with the geodetic-to-geocentric conversion, the rotation
// to north, east, down and the declination, inclination and intensity.  Every
// sweep evaluates the same POINTS random sites (a curve: POINTS epochs at one
// site; a design: POINTS sites); the sweeps are functions of
// their own so that scripts/bench-global.sh can count their instructions
// with callgrind.
#include <benchmark/benchmark.h>

#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/SphericalHarmonic.hpp>

#include <cmath>
#include <random>
#include <vector>

#include "global/epoch_field.hpp"
#include "global/field_uncertainty.hpp"
#include "global/global_model.hpp"

namespace {

constexpr std::size_t POINTS = 1024;
constexpr double EPOCH = 1000.0;  // years AD
constexpr double DEGREE = 0.017453292519943295;

struct Point {
    double latitude;   // degrees
    double longitude;  // degrees
};

const std::vector<Point>& points()
{
    static const std::vector<Point> p = [] {
        std::mt19937_64 random(20261213);
        std::uniform_real_distribution<double> lat(-90.0, 90.0), lon(-180.0, 180.0);
        std::vector<Point> v(POINTS);
        for (Point& point : v) point = {lat(random), lon(random)};
        return v;
    }();
    return p;
}

const global::GlobalModel& model()
{
    static const global::GlobalModel m = global::GlobalModel::load(GLOBAL_BENCH_MODEL);
    return m;
}

// The reference: the model's coefficients at EPOCH in GeographicLib's layout
// (cosine terms column by column from m = 0, sine terms from m = 1).
struct Reference {
    std::vector<double> cosine, sine;
    GeographicLib::SphericalHarmonic harmonic;
    explicit Reference(const std::vector<double>& gauss, int degree)
        : cosine(static_cast<std::size_t>((degree + 1) * (degree + 2) / 2), 0.0),
          sine(static_cast<std::size_t>(degree * (degree + 1) / 2), 0.0)
    {
        std::size_t at = 0;
        for (int n = 1; n <= degree; ++n) {
            for (int m = 0; m <= n; ++m) {
                const auto k = static_cast<std::size_t>(m * degree - m * (m - 1) / 2 + n);
                cosine[k] = gauss[at++];
                if (m > 0) sine[k - static_cast<std::size_t>(degree + 1)] = gauss[at++];
            }
        }
        harmonic = GeographicLib::SphericalHarmonic(cosine, sine, degree, global::REFERENCE_RADIUS,
                                                    GeographicLib::SphericalHarmonic::SCHMIDT);
    }
};

// The sum of D + I + F over the points, so that nothing is left out.
[[gnu::noinline]] double reference_sweep(const Reference& reference, std::vector<double>& rotation)
{
    const GeographicLib::Geocentric& earth = GeographicLib::Geocentric::WGS84();
    double total = 0.0;
    for (const Point& p : points()) {
        double x = 0.0, y = 0.0, z = 0.0;
        earth.Forward(p.latitude, p.longitude, 0.0, x, y, z, rotation);
        double gx = 0.0, gy = 0.0, gz = 0.0;
        reference.harmonic(x, y, z, gx, gy, gz);
        const double bx = -global::REFERENCE_RADIUS * gx, by = -global::REFERENCE_RADIUS * gy,
                     bz = -global::REFERENCE_RADIUS * gz;
        const double* m = rotation.data();
        const double east = m[0] * bx + m[3] * by + m[6] * bz;
        const double north = m[1] * bx + m[4] * by + m[7] * bz;
        const double down = -(m[2] * bx + m[5] * by + m[8] * bz);
        const double d = std::atan2(east, north) / DEGREE;
        const double i = std::atan2(down, std::hypot(north, east)) / DEGREE;
        const double f = std::hypot(north, east, down);
        total += d + i + f;
    }
    return total;
}

// The model's plain path: every point prepares its epoch again.
[[gnu::noinline]] double plain_sweep()
{
    double total = 0.0;
    for (const Point& p : points()) {
        const global::Field f = model().field(p.latitude, p.longitude, EPOCH);
        total += f.declination + f.inclination + f.intensity;
    }
    return total;
}

// The model at a prepared epoch: only what depends on the point is done per
// point.
[[gnu::noinline]] double prepared_sweep(const global::EpochField& at, global::SiteMaker& make_site)
{
    double total = 0.0;
    for (const Point& p : points()) {
        const global::Field f = at.field(make_site(p.latitude, p.longitude));
        total += f.declination + f.inclination + f.intensity;
    }
    return total;
}

// A curve: one site, the epoch moved POINTS times across the model's span.
[[gnu::noinline]] double curve_sweep(global::EpochField& at, const global::Site& site)
{
    const double first = model().first_epoch(), step = (model().last_epoch() - first) / POINTS;
    double total = 0.0;
    for (std::size_t k = 0; k < POINTS; ++k) {
        at.set_epoch(first + step * static_cast<double>(k));
        const global::Field f = at.field(site);
        total += f.declination + f.inclination + f.intensity;
    }
    return total;
}

// The design of each point's site, which the model's own errors need: the
// field of each of the 120 coefficients alone.
[[gnu::noinline]] double design_sweep(global::SiteMaker& make_site)
{
    double total = 0.0;
    for (const Point& p : points()) {
        const global::SiteDesign design = global::site_design(make_site(p.latitude, p.longitude), 10);
        total += design.north.back() + design.east.back() + design.down.back();
    }
    return total;
}

void BM_Reference(benchmark::State& state)
{
    const Reference reference(model().coefficients(EPOCH), model().max_degree());
    std::vector<double> rotation(9);
    for (auto _ : state) benchmark::DoNotOptimize(reference_sweep(reference, rotation));
    state.SetItemsProcessed(state.iterations() * static_cast<long>(POINTS));
}
BENCHMARK(BM_Reference);

void BM_PlainField(benchmark::State& state)
{
    model();
    for (auto _ : state) benchmark::DoNotOptimize(plain_sweep());
    state.SetItemsProcessed(state.iterations() * static_cast<long>(POINTS));
}
BENCHMARK(BM_PlainField);

void BM_PreparedEpoch(benchmark::State& state)
{
    const global::EpochField at(model(), EPOCH);
    global::SiteMaker make_site;
    for (auto _ : state) benchmark::DoNotOptimize(prepared_sweep(at, make_site));
    state.SetItemsProcessed(state.iterations() * static_cast<long>(POINTS));
}
BENCHMARK(BM_PreparedEpoch);

void BM_Curve(benchmark::State& state)
{
    global::EpochField at(model(), EPOCH);
    const global::Site site = global::make_site(41.9, 12.5);
    for (auto _ : state) benchmark::DoNotOptimize(curve_sweep(at, site));
    state.SetItemsProcessed(state.iterations() * static_cast<long>(POINTS));
}
BENCHMARK(BM_Curve);

void BM_SiteDesign(benchmark::State& state)
{
    global::SiteMaker make_site;
    for (auto _ : state) benchmark::DoNotOptimize(design_sweep(make_site));
    state.SetItemsProcessed(state.iterations() * static_cast<long>(POINTS));
}
BENCHMARK(BM_SiteDesign)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
