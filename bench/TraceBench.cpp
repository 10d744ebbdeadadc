// Real-ray trace throughput on a double-Gauss objective: rays per second and surface
// intersections (with refraction) per second, in extended precision on one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "model/LensDataFile.h"
#include "model/MathHelpers.h"
#include "model/OptSystem.h"
#include "trace/RayTrace.h"

using namespace velm;

namespace {

// A double-Gauss objective of about 100 focal length, f/3, for when the example file is absent.
void BuildDoubleGauss(TOptSystem& sys) {
    struct Row {
        Real radius, thickness, index, diameter;
    };
    const Row rows[] = {
        {56.20L, 8.75L, 1.6074L, 52},  {152.29L, 0.50L, 1, 50},     {37.68L, 12.50L, 1.6204L, 46},
        {0, 3.80L, 1.6034L, 46},       {24.23L, 16.37L, 1, 36},     {0, 13.74L, 1, 34.6L},
        {-28.99L, 3.80L, 1.6034L, 34}, {0, 11.00L, 1.6204L, 40},    {-40.06L, 0.50L, 1, 40},
        {0, 6.98L, 1.6204L, 42},       {-79.46L, 59.0L, 1, 42},
    };
    sys.SetSurfaceCount(11);
    sys.SetWavelengthCount(1);
    for (int k = 1; k <= 11; ++k) {
        const Row& r = rows[k - 1];
        auto& s = sys.Surface(k);
        if (r.radius == 0)
            s.SetCurvatureValue(0);
        else
            s.SetRadiusValue(r.radius);
        s.Diameter = r.diameter;
        sys.Medium(k).Thickness = r.thickness;
        for (int l = 0; l < 10; ++l) sys.Medium(k).Index[l] = r.index;
    }
    sys.StopSurface = 6;
    sys.EntrancePupilPos = 42;
}

TOptSystem& DoubleGauss() {
    static std::unique_ptr<TOptSystem> sys = [] {
        auto s = std::make_unique<TOptSystem>();
        const std::string path = std::string(VELM_EXAMPLES_DIR) + "/double-gauss.lns";
        if (std::filesystem::exists(path))
            LoadLensDataFile(path, *s);
        else
            BuildDoubleGauss(*s);
        return s;
    }();
    return *sys;
}

// A square grid of parallel rays over the entrance pupil at one field angle, as the
// spot diagram sets them up: one record, reset and set up before every trace.
void BM_TraceRayDoubleGauss(benchmark::State& state) {
    TOptSystem& sys = DoubleGauss();
    const Real angle = DegToRad(static_cast<Real>(state.range(0)));
    const Real L = std::cos(angle), M = -std::sin(angle);
    const Real radius = (sys.BeamDiameter > 0 ? sys.BeamDiameter : 33.0L) / 2;
    constexpr int Grid = 21;
    TD3Ray ray;
    int64_t rays = 0, surfaces = 0, passed = 0;
    for (auto _ : state) {
        for (int i = 0; i < Grid; ++i) {
            for (int j = 0; j < Grid; ++j) {
                ray.Reset();
                ray.PupilPos = sys.EntrancePupilPos;
                ray.Pos = {0, radius * (2 * i - (Grid - 1)) / (Grid - 1), radius * (2 * j - (Grid - 1)) / (Grid - 1)};
                ray.Dir = {L, M, 0};
                if (TraceRay(sys, ray, 0)) ++passed;
                surfaces += ray.touchedSurfaces;
                ++rays;
            }
        }
        benchmark::DoNotOptimize(ray.Pos);
    }
    state.counters["rays/s"] = benchmark::Counter(static_cast<double>(rays), benchmark::Counter::kIsRate);
    state.counters["surfaces/s"] = benchmark::Counter(static_cast<double>(surfaces), benchmark::Counter::kIsRate);
    state.counters["passed"] = static_cast<double>(passed) / static_cast<double>(rays);
}
BENCHMARK(BM_TraceRayDoubleGauss)->Arg(0)->Arg(14);

// The same rays with the differential trace along each of them.
void BM_DifferentialTraceDoubleGauss(benchmark::State& state) {
    TOptSystem& sys = DoubleGauss();
    const Real angle = DegToRad(static_cast<Real>(state.range(0)));
    TD3Ray ray;
    int64_t rays = 0;
    for (auto _ : state) {
        ray.Reset();
        ray.PupilPos = sys.EntrancePupilPos;
        ray.Pos = {0, 0, 0};
        ray.Dir = {std::cos(angle), -std::sin(angle), 0};
        ray.DiffTrace = 1;
        ray.ResetDifferential();
        TraceRay(sys, ray, 0);
        benchmark::DoNotOptimize(ray.TanFocusX);
        ++rays;
    }
    state.counters["rays/s"] = benchmark::Counter(static_cast<double>(rays), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DifferentialTraceDoubleGauss)->Arg(14);

}  // namespace
