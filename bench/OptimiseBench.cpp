// One cycle of each design optimisation on the double-Gauss example (three lines):
// the spot optimisation (re-traces the 9 x 9 spot grids of nine fields once for the
// base and once per free surface, then solves and applies) and the least-squares
// correction (a change table of 14 targets: two real-ray evaluations per surface, then
// the solve and the rewrite).
#include <benchmark/benchmark.h>

#include <memory>

#include "BenchThreads.h"
#include "analysis/SpotDiagram.h"
#include "design/LeastSquaresCorrection.h"
#include "design/SpotOptimisation.h"
#include "model/LensDataFile.h"
#include "model/OptSystem.h"
#include "platform/Messages.h"
#include "trace/Paraxial.h"

namespace {

using namespace velm;

// Plane surfaces of the double-Gauss example: two cemented interfaces and the stop.
constexpr int kPlaneSurfaces[] = {4, 6, 8};

std::unique_ptr<TOptSystem> DoubleGauss(TOptSystem& scratch) {
    auto sys = std::make_unique<TOptSystem>();
    LoadLensDataFile(VELM_EXAMPLES_DIR "/double-gauss.lns", *sys);
    ComputeParaxial(*sys, scratch);
    sys->ImageDistance = sys->BackFocus[0];
    return sys;
}

void BM_SpotOptimisationCycle(benchmark::State& state) {
    bench::ThreadScope threads(static_cast<int>(state.range(0)));
    auto scratch = std::make_unique<TOptSystem>();
    auto start = DoubleGauss(*scratch);
    auto sys = std::make_unique<TOptSystem>();
    auto spots = std::make_unique<TSpotData>();
    spots->SpotAngle = 10;
    TSpotOptimisation opt;
    opt.FieldAngle = 10;
    for (int i : kPlaneSurfaces) opt.FixedFlags[i] = true;  // a plane surface has no curvature step
    const SpotComputation compute = [&] { return ComputeSpots(*sys, *scratch, *spots); };
    SetMessageSink([](const std::string&) {});
    for (auto _ : state) {
        state.PauseTiming();
        sys->Assign(*start);
        opt.SetData(*sys);
        state.ResumeTiming();
        if (!opt.Cycle(SolveMethod::NormalEquations, *sys, *scratch, *spots, compute))
            state.SkipWithError("no step applied");
        benchmark::DoNotOptimize(sys->Surface(1).Curvature);
    }
    SetMessageSink(nullptr);
    state.counters["equations"] = opt.EquationCount;
}
BENCHMARK(BM_SpotOptimisationCycle)->Apply(bench::ThreadCounts)->Unit(benchmark::kMillisecond)->UseRealTime();

// A plane surface has a zero row in the change table, so the solve is indeterminate on
// this file as it stands; the timed cycle types a derivative into each such row, as a
// user would, so that the solve and the rewrite run as well.
void BM_CorrectionCycle(benchmark::State& state) {
    bench::ThreadScope threads(static_cast<int>(state.range(0)));
    auto scratch = std::make_unique<TOptSystem>();
    auto start = DoubleGauss(*scratch);
    auto sys = std::make_unique<TOptSystem>();
    TLeastSquaresCorrection lsm;
    SetMessageSink([](const std::string&) {});
    for (auto _ : state) {
        state.PauseTiming();
        sys->Assign(*start);
        state.ResumeTiming();
        lsm.BuildChangeTable(*sys, *scratch);
        int column = TLeastSquaresCorrection::FirstTargetColumn;
        for (int i : kPlaneSurfaces) lsm.Grid.SetCell(column++, i + 2, "1");
        if (!lsm.Solve(SolveMethod::NormalEquations, *sys, *scratch) || !lsm.Rewrite(*sys))
            state.SkipWithError("no step applied");
        benchmark::DoNotOptimize(sys->Surface(1).Curvature);
    }
    SetMessageSink(nullptr);
}
BENCHMARK(BM_CorrectionCycle)->Apply(bench::ThreadCounts)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
