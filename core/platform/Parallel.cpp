#include "platform/Parallel.h"

#include <tbb/blocked_range.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <climits>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velm {

namespace {

// The faults FpGuard turns into errors; the others need not travel between threads.
constexpr int kFaults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

std::atomic<int> overrideCount{0};

int EnvironmentThreads() {
    const char* text = std::getenv("VELM_THREADS");
    if (!text || !*text) return 0;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (*end != '\0' || n < 1) return 0;
    return n > 1024 ? 1024 : static_cast<int>(n);
}

// One arena per thread count, kept between computations: the worker threads stay alive
// and a grid of a few hundred rays does not pay for starting them.
// A caller keeps its arena alive while it works in it, even if another caller asks for a
// different thread count meanwhile.
std::shared_ptr<tbb::task_arena> Arena(int threads) {
    static std::mutex mutex;
    static std::shared_ptr<tbb::task_arena> arena;
    std::lock_guard<std::mutex> lock(mutex);
    if (!arena || arena->max_concurrency() != threads) arena = std::make_shared<tbb::task_arena>(threads);
    return arena;
}

}  // namespace

int WorkerThreads() {
    // More threads than cores would only take turns on them.
    const int cores = std::max(1, tbb::info::default_concurrency());
    if (const int n = overrideCount.load(); n > 0) return std::min(n, cores);
    if (const int n = EnvironmentThreads(); n > 0) return std::min(n, cores);
    return cores;
}

void SetWorkerThreads(int count) { overrideCount.store(count > 0 ? count : 0); }

void ParallelFor(int count, const std::function<void(int)>& item) {
    if (count <= 0) return;
    const int threads = WorkerThreads();
    if (threads == 1 || count == 1) {
        for (int i = 0; i < count; ++i) item(i);
        return;
    }
    std::vector<int> raised(count, 0);
    std::vector<std::exception_ptr> errors(count);
    std::atomic<int> firstError{INT_MAX};
    // Each item starts with clear fault flags and leaves the thread's flags as it found
    // them (an item may run in the calling thread itself).
    auto run = [&](int i) {
        if (i > firstError.load(std::memory_order_relaxed)) return;  // a serial run would have stopped
        std::fexcept_t before;
        const int beforeFlags = std::fetestexcept(kFaults);
        std::fegetexceptflag(&before, kFaults);
        std::feclearexcept(kFaults);
        try {
            item(i);
        } catch (...) {
            errors[i] = std::current_exception();
            int seen = firstError.load();
            while (i < seen && !firstError.compare_exchange_weak(seen, i)) {
            }
        }
        raised[i] = std::fetestexcept(kFaults);
        std::feclearexcept(kFaults);
        if (beforeFlags != 0) std::fesetexceptflag(&before, beforeFlags);
    };
    Arena(threads)->execute([&] {
        tbb::parallel_for(tbb::blocked_range<int>(0, count, 1), [&](const tbb::blocked_range<int>& r) {
            for (int i = r.begin(); i != r.end(); ++i) run(i);
        });
    });
    const int last = firstError.load() == INT_MAX ? count - 1 : firstError.load();
    int flags = 0;
    for (int i = 0; i <= last; ++i) flags |= raised[i];
    if (flags != 0) std::feraiseexcept(flags);
    if (errors[last]) std::rethrow_exception(errors[last]);
}

void ParallelForRanges(int count, int grain, const std::function<void(int begin, int end)>& range) {
    if (count <= 0) return;
    if (grain < 1) grain = 1;
    ParallelFor((count + grain - 1) / grain, [&](int r) {
        const int begin = r * grain;
        range(begin, begin + grain < count ? begin + grain : count);
    });
}

}  // namespace velm
