// core/threads/worker_pool.cpp: PlatformRunParallel and PlatformRunShared, the worker pool's
// protocol of call generations and a gate, written once over the system's threads and events
// (pool_system.h). RenderFrame, the halos and the page's present call them.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "core/platform.h"
#include "core/threads/pool_system.h"

namespace {

// A worker spins this long for the next call, and the caller for the last job, before they
// sleep on their event: waking a sleeping thread costs tens of microseconds, as much as a
// tenth of a frame on every core, and frames come back to back.
constexpr int spinMicroseconds = 200;

// A call is published as one word: its generation above, then whether it is shared and its
// count of jobs in the low 15 bits, so a worker reads which call it is, how, and whether it
// takes part at once. job and context are written before that word and read only by the
// workers that take part, which all finish before the next call writes them.
constexpr std::uint64_t countBits = 16;
constexpr std::uint64_t sharedCall = std::uint64_t{1} << 15;
constexpr std::uint64_t countMask = sharedCall - 1;

// A shared call's workers join through the gate: the call's generation in the upper half, an
// open bit, the caller's sleeping bit and the count of workers inside. A worker joins only
// while the gate is open on the generation it saw, the caller shuts it once job 0 is done, and
// a worker that comes too late leaves the job, its context and everything of the call alone.
constexpr std::uint64_t gateOpen = std::uint64_t{1} << 31;
constexpr std::uint64_t gateCallerSleeping = std::uint64_t{1} << 30;
constexpr std::uint64_t insideMask = gateCallerSleeping - 1;

// A parallel call's count of jobs still running on workers, with the caller's sleeping bit
// in the same word, so the last job sees at once whether the caller waits on its event.
constexpr std::uint32_t callerSleeping = std::uint32_t{1} << 30;

// Worker i runs job i + 1. A worker that sees a call while spinning takes it, and one that
// went to sleep is woken by its start event. Each worker lives in a block of its own, made on
// first use and never freed, as the worker never ends.
struct Worker {
    PoolEvent* start;
    int index;
    std::uint64_t seen;  // the generation of the call this worker last saw
    std::atomic<int> sleeping{0};
};

// Every shared word is read and written sequentially consistent: a thread that raises its
// sleeping flag and then looks at the word it waits for, against one that writes that word
// and then looks at the flag, must not both miss the other.
struct WorkerPool {
    std::atomic<std::uint64_t> call{0};
    std::atomic<std::uint32_t> running{0};
    std::atomic<std::uint64_t> gate{0};
    void (*job)(int, void*) = nullptr;
    void* context = nullptr;
    Worker** workers = nullptr;
    int workerCount = 0;
    PoolEvent* finished = nullptr;  // the caller's, set by the last job it waits for
    bool full = false;  // a worker could not be made: no more are tried
};
WorkerPool pool;

// Spins until done() or the spin time has passed; true when done(). Between short runs of
// checks the thread yields, so that on a machine with more runnable threads than processors a
// spinning thread gives its processor to one with work.
template <typename Done>
bool SpinFor(Done done)
{
    const std::int64_t end = SpinEnd(spinMicroseconds);
    for (;;) {
        for (int i = 0; i < 16; i++) {
            if (done())
                return true;
            SpinPause();
        }
        if (SpinEnded(end))
            return false;
        SpinYield();
    }
}

// Returns once done(), spinning first and then sleeping on event, which whoever makes done()
// true sets when it finds the sleeping flag raised. A wake can come late, from a call already
// taken while spinning, so done() is asked again after every wake.
template <typename Done>
void SpinThenSleep(std::atomic<int>* sleeping, PoolEvent* event, Done done)
{
    while (!SpinFor(done)) {
        sleeping->store(1);
        if (!done())
            WaitPoolEvent(event);
        sleeping->store(0);
    }
}

// True once the worker is inside the gate of the shared call of that generation.
bool JoinShared(std::uint64_t generation)
{
    std::uint64_t gate = pool.gate.load();
    while (gate >> 32 == (generation & 0xFFFFFFFFu) && (gate & gateOpen) != 0) {
        if (pool.gate.compare_exchange_weak(gate, gate + 1))
            return true;
    }
    return false;
}

void WorkerLoop(void* argument)
{
    Worker* worker = static_cast<Worker*>(argument);
    for (;;) {
        std::uint64_t call = 0;
        SpinThenSleep(&worker->sleeping, worker->start,
                      [&] { return (call = pool.call.load()) >> countBits != worker->seen; });
        worker->seen = call >> countBits;
        if (worker->index >= static_cast<int>(call & countMask))
            continue;
        if ((call & sharedCall) != 0) {
            if (!JoinShared(worker->seen))
                continue;
            pool.job(worker->index, pool.context);
            // The last one out of a shut gate wakes the caller if it sleeps.
            if ((pool.gate.fetch_sub(1) & (insideMask | gateCallerSleeping)) == (gateCallerSleeping | 1))
                SetPoolEvent(pool.finished);
            continue;
        }
        pool.job(worker->index, pool.context);
        // The job's writes are out before the count drops.
        if (pool.running.fetch_sub(1) == (callerSleeping | 1))
            SetPoolEvent(pool.finished);
    }
}

// A worker that cannot be made (out of memory, threads or address space) leaves the ones
// made so far, and no more are tried. A new worker starts out having seen the last call.
void GrowWorkers(int wanted)
{
    if (pool.finished == nullptr && !pool.full) {
        pool.finished = MakePoolEvent();
        pool.full = pool.finished == nullptr;
    }
    if (wanted <= pool.workerCount || pool.full)
        return;
    Worker** list = static_cast<Worker**>(std::calloc(static_cast<std::size_t>(wanted), sizeof(Worker*)));
    if (list == nullptr) {
        pool.full = true;
        return;
    }
    for (int i = 0; i < pool.workerCount; i++)
        list[i] = pool.workers[i];
    int made = pool.workerCount;
    for (int i = pool.workerCount; i < wanted; i++) {
        Worker* worker = new (std::nothrow) Worker;
        PoolEvent* start = worker == nullptr ? nullptr : MakePoolEvent();
        if (start != nullptr) {
            worker->start = start;
            worker->index = i + 1;
            worker->seen = pool.call.load() >> countBits;
        }
        // A worker whose thread could not start keeps its event: events are never freed.
        if (start == nullptr || !StartPoolThread(WorkerLoop, worker)) {
            if (start == nullptr)
                delete worker;
            pool.full = true;
            break;
        }
        list[i] = worker;
        made = i + 1;
    }
    std::free(pool.workers);
    pool.workers = list;
    pool.workerCount = made;
}

// Publishes a call of count jobs on the workers, making those still missing, and wakes the
// sleeping ones; returns how many workers take part.
int StartCall(int count, void (*job)(int, void*), void* context, bool shared)
{
    const int wanted = count - 1 < static_cast<int>(countMask) - 1 ? count - 1 : static_cast<int>(countMask) - 1;
    GrowWorkers(wanted);
    const int onWorkers = pool.workerCount < wanted ? pool.workerCount : wanted;
    pool.job = job;
    pool.context = context;
    pool.running.store(static_cast<std::uint32_t>(onWorkers));
    const std::uint64_t generation = (pool.call.load() >> countBits) + 1;
    pool.gate.store((generation & 0xFFFFFFFFu) << 32 | gateOpen);
    // A worker that sees the call word sees the job, context and gate written before it.
    pool.call.store(generation << countBits | (shared ? sharedCall : 0) | static_cast<std::uint64_t>(onWorkers + 1));
    for (int i = 0; i < pool.workerCount; i++) {
        if (pool.workers[i]->sleeping.exchange(0) == 1)
            SetPoolEvent(pool.workers[i]->start);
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
    if (onWorkers > 0 && !SpinFor([] { return pool.running.load() == 0; }) && pool.running.fetch_or(callerSleeping) != 0)
        WaitPoolEvent(pool.finished);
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
    if ((pool.gate.fetch_and(~gateOpen) & insideMask) != 0 && !SpinFor([] { return (pool.gate.load() & insideMask) == 0; })
        && (pool.gate.fetch_or(gateCallerSleeping) & insideMask) != 0)
        WaitPoolEvent(pool.finished);
}
