// core/input.cpp: the input rules. Every platform turns its native events into these calls,
// one per event, so the Escape rule, the mouse steps and focus loss exist once.
#include "core/display.h"
#include "core/input.h"
#include "core/platform.h"

std::int32_t KeyTable[keyTableSize];
float mouseDx;
float mouseDy;
int rotateMode;
int appActive;

void KeyDown(std::uint64_t code)
{
    // Keyboards send codes below 256; anything larger came from another program and must
    // not write outside the table.
    if (code < keyTableSize)
        KeyTable[code] = 1;
    // The table's Escape entry, not this key: any key-down while Escape is held toggles too.
    if (KeyTable[escapeKey] != 0) {
        PlatformShowCursor(appActive != 0);
        appActive = appActive ? 0 : 1;
        if (appActive == 0)
            PlatformPostQuit();
        else
            PlatformCentreCursor();
    }
}

void KeyUp(std::uint64_t code)
{
    if (code < keyTableSize)
        KeyTable[code] = 0;
}

void FocusLost()
{
    appActive = 0;
    PlatformShowCursor(true);
}

void MouseMoved()
{
    if (appActive == 0)
        return;  // while waiting the cursor moves freely and the steps keep their values
    int x, y;
    PlatformReadCursor(&x, &y);
    PlatformCentreCursor();
    // Assigned, not accumulated: a newer move replaces one no frame has used yet.
    mouseDx = (static_cast<float>(x) - static_cast<float>(centreX)) * 0.01f;
    mouseDy = (static_cast<float>(centreY) - static_cast<float>(y)) * 0.01f;
}

void RightButtonDown() { rotateMode = 1; }
void RightButtonUp() { rotateMode = 0; }
void WindowDestroyed() { PlatformPostQuit(); }
