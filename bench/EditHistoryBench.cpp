// What the undo history adds to every command: the snapshot taken before and
// after it, for the double-Gauss example and for the largest system (64
// surfaces with 32 aspheric and 32 arbitrary-order terms each).
#include <benchmark/benchmark.h>

#include <memory>

#include "model/EditHistory.h"
#include "model/LensDataFile.h"
#include "model/OptSystem.h"

namespace {

using namespace velm;

std::unique_ptr<TOptSystem> System(bool largest) {
    auto sys = std::make_unique<TOptSystem>();
    if (!largest) {
        LoadLensDataFile(VELM_EXAMPLES_DIR "/double-gauss.lns", *sys);
        return sys;
    }
    sys->SetSurfaceCount(MaxSurfaces);
    for (int i = 1; i <= MaxSurfaces; ++i) sys->Surface(i).AsphericTermCount = sys->Surface(i).FreeformTermCount = MaxTerms;
    return sys;
}

// A command that changed nothing: the check before it and the record after it.
void BM_UnchangedCommand(benchmark::State& state) {
    auto sys = System(state.range(0) != 0);
    TEditHistory history(*sys);
    for (auto _ : state) {
        history.Adopt(*sys);
        benchmark::DoNotOptimize(history.Record(*sys));
    }
}
BENCHMARK(BM_UnchangedCommand)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A command that changed one thickness: a new step.
void BM_EditCommand(benchmark::State& state) {
    auto sys = System(state.range(0) != 0);
    TEditHistory history(*sys);
    Real t = 0;
    for (auto _ : state) {
        history.Adopt(*sys);
        sys->Medium(1).Thickness = ++t;
        benchmark::DoNotOptimize(history.Record(*sys));
    }
}
BENCHMARK(BM_EditCommand)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Undo and redo of one step (without the windows' refresh).
void BM_UndoRedo(benchmark::State& state) {
    auto sys = System(state.range(0) != 0);
    TEditHistory history(*sys);
    sys->Medium(1).Thickness = 2;
    history.Record(*sys);
    for (auto _ : state) {
        history.Undo(*sys);
        history.Redo(*sys);
    }
}
BENCHMARK(BM_UndoRedo)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
