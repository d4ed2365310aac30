// app/headless/platform_headless.cpp: the platform contract without a window: a virtual
// clock, a virtual cursor, a present that does nothing (the dumps read the buffer).
#include "core/display.h"
#include "app/headless/headless.h"
#include "core/platform.h"

std::uint32_t headlessTick = 1000;
std::uint32_t headlessTickStep;
int headlessCursorX;
int headlessCursorY;
int headlessCursorCount;
bool headlessQuitPosted;

std::uint32_t PlatformTickCount() { return headlessTick; }

// Opening the frame lies inside the measured interval, so the clock moves here: the frame
// start reads the old tick, the frame end the new one.
void PlatformOpenFrame() { headlessTick += headlessTickStep; }

void PlatformPresent(const std::uint32_t*, int, int) {}

void PlatformShowCursor(bool show) { headlessCursorCount += show ? 1 : -1; }

void PlatformReadCursor(int* x, int* y)
{
    *x = headlessCursorX;
    *y = headlessCursorY;
}

void PlatformCentreCursor()
{
    headlessCursorX = centreX;
    headlessCursorY = centreY;
}

void PlatformPostQuit() { headlessQuitPosted = true; }

void ResetHeadlessPlatform()
{
    headlessTick = 1000;
    headlessTickStep = 0;
    headlessCursorX = 0;
    headlessCursorY = 0;
    headlessCursorCount = 0;
    headlessQuitPosted = false;
}
