// core/display.cpp: the display variables and the frame buffers sized to the screen, their one
// owner, and their clear. The start-up (app/startup.cpp) calls SetUpDisplay once with the
// screen size its program took.
#include <cstdlib>

#include "core/display.h"
#include "core/memory.h"

std::int32_t screenWidth;
std::int32_t screenHeight;
std::int32_t centreX;
std::int32_t centreY;
std::int32_t pixelCount;
FrameBuffers frameBuffers;

Frame ScreenFrame() { return {frameBuffers.colourBuffer, frameBuffers.depthBuffer, screenWidth, screenHeight}; }

bool SetUpDisplay(std::int32_t width, std::int32_t height)
{
    screenWidth = width;
    screenHeight = height;
    centreX = width / 2;
    centreY = height / 2;
    // A 32-bit product; a size whose product wraps turns negative or short, and the
    // request below then fails instead of returning a block shorter than the screen.
    std::int64_t product = static_cast<std::int64_t>(width) * height;
    pixelCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(product));
    std::size_t bytes = ArrayBytes(product == pixelCount ? pixelCount : -1, 4);

    std::free(frameBuffers.colourBuffer);
    std::free(frameBuffers.depthBuffer);
    frameBuffers.colourBuffer = nullptr;
    frameBuffers.depthBuffer = nullptr;
    if (bytes == SIZE_MAX)
        return false;
    // A zero-pixel screen still gets valid pointers.
    std::size_t request = bytes == 0 ? 4 : bytes;
    auto* colour = static_cast<std::uint32_t*>(TryAllocate(request));
    auto* depth = static_cast<float*>(TryAllocate(request));
    if (colour == nullptr || depth == nullptr) {
        std::free(colour);
        std::free(depth);
        return false;
    }
    // Defined from the start as a cleared frame holds them, so whatever reads the buffers
    // before the first frame (a dump of "frame 0", a present) reads no leftover memory;
    // every word of the block, whatever the signs of the sides.
    for (std::int32_t i = 0; i < pixelCount; i++) {
        colour[i] = 0;
        depth[i] = clearDepth;
    }
    frameBuffers.colourBuffer = colour;
    frameBuffers.depthBuffer = depth;
    return true;
}

void ClearFrameBuffers()
{
    // The clear depth is the far limit: strict tests never draw at 0.001 or beyond.
    for (std::int32_t y = 0; y < screenHeight; y++) {
        std::uint32_t* colour = frameBuffers.colourBuffer + static_cast<std::int64_t>(y) * screenWidth;
        float* depth = frameBuffers.depthBuffer + static_cast<std::int64_t>(y) * screenWidth;
        for (std::int32_t x = 0; x < screenWidth; x++) {
            colour[x] = 0;
            depth[x] = clearDepth;
        }
    }
}
