// app/main_loop.cpp: RunLoopPass, the main loop's pass every windowed program runs.
#include "app/main_loop.h"

#include "core/input.h"
#include "core/platform.h"
#include "render/render.h"

bool RunLoopPass()
{
    // Read once: a message taken below may change it, and the pass stays what it began as.
    if (appActive == 0)
        return PlatformAwaitMessage();
    const bool quitTaken = PlatformTakeMessage();
    // Whether or not a message was taken, the quit request included.
    RenderFrame();
    PlatformWaitAfterFrame(passWaitMs);
    return quitTaken;
}
