// core/threads/kernel32.cpp: PlatformCoreCount, PlatformRunParallel and PlatformRunShared on
// KERNEL32's own threads and events, since the Windows compilers' thread model has no
// std::thread. Linked into every Windows program, the headless one included; RenderFrame
// calls them.
#include <windows.h>

#include <cstdlib>

#include "core/platform.h"

namespace {

// A worker spins this long for the next call, and the caller for the last job, before they
// sleep on their event: waking a sleeping thread costs tens of microseconds, as much as a
// tenth of a frame on every core, and frames come back to back.
constexpr LONGLONG spinMicroseconds = 200;

// A call is published as one word, a generation in the upper 24 bits, whether it is shared
// and the count of jobs in the low 7, so a worker reads which call it is, how, and whether it
// takes part at once.
constexpr LONG countBits = 8;
constexpr LONG sharedCall = 1 << 7;
constexpr LONG countMask = sharedCall - 1;

// A shared call's workers join through the gate: the call's generation in the upper half, an
// open bit, the caller's sleeping bit and the count of workers inside. A worker joins only
// while the gate is open on the generation it saw, the caller shuts it once job 0 is done, and
// a worker that comes too late leaves the job, its context and everything of the call alone.
constexpr LONG64 gateOpen = LONG64{1} << 31;
constexpr LONG64 gateCallerSleeping = LONG64{1} << 30;
constexpr LONG64 insideMask = gateCallerSleeping - 1;
volatile LONG64 gate = 0;

// Worker i runs job i + 1. A worker that sees a call while spinning takes it, and one that
// went to sleep is woken by its start event. Each worker lives in a block of its own, made on
// first use and never freed, as the worker never ends.
struct Worker {
    HANDLE start;
    int index;
    LONG seen;  // the call this worker last saw
    volatile LONG sleeping;
};

Worker** workers = nullptr;
int workerCount = 0;
HANDLE finished = nullptr;
constexpr LONG callerSleeping = 1 << 16;
volatile LONG running = 0;  // jobs of this call still running, and callerSleeping
volatile LONG call = 0;
void (*currentJob)(int, void*) = nullptr;
void* currentContext = nullptr;

// Spins until done() or the spin time has passed; true when done().
template <typename Done>
bool SpinFor(Done done)
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    LONGLONG until = now.QuadPart + frequency.QuadPart * spinMicroseconds / 1000000;
    for (;;) {
        for (int i = 0; i < 64; i++) {
            if (done())
                return true;
            YieldProcessor();
        }
        QueryPerformanceCounter(&now);
        if (now.QuadPart >= until)
            return false;
    }
}

// Returns once done(), spinning first and then sleeping on event, which whoever makes done()
// true sets when it finds the sleeping flag raised. A wake can come late, from a call already
// taken while spinning, so done() is asked again after every wake.
template <typename Done>
void SpinThenSleep(volatile LONG* sleeping, HANDLE event, Done done)
{
    while (!SpinFor(done)) {
        InterlockedExchange(sleeping, 1);
        if (!done())
            WaitForSingleObject(event, INFINITE);
        InterlockedExchange(sleeping, 0);
    }
}

// True once the worker is inside the gate of the shared call of that generation.
bool JoinShared(LONG generation)
{
    for (;;) {
        LONG64 seen = InterlockedCompareExchange64(&gate, 0, 0);
        if (seen >> 32 != generation || (seen & gateOpen) == 0)
            return false;
        if (InterlockedCompareExchange64(&gate, seen + 1, seen) == seen)
            return true;
    }
}

DWORD WINAPI WorkerLoop(LPVOID parameter)
{
    Worker* worker = static_cast<Worker*>(parameter);
    for (;;) {
        SpinThenSleep(&worker->sleeping, worker->start,
                      [&] { return (call & ~countMask) != (worker->seen & ~countMask); });
        // Interlocked operations are full barriers: the job and context were written before
        // the call word, and are read after it here.
        worker->seen = InterlockedCompareExchange(&call, 0, 0);
        if (worker->index >= (worker->seen & countMask))
            continue;
        if ((worker->seen & sharedCall) != 0) {
            if (!JoinShared(static_cast<LONG>(static_cast<ULONG>(worker->seen) >> countBits)))
                continue;
            currentJob(worker->index, currentContext);
            // The last one out of a shut gate wakes the caller if it sleeps.
            if ((InterlockedExchangeAdd64(&gate, -1) & (insideMask | gateCallerSleeping)) == (gateCallerSleeping | 1))
                SetEvent(finished);
            continue;
        }
        currentJob(worker->index, currentContext);
        // The job's writes are out before the count drops. The caller's sleeping flag shares
        // the word, so the last job sees at once whether the caller waits on its event.
        if (InterlockedDecrement(&running) == callerSleeping)
            SetEvent(finished);
    }
}

bool full = false;  // a worker could not be made: no more are tried

// A worker that cannot be made (out of memory, threads or address space) leaves the ones
// made so far, and no more are tried.
void GrowWorkers(int wanted)
{
    if (finished == nullptr && !full) {
        finished = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        full = finished == nullptr;
    }
    if (wanted <= workerCount || full)
        return;
    Worker** list = static_cast<Worker**>(std::calloc(static_cast<size_t>(wanted), sizeof(Worker*)));
    if (list == nullptr) {
        full = true;
        return;
    }
    for (int i = 0; i < workerCount; i++)
        list[i] = workers[i];
    int made = workerCount;
    for (int i = workerCount; i < wanted; i++) {
        Worker* worker = static_cast<Worker*>(std::calloc(1, sizeof(Worker)));
        HANDLE start = worker == nullptr ? nullptr : CreateEventW(nullptr, FALSE, FALSE, nullptr);
        HANDLE thread = nullptr;
        if (start != nullptr) {
            worker->start = start;
            worker->index = i + 1;
            worker->seen = call;  // a new worker starts out having seen the last call
            thread = CreateThread(nullptr, 0, WorkerLoop, worker, 0, nullptr);
        }
        if (thread == nullptr) {
            if (start != nullptr)
                CloseHandle(start);
            std::free(worker);
            full = true;
            break;
        }
        CloseHandle(thread);  // the worker runs on; only its start event is kept
        list[i] = worker;
        made = i + 1;
    }
    std::free(workers);
    workers = list;
    workerCount = made;
}

}  // namespace

int PlatformCoreCount()
{
    // The processors the process may run on (start /affinity, a job object), not those the
    // machine has; the mask covers the process's own processor group.
    DWORD_PTR processMask = 0;
    DWORD_PTR systemMask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask) != 0 && processMask != 0) {
        int count = 0;
        for (; processMask != 0; processMask &= processMask - 1)
            count++;
        return count;
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors == 0 ? 1 : static_cast<int>(info.dwNumberOfProcessors);
}

namespace {

// Publishes a call of count jobs on the workers, making those still missing, and wakes the
// sleeping ones; returns how many workers take part.
int StartCall(int count, void (*job)(int, void*), void* context, bool shared)
{
    int wanted = count - 1 < countMask - 1 ? count - 1 : countMask - 1;
    GrowWorkers(wanted);
    const int onWorkers = workerCount < wanted ? workerCount : wanted;
    currentJob = job;
    currentContext = context;
    InterlockedExchange(&running, onWorkers);
    const ULONG generation = (static_cast<ULONG>(call) >> countBits) + 1;
    InterlockedExchange64(&gate, static_cast<LONG64>(generation & 0xFFFFFF) << 32 | gateOpen);
    // A worker that sees the call word sees the job, context and gate written before it.
    InterlockedExchange(&call, static_cast<LONG>(generation << countBits) | (shared ? sharedCall : 0) | (onWorkers + 1));
    for (int i = 0; i < workerCount; i++) {
        if (InterlockedExchange(&workers[i]->sleeping, 0) == 1)
            SetEvent(workers[i]->start);
    }
    return onWorkers;
}

}  // namespace

void PlatformRunParallel(int count, void (*job)(int index, void* context), void* context)
{
    if (count <= 1) {
        if (count == 1)
            job(0, context);
        return;
    }
    // Every worker sees every such call, so none is ever more than one call behind.
    const int onWorkers = StartCall(count, job, context, false);
    // The jobs of workers that could not be made run here, one after another: a job never
    // waits for another, so the results are the same.
    for (int index = 0; index < count; index++) {
        if (index == 0 || index > onWorkers)
            job(index, context);
    }
    if (onWorkers > 0 && !SpinFor([] { return running == 0; }) && InterlockedOr(&running, callerSleeping) != 0)
        WaitForSingleObject(finished, INFINITE);
}

void PlatformRunShared(int count, void (*job)(int index, void* context), void* context)
{
    if (count <= 1) {
        if (count == 1)
            job(0, context);
        return;
    }
    StartCall(count, job, context, true);
    job(0, context);
    // Shut, only those inside are waited for; the jobs of workers that could not be made, or
    // that come later, are not needed.
    if ((InterlockedAnd64(&gate, ~gateOpen) & insideMask) != 0
        && !SpinFor([] { return (InterlockedCompareExchange64(&gate, 0, 0) & insideMask) == 0; })
        && (InterlockedOr64(&gate, gateCallerSleeping) & insideMask) != 0)
        WaitForSingleObject(finished, INFINITE);
}
