// app/main_loop.h: the one main loop of the programs with a window or a page, a pass at a
// time, by the rule core/platform.h states beside the entries it calls. The Win32 and SDL2
// mains loop on it; the page's callbacks run one pass each, as the browser hands them time.
// The headless program has no loop: its script draws the frames.
// Beside app/startup.h, under the programs' own folders.
#pragma once
#include <cstdint>

// The wait after every frame, which alone paces the frames: a pass takes the frame's own time
// plus this, so fewer than 1000 / 30 frames are drawn in a second, whatever the display does.
// ombrel-headless's video places each frame by it too, so a replay plays at the session's pace.
constexpr std::uint32_t passWaitMs = 30;

// One pass, active or inactive as appActive says at its start. True when it took the quit
// request: the loop ends after this pass.
bool RunLoopPass();
