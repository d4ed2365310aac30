// app/threads/kernel32.cpp: PlatformCoreCount and PlatformRunParallel on KERNEL32's own
// threads and events, since the Windows compilers' thread model has no std::thread. Linked
// into every Windows program, the headless one included; RenderFrame calls them.
#include <windows.h>

#include <cstdlib>

#include "app/platform.h"

namespace {

// Worker i waits on its own start event, runs job i + 1, and the last worker of a call to
// finish sets the caller's event. Workers are made on first use and never end.
struct Worker {
    HANDLE start;
    int index;
};

Worker* workers = nullptr;
int workerCount = 0;
HANDLE finished = nullptr;
volatile LONG running = 0;
void (*currentJob)(int, void*) = nullptr;
void* currentContext = nullptr;

DWORD WINAPI WorkerLoop(LPVOID parameter)
{
    Worker* worker = static_cast<Worker*>(parameter);
    for (;;) {
        WaitForSingleObject(worker->start, INFINITE);
        currentJob(worker->index, currentContext);
        // Interlocked operations are full barriers: the job's writes are out before the count drops.
        if (InterlockedDecrement(&running) == 0)
            SetEvent(finished);
    }
}

bool full = false;  // a worker could not be made: no more are tried

// Workers are kept in one block that only grows. A worker that cannot be made (out of
// memory, threads or address space) leaves the ones made so far, and no more are tried.
void GrowWorkers(int wanted)
{
    if (finished == nullptr && !full) {
        finished = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        full = finished == nullptr;
    }
    if (wanted <= workerCount || full)
        return;
    // Running workers hold pointers into the old block, so it is never freed or moved: a
    // new block holds the new workers only.
    Worker* block = static_cast<Worker*>(std::calloc(static_cast<size_t>(wanted), sizeof(Worker)));
    if (block == nullptr) {
        full = true;
        return;
    }
    for (int i = 0; i < workerCount; i++)
        block[i] = workers[i];
    int made = workerCount;
    for (int i = workerCount; i < wanted; i++) {
        Worker* worker = &block[i];
        worker->start = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        worker->index = i + 1;
        HANDLE thread = worker->start == nullptr ? nullptr : CreateThread(nullptr, 0, WorkerLoop, worker, 0, nullptr);
        if (thread == nullptr) {
            if (worker->start != nullptr)
                CloseHandle(worker->start);
            full = true;
            break;
        }
        CloseHandle(thread);  // the worker runs on; only its start event is kept
        made = i + 1;
    }
    workers = block;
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

void PlatformRunParallel(int count, void (*job)(int index, void* context), void* context)
{
    if (count <= 1) {
        if (count == 1)
            job(0, context);
        return;
    }
    GrowWorkers(count - 1);
    const int onWorkers = workerCount < count - 1 ? workerCount : count - 1;
    currentJob = job;
    currentContext = context;
    InterlockedExchange(&running, onWorkers);
    for (int i = 0; i < onWorkers; i++)
        SetEvent(workers[i].start);
    // The jobs of workers that could not be made run here, one after another: a job never
    // waits for another, so the results are the same.
    for (int index = 0; index < count; index++) {
        if (index == 0 || index > onWorkers)
            job(index, context);
    }
    if (onWorkers > 0)
        WaitForSingleObject(finished, INFINITE);
}
