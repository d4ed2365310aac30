// app/sdl2/sdl_platform.cpp: the platform contract on SDL2: millisecond ticks, the present
// through a streaming texture, the cursor's display count, the cursor read back as the
// centre plus the relative travel folded in by the event pump, and the quit request.
#include <cstring>

#include "core/display.h"
#include "core/platform.h"
#include "app/sdl2/sdl_shell.h"

SdlShell sdlShell;

namespace {

// Far beyond any screen, far inside int32: centreX + travel can never overflow.
constexpr std::int32_t travelLimit = 1 << 24;

std::int32_t ClampTravel(std::int64_t travel)
{
    if (travel > travelLimit)
        return travelLimit;
    if (travel < -travelLimit)
        return -travelLimit;
    return static_cast<std::int32_t>(travel);
}

}  // namespace

void FoldMotion(std::int32_t xrel, std::int32_t yrel)
{
    sdlShell.travelX = ClampTravel(static_cast<std::int64_t>(sdlShell.travelX) + xrel);
    sdlShell.travelY = ClampTravel(static_cast<std::int64_t>(sdlShell.travelY) + yrel);
}

// SDL_GetTicks wraps at 2^32 ms, as GetTickCount does, and the frame meter expects that.
std::uint32_t PlatformTickCount()
{
    sdlShell.lastTickRead = SDL_GetTicks();
    return sdlShell.lastTickRead;
}

void PlatformOpenFrame()
{
    // Taken early, inside the measured work, as the Windows build takes its device contexts.
    // The locked memory is write-only, so the frame is drawn into the colour buffer and
    // copied in by the present.
    sdlShell.frameStartTick = sdlShell.lastTickRead;  // the frame meter's start, read just before
    void* pixels = nullptr;
    int pitch = 0;
    if (sdlShell.lockedPixels == nullptr && SDL_LockTexture(sdlShell.texture, nullptr, &pixels, &pitch) == 0) {
        sdlShell.lockedPixels = pixels;
        sdlShell.lockedPitch = pitch;
    }
}

void PlatformPresent(const std::uint32_t* colourBuffer, int width, int height)
{
    if (sdlShell.lockedPixels == nullptr)
        return;  // no lock was had this frame: the frame is simply not shown
    // The texture is XRGB8888, the colour buffer's own 0x00RRGGBB words, so this is a plain
    // copy; the pitch may be wider than a row.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * sizeof(std::uint32_t);
    auto* target = static_cast<unsigned char*>(sdlShell.lockedPixels);
    if (static_cast<std::size_t>(sdlShell.lockedPitch) == rowBytes) {
        std::memcpy(target, colourBuffer, rowBytes * static_cast<std::size_t>(height));
    } else {
        for (int y = 0; y < height; y++)
            std::memcpy(target + static_cast<std::size_t>(y) * sdlShell.lockedPitch,
                        colourBuffer + static_cast<std::size_t>(y) * width, rowBytes);
    }
    SDL_UnlockTexture(sdlShell.texture);
    sdlShell.lockedPixels = nullptr;
    SDL_RenderCopy(sdlShell.renderer, sdlShell.texture, nullptr, nullptr);
    SDL_RenderPresent(sdlShell.renderer);
}

void PlatformShowCursor(bool show)
{
    sdlShell.cursorCount += show ? 1 : -1;
    // Relative mode hides the cursor whatever this says; it is on only while active.
    SDL_ShowCursor(sdlShell.cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
}

void PlatformReadCursor(int* x, int* y)
{
    *x = centreX + sdlShell.travelX;
    *y = centreY + sdlShell.travelY;
}

// Relative mode has no cursor position to warp; forgetting the travel is what warping
// to the centre gives the next read.
void PlatformCentreCursor()
{
    sdlShell.travelX = 0;
    sdlShell.travelY = 0;
}

void PlatformPostQuit()
{
    sdlShell.quitPosted = true;
    SDL_Event event;
    SDL_zero(event);
    event.type = sdlShell.quitEventType;
    SDL_PushEvent(&event);
}
