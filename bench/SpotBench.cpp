// The spot diagram's full computation on the double-Gauss example (examples/double-gauss.lns:
// f = 100, f/3, stop on surface 6): four lines (d, C, F, g), nine fields up to 14 degrees,
// 31 x 31 = 961 rays per field and line, projection onto the image plane, and the MTF rays
// and sums: 15 grids x 4 lines x 961 rays = 57,660 rays per run. With one thread and with
// every core; with the batch trace (the default) and in extended precision alone.
// The denser grids (1 thread, line d only) show how the time grows with the rays.
#include <benchmark/benchmark.h>

#include <memory>

#include "BenchThreads.h"
#include "analysis/SpotDiagram.h"
#include "model/LensDataFile.h"
#include "model/OptSystem.h"
#include "trace/BatchTrace.h"
#include "trace/Paraxial.h"

namespace {

using namespace velm;

struct SpotWorkload {
    std::unique_ptr<TOptSystem> sys = std::make_unique<TOptSystem>();
    std::unique_ptr<TOptSystem> scratch = std::make_unique<TOptSystem>();
    std::unique_ptr<TSpotData> d = std::make_unique<TSpotData>();

    SpotWorkload(int lines, int gridSide) {
        LoadLensDataFile(VELM_EXAMPLES_DIR "/double-gauss.lns", *sys);
        sys->SetWavelengthCount(lines);
        ComputeParaxial(*sys, *scratch);
        sys->ImageDistance = sys->BackFocus[0];
        d->GridSide = gridSide;
        d->SpotAngle = 14;
    }

    void Run(benchmark::State& state) {
        for (auto _ : state) {
            if (!ComputeSpots(*sys, *scratch, *d)) state.SkipWithError("finite object");
            benchmark::DoNotOptimize(d->MeridionalMtf1[9]);
        }
        // Nine spot fields and the six MTF samples that are not spot fields (samples 1, 5
        // and 9 reuse fields 1, 2 and 3), every line, every ray of the grid.
        const double raysPerRun = (9.0 + 6.0) * (sys->LastLine + 1) * d->RayCount();
        state.counters["rays/s"] = benchmark::Counter(raysPerRun, benchmark::Counter::kIsIterationInvariantRate);
    }
};

void BM_SpotWorkload(benchmark::State& state) {
    bench::ThreadScope threads(static_cast<int>(state.range(0)));
    SpotWorkload(4, 31).Run(state);
}
BENCHMARK(BM_SpotWorkload)->Apply(bench::ThreadCounts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SpotWorkloadExtended(benchmark::State& state) {
    bench::ThreadScope threads(static_cast<int>(state.range(0)));
    SetExtendedPrecisionOnly(1);
    SpotWorkload(4, 31).Run(state);
    SetExtendedPrecisionOnly(-1);
}
BENCHMARK(BM_SpotWorkloadExtended)->Apply(bench::ThreadCounts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SpotGridSide(benchmark::State& state) {
    bench::ThreadScope threads(1);
    SpotWorkload(1, static_cast<int>(state.range(0))).Run(state);
}
BENCHMARK(BM_SpotGridSide)->ArgName("side")->Arg(31)->Arg(51)->Arg(71)->Arg(101)->Unit(benchmark::kMillisecond);

}  // namespace
