// core/threads/std_thread.cpp: PlatformCoreCount and PlatformRunParallel on the standard
// library's threads, for every program built for a system other than Windows, headless
// included. RenderFrame calls them.
#include <sched.h>
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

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

using Clock = std::chrono::steady_clock;

void Relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins until done() or until has passed; true when done(). Between short runs of checks
// the thread yields, so that on a machine with more runnable threads than processors a
// spinning thread gives its processor to one with work.
template <typename Done>
bool SpinUntil(Clock::time_point until, Done done)
{
    for (;;) {
        for (int i = 0; i < 16; i++) {
            if (done())
                return true;
            Relax();
        }
        if (Clock::now() >= until)
            return false;
        std::this_thread::yield();
    }
}

template <typename Done>
bool SpinFor(Done done)
{
    return SpinUntil(Clock::now() + spinTime, done);
}

#if defined(__EMSCRIPTEN__)
// In a browser a worker woken from its sleep takes a millisecond or more to run again, and
// the workers of one wake-up start one after another: of seven at 1080p, the last began its
// job 5.8 ms after the call on average, while the frame's own work is about 4 ms. A frame comes at a steady
// pace after the program's wait, so each sleeping worker is woken by its own timer shortly
// before the next frame's first call is due, and spins from then until it comes or the
// window has passed; then it sleeps until woken. Nothing spins between the windows, and a
// paused program, which makes no calls, leaves every worker asleep.
constexpr bool wakeAhead = true;
#else
// Elsewhere a sleeping thread wakes in tens of microseconds.
constexpr bool wakeAhead = false;
#endif
// A call this long after the last one ended is the first of a new frame.
constexpr double frameGapMs = 5;
// Frames further apart than this are no pace to go by (the first after a pause).
constexpr double longestPaceMs = 200;
// The next frame is expected the median of the last three frame times after the last
// frame's start: frames shown on a display's refreshes keep a whole number of them apart,
// and one frame held up by the browser does not move the guess. The window opens this long
// before and closes this long after; at 1080p on eight threads, with the frames on a 60 Hz
// display's refreshes, 86 of 100 first calls came inside it and a worker spun 2.1 ms a frame.
constexpr double windowLeadMs = 2;
constexpr double windowSlackMs = 3;

// Milliseconds on a clock every thread reads alike. A browser's workers each count from
// their own start, so there the page's time origin is added.
#if defined(__EMSCRIPTEN__)
EM_JS(double, SharedClockMs, (), { return performance.timeOrigin + performance.now(); });
#else
double SharedClockMs() { return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count(); }
#endif

// A call is published as one word, its generation above and its count in the low 16 bits,
// so a worker reads which call it is and whether it takes part at once. job and context are
// written before that word and read only by the workers that take part, which all finish
// before the next call writes them. The mutex and the condition variables are for threads
// that stopped spinning and sleep.
struct WorkerPool {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    std::atomic<std::uint64_t> call{0};
    std::atomic<int> running{0};  // workers of this call still in their job
    // The window in which the next frame's first call is expected (SharedClockMs), written
    // by the caller at each frame's first call; empty while no pace is known.
    std::atomic<double> windowStart{0};
    std::atomic<double> windowEnd{0};
    // The caller's own record of the pace.
    double frameStart = 0;  // the first call of the last frame began
    double frameTimes[3] = {};  // between the last frames' first calls, newest first; 0 if unknown
    double lastCallEnd = 0;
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
constexpr std::uint64_t countMask = (std::uint64_t{1} << countBits) - 1;

// Never destroyed: the idle workers are still blocked when the process exits, and a
// destroyed std::thread that can still be joined would end the program.
WorkerPool* pool = new WorkerPool;

// Sleeps until the next frame's window opens, unless a call comes first, and spins through
// it; true when done().
template <typename Done>
bool WaitInWindow(Done done)
{
    // The end is written last, so the start read after it is at least as new.
    const double end = pool->windowEnd.load(std::memory_order_acquire);
    const double start = pool->windowStart.load(std::memory_order_relaxed);
    const double now = SharedClockMs();
    if (now >= end)
        return false;
    const auto nowTick = Clock::now();
    if (now < start) {
        std::unique_lock<std::mutex> lock(pool->mutex);
        const auto opens = nowTick + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double, std::milli>(start - now));
        if (pool->wake.wait_until(lock, opens, done))
            return true;
    }
    return SpinUntil(nowTick + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double, std::milli>(end - now)),
                     done);
}

// The caller's side of the pace, before a call is published.
void NoteCallStart()
{
    const double now = SharedClockMs();
    if (pool->lastCallEnd == 0 || now - pool->lastCallEnd < frameGapMs)
        return;
    double* times = pool->frameTimes;
    const bool paced = pool->frameStart != 0 && now - pool->frameStart < longestPaceMs;
    times[2] = paced ? times[1] : 0;
    times[1] = paced ? times[0] : 0;
    times[0] = paced ? now - pool->frameStart : 0;
    pool->frameStart = now;
    // The median of those known: with one, that one; with two, the earlier guess.
    double expected = times[0];
    if (times[1] != 0) {
        const double low = times[0] < times[1] ? times[0] : times[1];
        const double high = times[0] < times[1] ? times[1] : times[0];
        expected = times[2] == 0 ? low : times[2] < low ? low : times[2] > high ? high : times[2];
    }
    const double start = expected == 0 ? 0 : now + expected - windowLeadMs;
    pool->windowStart.store(start, std::memory_order_relaxed);
    pool->windowEnd.store(expected == 0 ? 0 : now + expected + windowSlackMs, std::memory_order_release);
}

void WorkerLoop(int index, std::uint64_t seen)
{
    for (;;) {
        std::uint64_t call;
        auto moved = [&] { return (call = pool->call.load(std::memory_order_acquire)) >> countBits != seen; };
        if (!SpinFor(moved) && !(wakeAhead && WaitInWindow(moved))) {
            std::unique_lock<std::mutex> lock(pool->mutex);
            pool->wake.wait(lock, moved);
        }
        seen = call >> countBits;
        if (index >= static_cast<int>(call & countMask))
            continue;
        pool->job(index, pool->context);
        if (pool->running.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard<std::mutex> lock(pool->mutex);
            pool->finished.notify_one();
        }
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
        std::uint64_t generation = pool->call.load(std::memory_order_relaxed) >> countBits;
        if (wakeAhead)
            NoteCallStart();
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
        onWorkers = static_cast<int>(pool->workers.size()) < wanted ? static_cast<int>(pool->workers.size()) : wanted;
        pool->job = job;
        pool->context = context;
        pool->running.store(onWorkers, std::memory_order_relaxed);
        pool->call.store((generation + 1) << countBits | static_cast<std::uint64_t>(onWorkers + 1),
                         std::memory_order_release);
    }
    if (onWorkers > 0)
        pool->wake.notify_all();
    // The jobs of workers that could not be made run here, one after another: a job never
    // waits for another, so the results are the same.
    for (int index = 0; index < count; index++) {
        if (index == 0 || index > onWorkers)
            job(index, context);
    }
    auto done = [] { return pool->running.load(std::memory_order_acquire) == 0; };
    if (!SpinFor(done)) {
        std::unique_lock<std::mutex> lock(pool->mutex);
        pool->finished.wait(lock, done);
    }
    if (wakeAhead)
        pool->lastCallEnd = SharedClockMs();
}
