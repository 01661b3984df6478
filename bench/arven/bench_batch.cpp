// Batch dating throughput: samples per second (wall clock) for a batch file
// of synthetic samples (directions taken from the model at random epochs,
// with noise), every sample at its own site or ten samples per site, over
// 0..1900 AD in one-year steps, on one thread or one per processor.  The
// figure to watch is items_per_second.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "fieldwork/dating.hpp"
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

// One sample's dating against a site's curve (the densities and their
// summaries, the part of a batch that every sample pays), on one thread,
// with the densities eight epochs at a time where the processor can
// (argument 1) or four (0): items_per_second is datings per second.
void BM_DateCurve(benchmark::State& state)
{
    const arven::PlacedEpochs table = arven::placed_epochs(model(), arven::epochs_of({0.0, 1900.0, 1.0}));
    const arven::DatingEpochs epochs = arven::dating_epochs(table.epochs);
    arven::CurveWorkspace curve_work;
    arven::SiteCurve curve;
    arven::curve_columns(arven::make_site(48.85, 2.35), table, curve_work, curve, arven::CurveForm::dating);
    const arven::Measurement m{curve.dec[1200] + 1.0, curve.inc[1200] - 1.0, 2.5};
    arven::DatingWorkspace work;
    work.eight_wide_loops = state.range(0) != 0;
    arven::DatingResult result;
    for (auto _ : state) {
        arven::date_curve(epochs, curve, m, arven::DEFAULT_LEVEL, work, result);
        benchmark::DoNotOptimize(result.combined.median);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DateCurve)->Arg(1)->Arg(0)->ArgName("eight_wide")->Unit(benchmark::kMicrosecond);

// One site's curve in the form for dating over the same epochs (what a
// batch pays per site), on one thread, its epochs eight at a time where the
// processor can (argument 1) or four (0): items_per_second is sites per
// second.
void BM_SiteCurve(benchmark::State& state)
{
    const arven::PlacedEpochs table = arven::placed_epochs(model(), arven::epochs_of({0.0, 1900.0, 1.0}));
    const arven::Site site = arven::make_site(48.85, 2.35);
    arven::CurveWorkspace work;
    work.eight_wide_loops = state.range(0) != 0;
    arven::SiteCurve curve;
    for (auto _ : state) {
        arven::curve_columns(site, table, work, curve, arven::CurveForm::dating);
        benchmark::DoNotOptimize(curve.dec.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SiteCurve)->Arg(1)->Arg(0)->ArgName("eight_wide")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
