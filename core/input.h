// core/input.h: the input state and the input rules that each platform's events are
// translated into, one call per event.
// On the ground floor, core/, which every other folder stands on.
#pragma once
#include <cstdint>

// Written only by the input rules (and appActive by start-up), read once per frame by the
// view controls and at the start of each pass by the main loop.
constexpr int keyTableSize = 256;
constexpr int escapeKey = 27;
extern std::int32_t KeyTable[keyTableSize];  // 1 while a key is held, by virtual-key code
extern float mouseDx;  // 0.01 per pixel right of the centre; zeroed after every frame
extern float mouseDy;  // 0.01 per pixel above the centre
extern int rotateMode;  // 1 while the right button is held
extern int appActive;  // 1 while frames are rendered

// Codes are Windows virtual-key codes; a code of 256 or more never touches the table but
// still meets the Escape rule, as any other key would.
void KeyDown(std::uint64_t code);
void KeyUp(std::uint64_t code);
void FocusLost();
void MouseMoved();  // reads and re-centres the cursor through the platform
void RightButtonDown();
void RightButtonUp();
void WindowDestroyed();

// The cursor of a shell that sees only relative motion and can neither read a position back
// nor warp the real pointer (SDL's relative mode, a page's pointer movements): the travel since
// it was last centred. Such a shell's PlatformReadCursor gives ReadTravelledCursor and its
// PlatformCentreCursor calls ForgetCursorTravel, so the input rules read it as any other
// cursor. Written only by the shell's motion events and the centring. Fractional, because a
// scaled page moves by parts of a screen pixel.
// Adds one motion's travel, clamped so that no run of motion can overflow a screen coordinate.
void AddCursorTravel(double dx, double dy);
// The centre plus the travel, each rounded to the nearest pixel.
void ReadTravelledCursor(int* x, int* y);
void ForgetCursorTravel();
