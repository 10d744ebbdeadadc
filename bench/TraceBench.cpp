// Real-ray trace throughput on a double-Gauss objective: rays per second and surface
// intersections (with refraction) per second. The general trace on one core; the spot
// grids' two paths, the prepared extended-precision trace and the double-precision batch,
// with one thread and with every core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "BenchThreads.h"
#include "analysis/ImagePlane.h"
#include "analysis/SpotDiagram.h"
#include "model/LensDataFile.h"
#include "model/MathHelpers.h"
#include "model/OptSystem.h"
#include "platform/Parallel.h"
#include "trace/BatchTrace.h"
#include "trace/PreparedTrace.h"
#include "trace/Paraxial.h"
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

// The rays of the spot workload's grids on the double-Gauss example: 31 x 31 rays at 0, 7
// and 14 degrees, four lines, through the system (aperture test on). Steps are the
// surfaces each ray meets before it passes or fails, as the general trace counts them.
struct GridRays {
    static constexpr int Side = 31, Lines = 4, Chunk = 256;
    std::unique_ptr<TOptSystem> sys = std::make_unique<TOptSystem>();
    std::vector<Vec3> starts, dirs;  // per grid ray, for each of the three fields
    std::vector<int> lines;
    double steps = 0;

    GridRays() {
        auto scratch = std::make_unique<TOptSystem>();
        LoadLensDataFile(VELM_EXAMPLES_DIR "/double-gauss.lns", *sys);
        sys->SetWavelengthCount(Lines);
        ComputeParaxial(*sys, *scratch);
        TD3Ray ray;
        for (int line = 0; line < Lines; ++line) {
            for (Real angle : {0.0L, -7.0L, -14.0L}) {
                for (int j = 1; j <= Side * Side; ++j) {
                    Vec3 start{0, 0, 0};
                    SpotGridPoint(Side, sys->BeamDiameter, j, start.y, start.z);
                    starts.push_back(start);
                    dirs.push_back(MeridionalFieldDirection(angle));
                    lines.push_back(line);
                    ray.Reset();
                    ray.PupilPos = sys->EntrancePupilPos;
                    ray.Pos = start;
                    ray.Dir = dirs.back();
                    TraceRay(*sys, ray, line);
                    steps += ray.touchedSurfaces;
                }
            }
        }
    }
    int Rays() const { return static_cast<int>(starts.size()); }
    int Chunks() const { return (Rays() + Chunk - 1) / Chunk; }
};

GridRays& Grid() {
    static GridRays g;
    return g;
}

void ReportSteps(benchmark::State& state, const GridRays& g) {
    state.counters["rays/s"] = benchmark::Counter(g.Rays(), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["steps/s"] = benchmark::Counter(g.steps, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ExtendedGridSteps(benchmark::State& state) {
    bench::ThreadScope threads(static_cast<int>(state.range(0)));
    GridRays& g = Grid();
    const TraceOptions options = SystemTraceOptions(*g.sys);
    std::vector<std::unique_ptr<TPreparedTrace>> traces;
    for (int line = 0; line < GridRays::Lines; ++line) traces.push_back(std::make_unique<TPreparedTrace>(*g.sys, line));
    for (auto _ : state) {
        ParallelFor(g.Chunks(), [&](int c) {
            TD3Ray ray;
            const int end = std::min(g.Rays(), (c + 1) * GridRays::Chunk);
            for (int i = c * GridRays::Chunk; i < end; ++i) {
                ray.PupilPos = g.sys->EntrancePupilPos;
                ray.Pos = g.starts[i];
                ray.Dir = g.dirs[i];
                traces[g.lines[i]]->Trace(*g.sys, ray, options);
                benchmark::DoNotOptimize(ray.Pos);
            }
        });
    }
    ReportSteps(state, g);
}
BENCHMARK(BM_ExtendedGridSteps)->Apply(bench::ThreadCounts)->UseRealTime();

void BM_BatchGridSteps(benchmark::State& state) {
    bench::ThreadScope threads(static_cast<int>(state.range(0)));
    GridRays& g = Grid();
    const TraceOptions options = SystemTraceOptions(*g.sys);
    std::vector<std::unique_ptr<TBatchTrace>> traces;
    for (int line = 0; line < GridRays::Lines; ++line)
        traces.push_back(std::make_unique<TBatchTrace>(*g.sys, line, options));
    // The rays of a chunk share their line: the grids are laid out line by line.
    TRayBatch start;
    start.Resize(g.Rays());
    for (int i = 0; i < g.Rays(); ++i) {
        start.px[i] = 0;
        start.py[i] = static_cast<double>(g.starts[i].y);
        start.pz[i] = static_cast<double>(g.starts[i].z);
        start.dx[i] = static_cast<double>(g.dirs[i].x);
        start.dy[i] = static_cast<double>(g.dirs[i].y);
        start.dz[i] = static_cast<double>(g.dirs[i].z);
        start.state[i] = BatchPending;
    }
    TRayBatch rays = start;
    using Column = std::vector<double> TRayBatch::*;
    const Column columns[] = {&TRayBatch::px, &TRayBatch::py, &TRayBatch::pz, &TRayBatch::dx,
                              &TRayBatch::dy, &TRayBatch::dz, &TRayBatch::state};
    for (auto _ : state) {
        ParallelFor(g.Chunks(), [&](int c) {
            const int first = c * GridRays::Chunk;
            const int end = std::min(g.Rays(), first + GridRays::Chunk);
            for (int i = first; i < end;) {
                // The rays of one line at a time, from their starts again.
                int j = i;
                while (j < end && g.lines[j] == g.lines[i]) ++j;
                for (Column column : columns)
                    std::copy((start.*column).begin() + i, (start.*column).begin() + j, (rays.*column).begin() + i);
                traces[g.lines[i]]->Trace(rays, i, j - i);
                i = j;
            }
        });
        benchmark::DoNotOptimize(rays.py.data());
    }
    ReportSteps(state, g);
    state.SetLabel(BatchInstructionSet());
}
BENCHMARK(BM_BatchGridSteps)->Apply(bench::ThreadCounts)->UseRealTime();

}  // namespace
