// core/threads/std_thread.cpp: the worker pool's threads, events and spin clock on the
// standard library's, for every program built for a system other than Windows, headless
// included, and PlatformCoreCount.
#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

#include "core/platform.h"
#include "core/threads/pool_system.h"

struct PoolEvent {
    std::mutex mutex;
    std::condition_variable wake;
    bool set = false;
};

PoolEvent* MakePoolEvent() { return new (std::nothrow) PoolEvent; }

void SetPoolEvent(PoolEvent* event)
{
    std::lock_guard<std::mutex> lock(event->mutex);
    event->set = true;
    event->wake.notify_one();
}

void WaitPoolEvent(PoolEvent* event)
{
    std::unique_lock<std::mutex> lock(event->mutex);
    event->wake.wait(lock, [event] { return event->set; });
    event->set = false;
}

bool StartPoolThread(void (*run)(void* argument), void* argument)
{
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // WebAssembly without shared memory has no threads, and its std::thread would abort
    // rather than throw: every job runs on the caller.
    (void)run;
    (void)argument;
    return false;
#else
    try {
        std::thread(run, argument).detach();
        return true;
    } catch (const std::exception&) {
        return false;  // out of threads or memory
    }
#endif
}

std::int64_t SpinEnd(int microseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
    return end.time_since_epoch().count();
}

bool SpinEnded(std::int64_t end) { return std::chrono::steady_clock::now().time_since_epoch().count() >= end; }

void SpinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

void SpinYield() { std::this_thread::yield(); }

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
