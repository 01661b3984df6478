// Batch dating throughput: samples per second (wall clock) for a batch file
// of synthetic samples (directions taken from the model at random epochs,
// with noise), every sample at its own site or ten samples per site, over
// 0..1900 AD in one-year steps, on one thread or one per processor.  The
// figure to watch is items_per_second.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "formats/batch_table.hpp"
#include "request/epoch_range.hpp"
#include "request/measurement.hpp"
#include "cli/batch_run.hpp"
#include "batch_input.hpp"

namespace {

const arven::Model& model()
{
    static const arven::Model m = arven::Model::load(ARVEN_BUNDLED_COEF);
    return m;
}

// Arguments: samples per site, threads (0: one per processor).
void BM_BatchDating(benchmark::State& state)
{
    const int count = 10000;
    const std::string text = arven_bench::batch_text(model(), count, static_cast<int>(state.range(0)));
    const arven::Provenance provenance = arven::provenance_of(model(), "bench");
    const arven::EpochRange range{0.0, 1900.0, 1.0};
    std::istringstream in(text);
    arven::BatchReader reader(in, "bench");
    const arven::BatchInput input = arven::read_batch(reader);
    for (auto _ : state) {
        const arven::BatchOutput out = arven::run_batch(model(), range, arven::DEFAULT_LEVEL, input, provenance,
                                                        arven::BatchFormat::Csv, static_cast<unsigned>(state.range(1)));
        benchmark::DoNotOptimize(out.text.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_BatchDating)
    ->ArgsProduct({{1, 10}, {1, 0}})
    ->ArgNames({"samples_per_site", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
