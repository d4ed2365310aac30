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

// Workers are kept in one block that only grows; a failed allocation or thread ends the
// program, as every other failed allocation does.
void GrowWorkers(int wanted)
{
    if (finished == nullptr)
        finished = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (wanted <= workerCount)
        return;
    // Running workers hold pointers into the old block, so it is never freed or moved: a
    // new block holds the new workers only.
    Worker* block = static_cast<Worker*>(std::calloc(static_cast<size_t>(wanted), sizeof(Worker)));
    if (block == nullptr || finished == nullptr)
        std::abort();
    for (int i = 0; i < workerCount; i++)
        block[i] = workers[i];
    for (int i = workerCount; i < wanted; i++) {
        Worker* worker = &block[i];
        worker->start = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        worker->index = i + 1;
        if (worker->start == nullptr || CreateThread(nullptr, 0, WorkerLoop, worker, 0, nullptr) == nullptr)
            std::abort();
    }
    workers = block;
    workerCount = wanted;
}

}  // namespace

int PlatformCoreCount()
{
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
    currentJob = job;
    currentContext = context;
    InterlockedExchange(&running, count - 1);
    for (int i = 0; i < count - 1; i++)
        SetEvent(workers[i].start);
    job(0, context);
    WaitForSingleObject(finished, INFINITE);
}
