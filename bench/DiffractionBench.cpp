// The diffraction analysis of the double-Gauss objective at the default sampling (64
// pupil samples across, FFT of 256): the wavefront (ray grid and reference sphere), the
// PSF with its Strehl ratio, and the diffraction MTF, for one field and line.
#include <benchmark/benchmark.h>

#include <memory>

#include "analysis/DiffractionMtf.h"
#include "analysis/PointSpread.h"
#include "analysis/Wavefront.h"
#include "model/LensDataFile.h"
#include "model/OptSystem.h"
#include "trace/Paraxial.h"

namespace {

using namespace velm;

TOptSystem& FocusedDoubleGauss() {
    static std::unique_ptr<TOptSystem> sys = [] {
        auto s = std::make_unique<TOptSystem>();
        auto scratch = std::make_unique<TOptSystem>();
        LoadLensDataFile(VELM_EXAMPLES_DIR "/double-gauss.lns", *s);
        ComputeParaxial(*s, *scratch);
        s->ImageDistance = s->BackFocus[0];
        return s;
    }();
    return *sys;
}

TDiffractionSettings TenDegrees() {
    TDiffractionSettings s;
    s.FieldAngle = 10;
    return s;
}

void BM_DiffractionWavefront(benchmark::State& state) {
    TOptSystem& sys = FocusedDoubleGauss();
    for (auto _ : state) {
        const TDiffractionRays rays = TraceDiffractionRays(sys, TenDegrees());
        benchmark::DoNotOptimize(WavefrontStatistics(rays.Lines[0]).Rms);
    }
}
BENCHMARK(BM_DiffractionWavefront)->Unit(benchmark::kMillisecond);

void BM_DiffractionPsf(benchmark::State& state) {
    TOptSystem& sys = FocusedDoubleGauss();
    const TDiffractionRays rays = TraceDiffractionRays(sys, TenDegrees());
    for (auto _ : state) benchmark::DoNotOptimize(ComputePsf(rays).Strehl);
}
BENCHMARK(BM_DiffractionPsf)->Unit(benchmark::kMillisecond);

void BM_DiffractionMtf(benchmark::State& state) {
    TOptSystem& sys = FocusedDoubleGauss();
    const TDiffractionRays rays = TraceDiffractionRays(sys, TenDegrees());
    for (auto _ : state) benchmark::DoNotOptimize(ComputeDiffractionMtf(rays, DefaultMtfFrequencies()).Tangential);
}
BENCHMARK(BM_DiffractionMtf)->Unit(benchmark::kMillisecond);

// Everything the window computes for one field and line: wavefront, PSF, and the MTF
// curves it draws.
void BM_DiffractionAll(benchmark::State& state) {
    TOptSystem& sys = FocusedDoubleGauss();
    for (auto _ : state) {
        const TDiffractionRays rays = TraceDiffractionRays(sys, TenDegrees());
        benchmark::DoNotOptimize(WavefrontStatistics(rays.Lines[0]).Rms);
        benchmark::DoNotOptimize(ComputePsf(rays).Strehl);
        benchmark::DoNotOptimize(DiffractionMtfCurves(rays).Tangential);
    }
}
BENCHMARK(BM_DiffractionAll)->Unit(benchmark::kMillisecond);

// The same with the sampling the analysis chooses (the window's and the command line's
// default): the grids traced at 64 samples, then again at as many as the spot needs.
void BM_DiffractionAllChosenSampling(benchmark::State& state) {
    TOptSystem& sys = FocusedDoubleGauss();
    TDiffractionSettings s = TenDegrees();
    s.PupilSamples = AutoPupilSamples;
    for (auto _ : state) {
        const TDiffractionRays rays = TraceDiffractionRays(sys, s);
        benchmark::DoNotOptimize(WavefrontStatistics(rays.Lines[0]).Rms);
        benchmark::DoNotOptimize(ComputePsf(rays).Strehl);
        benchmark::DoNotOptimize(DiffractionMtfCurves(rays).Tangential);
        state.counters["pupil"] = rays.Settings.PupilSamples;
    }
}
BENCHMARK(BM_DiffractionAllChosenSampling)->Unit(benchmark::kMillisecond);

}  // namespace
