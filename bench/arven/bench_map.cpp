// The regional map at its finest spacing, 0.1 degrees (113,201 nodes): the
// field over the grid, and its CSV text, on one thread or one per processor
// (wall clock).  scripts/bench-map.sh times the whole command.
#include <benchmark/benchmark.h>

#include <string>

#include "fieldwork/field_map.hpp"
#include "formats/map_csv.hpp"

namespace {

constexpr double EPOCH = 1500.0;
constexpr double SPACING = 0.1;

const arven::Model& model()
{
    static const arven::Model m = arven::Model::load(ARVEN_BUNDLED_COEF);
    return m;
}

// Argument: threads (0: one per processor).
void BM_FieldMap(benchmark::State& state)
{
    const auto threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        const arven::FieldMap map = arven::field_map(model(), EPOCH, SPACING, threads);
        benchmark::DoNotOptimize(map.nodes.data());
    }
    state.SetItemsProcessed(state.iterations() * 251 * 451);
}
BENCHMARK(BM_FieldMap)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: threads (0: one per processor).
void BM_MapCsv(benchmark::State& state)
{
    const auto threads = static_cast<unsigned>(state.range(0));
    const arven::FieldMap map = arven::field_map(model(), EPOCH, SPACING);
    const arven::Provenance provenance = arven::provenance_of(model(), "bench");
    for (auto _ : state) {
        const std::string text = arven::map_csv(provenance, map, threads);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(map.nodes.size()));
}
BENCHMARK(BM_MapCsv)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
