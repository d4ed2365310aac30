// app/main_loop.cpp: RunLoopPass, the main loop's pass every windowed program runs.
#include "app/main_loop.h"

#include <cstdint>

#include "core/input.h"
#include "core/platform.h"
#include "render/render.h"

namespace {

// The wait after every frame, which alone paces the frames: a pass takes the frame's own time
// plus this, so fewer than 1000 / 30 frames are drawn in a second, whatever the display does.
constexpr std::uint32_t passWaitMs = 30;

}  // namespace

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
