// core/threads/kernel32.cpp: the worker pool's threads, events and spin clock on KERNEL32's
// own, since the Windows compilers' thread model has no std::thread, and PlatformCoreCount.
// Linked into every Windows program, the headless one included.
#include <windows.h>

#include "core/platform.h"
#include "core/threads/pool_system.h"

// An auto-reset event is exactly the pool's event.
PoolEvent* MakePoolEvent() { return reinterpret_cast<PoolEvent*>(CreateEventW(nullptr, FALSE, FALSE, nullptr)); }
void SetPoolEvent(PoolEvent* event) { SetEvent(reinterpret_cast<HANDLE>(event)); }
void WaitPoolEvent(PoolEvent* event) { WaitForSingleObject(reinterpret_cast<HANDLE>(event), INFINITE); }

namespace {

struct ThreadStart {
    void (*run)(void*);
    void* argument;
};

DWORD WINAPI RunThread(LPVOID parameter)
{
    const ThreadStart start = *static_cast<ThreadStart*>(parameter);
    HeapFree(GetProcessHeap(), 0, parameter);
    start.run(start.argument);
    return 0;
}

}  // namespace

bool StartPoolThread(void (*run)(void* argument), void* argument)
{
    auto* start = static_cast<ThreadStart*>(HeapAlloc(GetProcessHeap(), 0, sizeof(ThreadStart)));
    if (start == nullptr)
        return false;
    *start = {run, argument};
    HANDLE thread = CreateThread(nullptr, 0, RunThread, start, 0, nullptr);
    if (thread == nullptr) {
        HeapFree(GetProcessHeap(), 0, start);
        return false;
    }
    CloseHandle(thread);  // the thread runs on; nothing waits for it
    return true;
}

std::int64_t SpinEnd(int microseconds)
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return now.QuadPart + frequency.QuadPart * microseconds / 1000000;
}

bool SpinEnded(std::int64_t end)
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart >= end;
}

void SpinPause() { YieldProcessor(); }
void SpinYield() { SwitchToThread(); }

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
