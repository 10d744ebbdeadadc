#pragma once
// Thread counts of the benchmarks: one thread, and every core of the machine.
#include <benchmark/benchmark.h>

#include <thread>

#include "platform/Parallel.h"

namespace velm::bench {

inline void ThreadCounts(benchmark::internal::Benchmark* b) {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    b->ArgName("threads")->Arg(1);
    if (cores > 1) b->Arg(cores);
}

// Runs the benchmark body with the thread count of its argument and restores the default.
class ThreadScope {
public:
    explicit ThreadScope(int threads) { SetWorkerThreads(threads); }
    ~ThreadScope() { SetWorkerThreads(0); }
    ThreadScope(const ThreadScope&) = delete;
    ThreadScope& operator=(const ThreadScope&) = delete;
};

}  // namespace velm::bench
