// core/display.h: the screen's size and the frame buffers sized to it. Set once at start-up
// by SetUpDisplay, never resized; written by each frame's drawing steps, read by the
// present and the dumps.
// On the ground floor, core/, which every other folder stands on.
#pragma once
#include <cstdint>

extern std::int32_t screenWidth;
extern std::int32_t screenHeight;
extern std::int32_t centreX;  // screenWidth / 2, truncated
extern std::int32_t centreY;
extern std::int32_t pixelCount;  // screenWidth * screenHeight

// The depth every pixel starts a frame at, the far limit: strict tests never draw there.
constexpr float clearDepth = 0.001f;

struct FrameBuffers {
    std::uint32_t* colourBuffer;  // 0x00RRGGBB, row-major, row 0 at the top
    float* depthBuffer;  // reciprocal ray parameter, larger is nearer, cleared to clearDepth
};
extern FrameBuffers frameBuffers;

// A frame's buffers and their size as the code below the frame's steps takes them: the row
// bands, the dumps and the PNG writer read the program-wide ones once, at the top of their
// path (ScreenFrame), and hand this down.
struct Frame {
    std::uint32_t* colour;  // width * height words, row r from r * width
    float* depth;
    std::int32_t width, height;
};
// frameBuffers at screenWidth by screenHeight.
Frame ScreenFrame();

// Takes the screen size, sets the centre and pixel count and allocates both frame buffers,
// holding what a clear leaves (colour 0, depth clearDepth). False, with nothing allocated, when a
// buffer cannot be had.
bool SetUpDisplay(std::int32_t width, std::int32_t height);
// Both buffers as a frame starts: colour 0 and depth clearDepth, row by row. RenderFrame's
// step on its reference path; the row bands clear each row themselves.
void ClearFrameBuffers();
