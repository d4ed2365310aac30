// app/threads/std_thread.cpp: PlatformCoreCount and PlatformRunParallel on the standard
// library's threads, for every program built for a system other than Windows, headless
// included. RenderFrame calls them.
#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "app/platform.h"

namespace {

// Workers wait for the generation to change, run their job if their index is below the
// call's count, and the last one to finish wakes the caller.
struct WorkerPool {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    std::uint64_t generation = 0;
    int count = 0;
    int running = 0;  // workers of this call still in their job
    void (*job)(int, void*) = nullptr;
    void* context = nullptr;
    std::vector<std::thread> workers;
    bool full = false;  // a worker could not be made: no more are tried
};

// Never destroyed: the idle workers are still blocked when the process exits, and a
// destroyed std::thread that can still be joined would end the program.
WorkerPool* pool = new WorkerPool;

void WorkerLoop(int index, std::uint64_t seen)
{
    for (;;) {
        void (*job)(int, void*);
        void* context;
        {
            std::unique_lock<std::mutex> lock(pool->mutex);
            pool->wake.wait(lock, [&] { return pool->generation != seen; });
            seen = pool->generation;
            if (index >= pool->count)
                continue;
            job = pool->job;
            context = pool->context;
        }
        job(index, context);
        std::lock_guard<std::mutex> lock(pool->mutex);
        if (--pool->running == 0)
            pool->finished.notify_one();
    }
}

}  // namespace

int PlatformCoreCount()
{
    // The processors the process may run on, not those the machine has: under taskset or a
    // container's CPU set, threads beyond the mask only queue behind each other. The mask is
    // Linux's; elsewhere (a browser's WebAssembly) the count is all there is.
#if defined(__linux__)
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0 && CPU_COUNT(&mask) > 0)
        return CPU_COUNT(&mask);
#endif
    // A machine with more processors than the mask has bits refuses it; count them all.
    unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
}

void PlatformRunParallel(int count, void (*job)(int index, void* context), void* context)
{
    if (count <= 1) {
        if (count == 1)
            job(0, context);
        return;
    }
    int onWorkers;
    {
        std::lock_guard<std::mutex> lock(pool->mutex);
        // Worker i runs job i + 1; a new worker starts out having seen this generation.
        while (!pool->full && static_cast<int>(pool->workers.size()) < count - 1) {
            int index = static_cast<int>(pool->workers.size()) + 1;
            try {
                pool->workers.reserve(pool->workers.size() + 1);
                pool->workers.emplace_back(WorkerLoop, index, pool->generation);
            } catch (const std::exception&) {
                pool->full = true;  // out of threads or memory
            }
        }
        onWorkers = static_cast<int>(pool->workers.size()) < count - 1 ? static_cast<int>(pool->workers.size())
                                                                        : count - 1;
        pool->count = onWorkers + 1;
        pool->running = onWorkers;
        pool->job = job;
        pool->context = context;
        pool->generation++;
    }
    if (onWorkers > 0)
        pool->wake.notify_all();
    // The jobs of workers that could not be made run here, one after another: a job never
    // waits for another, so the results are the same.
    for (int index = 0; index < count; index++) {
        if (index == 0 || index > onWorkers)
            job(index, context);
    }
    std::unique_lock<std::mutex> lock(pool->mutex);
    pool->finished.wait(lock, [] { return pool->running == 0; });
}
