// render/settings.cpp: the renderer's settings, set once at start-up by the programs, and the
// thread count they resolve to. Read by the frame driver, the row bands and the halos, so none
// of those calls into another for it.
#include <chrono>

#include "core/display.h"
#include "core/platform.h"
#include "render/row_groups.h"

int renderThreadCount = 0;
bool renderPlainPath = false;
int renderVectorLanes = 0;
FrameTiming* frameTiming = nullptr;

int RenderThreadsInUse()
{
    int threads = renderThreadCount > 0 ? renderThreadCount : PlatformCoreCount();
    // Rows are handed out a group at a time: a thread beyond the groups would find none.
    const std::int64_t rowGroups = (std::int64_t{screenHeight} + rowGroupSize - 1) / rowGroupSize;
    if (threads > rowGroups)
        threads = rowGroups;
    if (threads > maxRenderThreads)
        threads = maxRenderThreads;
    return threads < 1 ? 1 : threads;
}

double TimingMicroseconds()
{
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
