// app/app.h: the display variables and the input state shared by every platform, and the
// input rules that each platform's events are translated into, one call per event.
#pragma once
#include <cstdint>

// Set once at start-up by SetUpDisplay, never resized.
extern std::int32_t screenWidth;
extern std::int32_t screenHeight;
extern std::int32_t centreX;  // screenWidth / 2, truncated
extern std::int32_t centreY;
extern std::int32_t pixelCount;  // screenWidth * screenHeight

// Written only by the input rules (and appActive by start-up), read once per frame by the
// view controls and at the start of each pass by the main loop.
constexpr int keyTableSize = 256;
constexpr int escapeKey = 27;
extern std::int32_t KeyTable[keyTableSize];  // 1 while a key is held, by virtual-key code
extern float mouseDx;  // 0.01 per pixel right of the centre; zeroed after every frame
extern float mouseDy;  // 0.01 per pixel above the centre
extern int rotateMode;  // 1 while the right button is held
extern int appActive;  // 1 while frames are rendered

// Takes the screen size, sets the centre and pixel count and allocates both frame buffers.
// False, with nothing allocated, when a buffer cannot be had.
bool SetUpDisplay(std::int32_t width, std::int32_t height);

// The input rules. Codes are Windows virtual-key codes; a code of 256 or more never
// touches the table but still meets the Escape rule, as any other key would.
void KeyDown(std::uint64_t code);
void KeyUp(std::uint64_t code);
void FocusLost();
void MouseMoved();  // reads and re-centres the cursor through the platform
void RightButtonDown();
void RightButtonUp();
void WindowDestroyed();
