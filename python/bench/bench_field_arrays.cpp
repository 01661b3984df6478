// The C++ loops the Python package wraps, timed alone: the field at 10^6
// random points of the cap at one epoch, and the curve at one site for every
// year.  bench_python.py times the same calls through the package; the ratio
// of the two is the package's overhead.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "field_arrays.hpp"

namespace {

constexpr std::size_t POINTS = 1000000;
constexpr double DEGREE = 0.017453292519943295;

// Points spread evenly over the sphere within `radius` degrees of the cap
// pole (45 N, 8 E), as latitude and longitude in degrees.
void points_in_cap(std::size_t n, double radius, std::vector<double>& lat, std::vector<double>& lon)
{
    std::mt19937_64 random(20261212);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double lat0 = 45.0 * DEGREE, lon0 = 8.0 * DEGREE;
    lat.resize(n);
    lon.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double d = std::acos(1.0 - unit(random) * (1.0 - std::cos(radius * DEGREE)));
        const double azimuth = 2.0 * M_PI * unit(random);
        const double phi = std::asin(std::sin(lat0) * std::cos(d) + std::cos(lat0) * std::sin(d) * std::cos(azimuth));
        const double lambda = lon0 + std::atan2(std::sin(azimuth) * std::sin(d) * std::cos(lat0),
                                                std::cos(d) - std::sin(lat0) * std::sin(phi));
        lat[i] = phi / DEGREE;
        lon[i] = lambda / DEGREE;
    }
}

struct Columns {
    explicit Columns(std::size_t n) : values(7, std::vector<double>(n)) {}
    arven_python::FieldColumns columns()
    {
        return {values[0].data(), values[1].data(), values[2].data(), values[3].data(),
                values[4].data(), values[5].data(), values[6].data()};
    }
    std::vector<std::vector<double>> values;
};

const arven::Model& bundled_model()
{
    static const arven::Model m = arven::Model::load(ARVEN_BUNDLED_COEF);
    return m;
}

void field_at_a_million_points(benchmark::State& state)
{
    std::vector<double> lat, lon;
    points_in_cap(POINTS, 39.0, lat, lon);
    const std::vector<double> epoch(POINTS, 1500.0);
    Columns out(POINTS);
    for (auto _ : state) {
        arven_python::field_at_points(bundled_model(), lat, lon, epoch, out.columns());
        benchmark::DoNotOptimize(out.values[0].data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * POINTS));
}
BENCHMARK(field_at_a_million_points)->Unit(benchmark::kMillisecond)->Iterations(3);

void curve_every_year(benchmark::State& state)
{
    std::vector<double> epochs;
    for (int year = 0; year <= 1900; ++year) epochs.push_back(year);
    Columns out(epochs.size());
    for (auto _ : state) {
        arven_python::curve_at_site(bundled_model(), 48.85, 2.35, epochs, out.columns());
        benchmark::DoNotOptimize(out.values[0].data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * epochs.size()));
}
BENCHMARK(curve_every_year)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
