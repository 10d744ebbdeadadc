// ComputeParaxial on the double-Gauss example: powers, reduced thicknesses, forward
// and reverse traces, the real-ray beam-diameter search and both pupils.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "model/LensDataFile.h"
#include "model/OptSystem.h"
#include "platform/FpGuard.h"
#include "platform/Messages.h"
#include "trace/Paraxial.h"

using namespace velm;

namespace {

// The example file when it is there; otherwise a double-Gauss lens of the same kind
// (f 100, f/3, stop in the middle).
std::unique_ptr<TOptSystem> DoubleGauss() {
    auto sys = std::make_unique<TOptSystem>();
    const std::string path = std::string(VELM_EXAMPLES_DIR) + "/double-gauss.lns";
    if (std::filesystem::exists(path)) {
        LoadLensDataFile(path, *sys);
        return sys;
    }
    struct Row {
        Real radius, thickness, index, diameter;
    };
    const Row rows[] = {{56.2L, 8.75L, 1.6700L, 52}, {152.9L, 0.5L, 1, 50},   {37.7L, 12.5L, 1.6700L, 46},
                        {1e11L, 3.8L, 1.6034L, 42},  {24.2L, 16.4L, 1, 34},    {1e11L, 13.7L, 1, 33},
                        {-28.9L, 3.8L, 1.6034L, 33}, {1e11L, 11.0L, 1.6700L, 40}, {-37.1L, 0.5L, 1, 42},
                        {177.4L, 7.0L, 1.6700L, 46}, {-79.6L, 57.5L, 1, 46}};
    sys->SetSurfaceCount(11);
    sys->SetWavelengthCount(3);
    for (int k = 1; k <= 11; ++k) {
        const Row& r = rows[k - 1];
        sys->Surface(k).SetRadiusValue(r.radius);
        sys->Surface(k).Diameter = r.diameter;
        sys->Medium(k).Thickness = r.thickness;
        for (int line = 0; line < 10; ++line) sys->Medium(k).Index[line] = r.index;
    }
    sys->StopSurface = 6;
    return sys;
}

void BM_ComputeParaxialDoubleGauss(benchmark::State& state) {
    SetMessageSink([](const std::string&) {});
    auto sys = DoubleGauss();
    auto scratch = std::make_unique<TOptSystem>();
    for (auto _ : state) {
        FpGuard guard;
        benchmark::DoNotOptimize(ComputeParaxial(*sys, *scratch));
        guard.Check();
    }
    state.counters["BeamDiameter"] = static_cast<double>(sys->BeamDiameter);
}
BENCHMARK(BM_ComputeParaxialDoubleGauss)->Unit(benchmark::kMicrosecond);

}  // namespace
