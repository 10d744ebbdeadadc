// The spot diagram's full computation on the double-Gauss example (examples/double-gauss.lns,
// f = 100, f/3, stop on surface 6): four lines (d, C, F, g), nine fields up to 14 degrees,
// 31 x 31 = 961 rays per field and line, projection onto the image plane, and the MTF rays
// and sums: 15 grids x 4 lines x 961 rays = 57,660 rays per run.
#include <benchmark/benchmark.h>

#include <memory>

#include "analysis/SpotDiagram.h"
#include "model/LensDataFile.h"
#include "model/OptSystem.h"
#include "trace/Paraxial.h"

namespace {

using namespace velm;

void BM_SpotWorkload(benchmark::State& state) {
    auto sys = std::make_unique<TOptSystem>();
    auto scratch = std::make_unique<TOptSystem>();
    LoadLensDataFile(VELM_EXAMPLES_DIR "/double-gauss.lns", *sys);
    sys->SetWavelengthCount(4);
    if (!ComputeParaxial(*sys, *scratch)) {
        state.SkipWithError("paraxial trace failed");
        return;
    }
    sys->ImageDistance = sys->BackFocus[0];
    auto d = std::make_unique<TSpotData>();
    d->GridSide = static_cast<int>(state.range(0));
    d->SpotAngle = 14;
    for (auto _ : state) {
        if (!ComputeSpots(*sys, *scratch, *d)) state.SkipWithError("finite object");
        benchmark::DoNotOptimize(d->MeridionalMtf1[9]);
    }
    // Nine spot fields and the six MTF samples that are not spot fields (samples 1, 5 and 9
    // reuse fields 1, 2 and 3), every line, every ray of the grid.
    const double raysPerRun = (9.0 + 6.0) * (sys->LastLine + 1) * d->RayCount();
    state.counters["rays/s"] = benchmark::Counter(raysPerRun, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SpotWorkload)->Arg(31)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
