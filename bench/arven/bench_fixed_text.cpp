// The tables' numbers as text: the exact fixed-point writer beside printf's
// "%.*f" on the same values, the map's two decimals and the curves' three,
// and the density columns' "%.6e" beside printf's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "decimal/fixed_text.hpp"

namespace {

// Values as the tables hold them: angles and errors up to a few hundred
// degrees, either sign.
const std::vector<double>& values()
{
    static const std::vector<double> v = [] {
        std::mt19937_64 random(1500);
        std::uniform_real_distribution<double> angle(-180.0, 180.0);
        std::vector<double> out(4096);
        for (double& x : out) x = angle(random);
        return out;
    }();
    return v;
}

// Argument: decimals.
void BM_WriteFixed(benchmark::State& state)
{
    const int decimals = static_cast<int>(state.range(0));
    char text[arven::FIXED_ROOM];
    for (auto _ : state) {
        for (const double x : values()) benchmark::DoNotOptimize(arven::write_fixed(text, x, decimals));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(values().size()));
}
BENCHMARK(BM_WriteFixed)->Arg(2)->Arg(3);

void BM_PrintfFixed(benchmark::State& state)
{
    const int decimals = static_cast<int>(state.range(0));
    char text[arven::FIXED_ROOM];
    for (auto _ : state) {
        for (const double x : values()) benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.*f", decimals, x));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(values().size()));
}
BENCHMARK(BM_PrintfFixed)->Arg(2)->Arg(3);

void BM_WriteScientific(benchmark::State& state)
{
    char text[arven::SCIENTIFIC_ROOM];
    for (auto _ : state) {
        for (const double x : values()) benchmark::DoNotOptimize(arven::write_scientific(text, x * 1e-5, 6));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(values().size()));
}
BENCHMARK(BM_WriteScientific);

void BM_PrintfScientific(benchmark::State& state)
{
    char text[arven::SCIENTIFIC_ROOM];
    for (auto _ : state) {
        for (const double x : values()) benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.6e", x * 1e-5));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(values().size()));
}
BENCHMARK(BM_PrintfScientific);

}  // namespace

BENCHMARK_MAIN();
