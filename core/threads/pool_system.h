// core/threads/pool_system.h: what the worker pool (worker_pool.cpp) asks of a system's
// threads, given by exactly one of kernel32.cpp (KERNEL32's threads and events, for every
// Windows program) and std_thread.cpp (the standard library's, everywhere else). The pool's
// protocol is written once over these; a new system is these six functions and
// PlatformCoreCount. Nothing outside core/threads includes this.
#pragma once
#include <cstdint>

// An event that one thread waits on and another sets, reset as the wait returns: a set with
// no waiter makes the next wait return at once, and a second set before that wait is lost.
struct PoolEvent;
// nullptr when none can be had. Never freed: the pool's workers live as long as the process.
PoolEvent* MakePoolEvent();
void SetPoolEvent(PoolEvent* event);
void WaitPoolEvent(PoolEvent* event);

// Starts run(argument) on a thread of its own that is never joined; false when no thread
// can be made (out of threads, memory or address space, or a system without threads).
bool StartPoolThread(void (*run)(void* argument), void* argument);

// A spin's end microseconds from now, on the system's steady clock, and whether it is past.
std::int64_t SpinEnd(int microseconds);
bool SpinEnded(std::int64_t end);
// The processor's hint that this thread spins, between two looks at a shared word.
void SpinPause();
// Gives the processor to another thread that can run, if there is one.
void SpinYield();
