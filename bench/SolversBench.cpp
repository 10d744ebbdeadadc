// One least-squares solve at the largest size the spot optimisation asks for (5080
// equations, 128 variables), by normal equations and by QR.
#include <benchmark/benchmark.h>

#include <random>

#include "design/Solvers.h"

using namespace velm;

namespace {

void Fill(DMatrix& a, std::vector<double>& b, int m, int n) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(-1, 1);
    a = DMatrix(m, n);
    b.assign(m, 0);
    for (int r = 0; r < m; ++r) {
        for (int c = 0; c < n; ++c) a(r, c) = u(rng);
        b[r] = u(rng);
    }
}

void BM_SolveNormalEquations(benchmark::State& state) {
    const int m = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
    DMatrix a;
    std::vector<double> b;
    Fill(a, b, m, n);
    for (auto _ : state) benchmark::DoNotOptimize(SolveNormalEquations(a, b, 0.0, m, n));
}
BENCHMARK(BM_SolveNormalEquations)->Args({5080, 128})->Args({60, 20})->Unit(benchmark::kMillisecond);

void BM_SolveQR(benchmark::State& state) {
    const int m = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
    DMatrix a;
    std::vector<double> b;
    Fill(a, b, m, n);
    for (auto _ : state) benchmark::DoNotOptimize(SolveQR(a, b, 0.0, m, n));
}
BENCHMARK(BM_SolveQR)->Args({5080, 128})->Args({60, 20})->Unit(benchmark::kMillisecond);

}  // namespace
