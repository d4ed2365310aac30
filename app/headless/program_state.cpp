// app/headless/program_state.cpp: ResetProgramState, every program-wide variable of a
// headless run put back as a fresh process has it. Called by the tests, the soak and the
// fuzzers, which start the program many times in one process.
#include <algorithm>
#include <iterator>

#include "app/headless/headless.h"
#include "core/input.h"
#include "core/memory.h"
#include "render/render.h"
#include "text/text.h"
#include "view/view.h"

void ResetProgramState()
{
    // Written by the input rules and the view controls.
    std::fill(std::begin(KeyTable), std::end(KeyTable), 0);
    mouseDx = 0;
    mouseDy = 0;
    rotateMode = 0;
    appActive = 0;
    ForgetCursorTravel();
    rigVelocity = {0, 0, 0};
    screenRow = {0, 0, 0};
    screenColumn = {0, 0, 0};
    frameMeter = FrameMeter{};
    // Set once at start-up by the programs.
    renderThreadCount = 0;
    renderPlainPath = false;
    renderVectorLanes = 0;
    frameTiming = nullptr;
    outOfMemoryStatus = 1;
    unallocatableFontIsAbsent = false;
    ResetHeadlessPlatform();
}
