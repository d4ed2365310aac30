// core/threads/std_thread.cpp: PlatformCoreCount, PlatformRunParallel and PlatformRunShared on
// the standard library's threads, for every program built for a system other than Windows,
// headless included. RenderFrame calls them.
#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "core/platform.h"

namespace {

// A worker, and the caller, spin this long for the next call or the last job before they
// sleep: waking a sleeping thread costs tens of microseconds, as much as a tenth of a frame
// on every core, and frames come back to back.
constexpr auto spinTime = std::chrono::microseconds(200);

void Relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins until done() or spinTime has passed; true when done(). Between short runs of checks
// the thread yields, so that on a machine with more runnable threads than processors a
// spinning thread gives its processor to one with work.
template <typename Done>
bool SpinFor(Done done)
{
    auto until = std::chrono::steady_clock::now() + spinTime;
    for (;;) {
        for (int i = 0; i < 16; i++) {
            if (done())
                return true;
            Relax();
        }
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::yield();
    }
}

// A call is published as one word, its generation above, then whether it is shared and its
// count in the low 15 bits, so a worker reads which call it is, how, and whether it takes part
// at once. job and context are written before that word and read only by the workers that take part, which
// all finish before the next call writes them. The mutex and the condition variables are for
// threads that stopped spinning and sleep.
//
// A shared call's workers join through the gate: the call's generation in the upper half, an
// open bit, and the count of workers inside. A worker joins only while the gate is open on
// the generation it saw, the caller shuts it once job 0 is done, and a worker that comes too
// late leaves job, context and everything of the call alone.
struct WorkerPool {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    std::atomic<std::uint64_t> call{0};
    std::atomic<int> running{0};  // workers of this call still in their job
    std::atomic<std::uint64_t> gate{0};
    void (*job)(int, void*) = nullptr;
    void* context = nullptr;
    std::vector<std::thread> workers;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // WebAssembly without shared memory has no threads, and its std::thread would abort
    // rather than throw: every job runs on the caller.
    bool full = true;
#else
    bool full = false;  // a worker could not be made: no more are tried
#endif
};

constexpr std::uint64_t countBits = 16;
constexpr std::uint64_t sharedCall = std::uint64_t{1} << 15;
constexpr std::uint64_t countMask = sharedCall - 1;
constexpr std::uint64_t gateOpen = std::uint64_t{1} << 31;
constexpr std::uint64_t insideMask = gateOpen - 1;

// Never destroyed: the idle workers are still blocked when the process exits, and a
// destroyed std::thread that can still be joined would end the program.
WorkerPool* pool = new WorkerPool;

// True once the worker is inside the gate of the shared call of that generation.
bool JoinShared(std::uint64_t generation)
{
    std::uint64_t gate = pool->gate.load(std::memory_order_acquire);
    while (gate >> 32 == (generation & 0xFFFFFFFFu) && (gate & gateOpen) != 0) {
        if (pool->gate.compare_exchange_weak(gate, gate + 1, std::memory_order_acquire))
            return true;
    }
    return false;
}

void Notify()
{
    std::lock_guard<std::mutex> lock(pool->mutex);
    pool->finished.notify_one();
}

void WorkerLoop(int index, std::uint64_t seen)
{
    for (;;) {
        std::uint64_t call;
        auto moved = [&] { return (call = pool->call.load(std::memory_order_acquire)) >> countBits != seen; };
        if (!SpinFor(moved)) {
            std::unique_lock<std::mutex> lock(pool->mutex);
            pool->wake.wait(lock, moved);
        }
        seen = call >> countBits;
        if (index >= static_cast<int>(call & countMask))
            continue;
        if ((call & sharedCall) != 0) {
            if (!JoinShared(seen))
                continue;
            pool->job(index, pool->context);
            // The last one out of a shut gate tells the caller, who may be asleep.
            std::uint64_t gate = pool->gate.fetch_sub(1, std::memory_order_acq_rel);
            if ((gate & insideMask) == 1 && (gate & gateOpen) == 0)
                Notify();
            continue;
        }
        pool->job(index, pool->context);
        if (pool->running.fetch_sub(1, std::memory_order_acq_rel) == 1)
            Notify();
    }
}

// Publishes a call of count jobs on the workers, making those still missing; returns how
// many workers take part.
int StartCall(int count, void (*job)(int, void*), void* context, bool shared)
{
    std::lock_guard<std::mutex> lock(pool->mutex);
    std::uint64_t generation = pool->call.load(std::memory_order_relaxed) >> countBits;
    // Worker i runs job i + 1; a new worker starts out having seen this generation.
    int wanted = count - 1 < static_cast<int>(countMask) - 1 ? count - 1 : static_cast<int>(countMask) - 1;
    while (!pool->full && static_cast<int>(pool->workers.size()) < wanted) {
        int index = static_cast<int>(pool->workers.size()) + 1;
        try {
            pool->workers.reserve(pool->workers.size() + 1);
            pool->workers.emplace_back(WorkerLoop, index, generation);
        } catch (const std::exception&) {
            pool->full = true;  // out of threads or memory
        }
    }
    int onWorkers = static_cast<int>(pool->workers.size()) < wanted ? static_cast<int>(pool->workers.size()) : wanted;
    pool->job = job;
    pool->context = context;
    pool->running.store(onWorkers, std::memory_order_relaxed);
    pool->gate.store(((generation + 1) & 0xFFFFFFFFu) << 32 | gateOpen, std::memory_order_relaxed);
    pool->call.store((generation + 1) << countBits | (shared ? sharedCall : 0) | static_cast<std::uint64_t>(onWorkers + 1),
                     std::memory_order_release);
    return onWorkers;
}

// Returns once done(), spinning first and then sleeping until a worker's Notify.
template <typename Done>
void AwaitWorkers(Done done)
{
    if (!SpinFor(done)) {
        std::unique_lock<std::mutex> lock(pool->mutex);
        pool->finished.wait(lock, done);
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
    int onWorkers = StartCall(count, job, context, false);
    if (onWorkers > 0)
        pool->wake.notify_all();
    // The jobs of workers that could not be made run here, one after another: a job never
    // waits for another, so the results are the same.
    for (int index = 0; index < count; index++) {
        if (index == 0 || index > onWorkers)
            job(index, context);
    }
    AwaitWorkers([] { return pool->running.load(std::memory_order_acquire) == 0; });
}

void PlatformRunShared(int count, void (*job)(int index, void* context), void* context)
{
    if (count <= 1) {
        if (count == 1)
            job(0, context);
        return;
    }
    if (StartCall(count, job, context, true) > 0)
        pool->wake.notify_all();
    job(0, context);
    // Shut, only those inside are waited for; the jobs of workers that could not be made, or
    // that come later, are not needed.
    std::uint64_t gate = pool->gate.fetch_and(~gateOpen, std::memory_order_acq_rel);
    if ((gate & insideMask) != 0)
        AwaitWorkers([] { return (pool->gate.load(std::memory_order_acquire) & insideMask) == 0; });
}
