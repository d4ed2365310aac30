// core/input.cpp: the input rules. Every platform turns its native events into these calls,
// one per event, so the Escape rule, the mouse steps and focus loss exist once; and the
// travelled cursor of the shells that see only relative motion.
#include "core/display.h"
#include "core/input.h"
#include "core/platform.h"

std::int32_t KeyTable[keyTableSize];
float mouseDx;
float mouseDy;
int rotateMode;
int appActive;

namespace {

// The travelled cursor: screen pixels right of the centre and below it.
struct CursorTravel {
    double x;
    double y;
};
CursorTravel cursorTravel;

// Far beyond any screen, far inside int32: centreX + travel can never overflow.
constexpr double travelLimit = 1 << 24;

double ClampTravel(double travel)
{
    if (travel > travelLimit)
        return travelLimit;
    if (travel < -travelLimit)
        return -travelLimit;
    return travel;
}

int Nearest(double travel) { return static_cast<int>(travel < 0 ? travel - 0.5 : travel + 0.5); }

}  // namespace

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

void AddCursorTravel(double dx, double dy)
{
    cursorTravel.x = ClampTravel(cursorTravel.x + dx);
    cursorTravel.y = ClampTravel(cursorTravel.y + dy);
}

void ReadTravelledCursor(int* x, int* y)
{
    *x = centreX + Nearest(cursorTravel.x);
    *y = centreY + Nearest(cursorTravel.y);
}

void ForgetCursorTravel() { cursorTravel = {0, 0}; }
