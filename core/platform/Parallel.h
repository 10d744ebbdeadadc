#pragma once
#include <functional>

namespace velm {

// Threads the ray grids run on: the override when one is set, else VELM_THREADS when it
// holds a whole number of at least 1 (1 runs everything in the calling thread), else
// every core the process may use; never more than those cores.
int WorkerThreads();
// Sets the thread count for the computations that follow (tests, benchmarks); 0 goes
// back to VELM_THREADS or every core.
void SetWorkerThreads(int count);

// Runs item(i) for every i in [0, count) on the worker threads and returns when all are
// done. Every item must write only its own results, so the outcome does not depend on
// the number of threads. The calling thread sees what a serial run in item order would
// have left: the floating-point fault flags that the items up to the first one that threw
// (or all of them) raised are raised in the caller, and the exception of the first item
// that threw is thrown again here; items after it may be skipped.
void ParallelFor(int count, const std::function<void(int)>& item);

// The same over the ranges [begin, end) of `grain` items each (the last may be shorter):
// for work that sets up something per group (a ray record) once. The ranges depend on
// count and grain alone, never on the number of threads.
void ParallelForRanges(int count, int grain, const std::function<void(int begin, int end)>& range);

}  // namespace velm
