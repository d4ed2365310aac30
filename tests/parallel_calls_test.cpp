// tests/parallel_calls_test.cpp: the worker threads' two kinds of call. PlatformRunParallel
// runs every job exactly once; PlatformRunShared runs job 0 and any others whose workers come
// in time, and returns only once every job that started has returned, however the calls
// follow each other. Many calls in a row, so that workers that were late for one call meet
// the next.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/platform.h"

namespace {

constexpr int maxJobs = 12;
constexpr int items = 200;

// No more than the processors: the WebAssembly build has only that many workers made ahead.
int Jobs()
{
    int cores = PlatformCoreCount();
    return cores < 2 ? 2 : cores < maxJobs ? cores : maxJobs;
}

struct Call {
    std::atomic<int> runs[maxJobs];
    std::atomic<int> inside{0};  // jobs started and not yet returned
    std::atomic<int> next{0};  // the next item to take, for shared calls
    std::atomic<int> done[items];
    bool slowWorkers = false;
};

void RunOnce(int index, void* context)
{
    Call* call = static_cast<Call*>(context);
    call->inside.fetch_add(1);
    call->runs[index].fetch_add(1);
    call->inside.fetch_sub(1);
}

// Takes items until none is left; workers may first dawdle, so that job 0 finishes with
// others still inside.
void TakeItems(int index, void* context)
{
    Call* call = static_cast<Call*>(context);
    call->inside.fetch_add(1);
    call->runs[index].fetch_add(1);
    if (index != 0 && call->slowWorkers)
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    for (int item; (item = call->next.fetch_add(1)) < items;)
        call->done[item].fetch_add(1);
    call->inside.fetch_sub(1);
}

void Clear(Call* call)
{
    for (auto& r : call->runs)
        r = 0;
    for (auto& d : call->done)
        d = 0;
}

TEST(ParallelCalls, EveryJobOnceOrSharedWorkDoneOnceWithNothingLeftRunning)
{
    const int jobs = Jobs();
    for (int round = 0; round < 600; round++) {
        Call call;
        Clear(&call);
        call.slowWorkers = round % 5 == 1;
        const bool shared = round % 3 != 0;
        if (shared)
            PlatformRunShared(jobs, TakeItems, &call);
        else
            PlatformRunParallel(jobs, RunOnce, &call);
        ASSERT_EQ(call.inside.load(), 0) << "round " << round << ": a job still running after the call";
        for (int i = 0; i < jobs; i++) {
            const int runs = call.runs[i].load();
            if (shared)
                ASSERT_TRUE(i == 0 ? runs == 1 : runs <= 1) << "round " << round << ", job " << i << " ran " << runs;
            else
                ASSERT_EQ(runs, 1) << "round " << round << ", job " << i;
        }
        if (shared) {
            for (int item = 0; item < items; item++)
                ASSERT_EQ(call.done[item].load(), 1) << "round " << round << ", item " << item;
        }
        // Now and then the workers fall asleep between calls.
        if (round % 50 == 49)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST(ParallelCalls, OneJobRunsOnTheCaller)
{
    Call call;
    Clear(&call);
    PlatformRunShared(1, TakeItems, &call);
    EXPECT_EQ(call.runs[0].load(), 1);
    EXPECT_EQ(call.next.load(), items + 1);
}

}  // namespace
