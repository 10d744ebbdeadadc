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
    // Rays traced through the system per run: nine spot fields, and the six MTF samples
    // that are not spot fields (samples 1, 5 and 9 reuse fields 1, 2 and 3); each ray is
    // traced once more through the image-plane system.
    const double raysPerRun = (9.0 + 6.0) * (sys->LastLine + 1) * 961;
    state.counters["rays/s"] = benchmark::Counter(raysPerRun, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FullSpotComputation)->Unit(benchmark::kMillisecond);

}  // namespace
