// The spot diagram's full computation: 961 rays per field and line, nine fields, every
// line of a seven-line system, projection onto the image plane, and the MTF rays and sums.
#include <benchmark/benchmark.h>

#include <memory>

#include "analysis/SpotDiagram.h"
#include "model/LensDataFile.h"
#include "model/OptSystem.h"
#include "trace/Paraxial.h"

namespace {

using namespace velm;

void BM_FullSpotComputation(benchmark::State& state) {
    auto sys = std::make_unique<TOptSystem>();
    auto scratch = std::make_unique<TOptSystem>();
    LoadLensDataFile(VELM_EXAMPLES_DIR "/double-gauss.lns", *sys);
    if (sys->WavelengthCount < 7) sys->SetWavelengthCount(7);
    if (!ComputeParaxial(*sys, *scratch)) {
        state.SkipWithError("paraxial trace failed");
        return;
    }
    sys->ImageDistance = sys->BackFocus[0];
    auto d = std::make_unique<TSpotData>();
    d->GridSide = 31;
    d->SpotAngle = 14;
    for (auto _ : state) {
        if (!ComputeSpots(*sys, *scratch, *d)) state.SkipWithError("finite object");
        benchmark::DoNotOptimize(d->MeridionalMtf1[9]);
    }
    const double raysPerRun = 2.0 * 9 * (sys->LastLine + 1) * 961;  // spot and MTF grids
    state.counters["rays"] = benchmark::Counter(raysPerRun, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FullSpotComputation)->Unit(benchmark::kMillisecond);

}  // namespace
