// app/sdl2/sdl_platform.cpp: the platform contract on SDL2: millisecond ticks, the present
// through a streaming texture, the cursor's display count, the cursor read back as the input
// rules' travelled cursor, and the quit request.
#include <cstring>

#include "core/display.h"
#include "core/input.h"
#include "core/platform.h"
#include "app/sdl2/sdl_shell.h"

SdlShell sdlShell;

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

// Relative mode has no cursor position to read or warp: the input rules' travelled cursor
// stands in for it, and forgetting the travel is what warping to the centre gives the next read.
void PlatformReadCursor(int* x, int* y) { ReadTravelledCursor(x, y); }
void PlatformCentreCursor() { ForgetCursorTravel(); }

void PlatformPostQuit()
{
    sdlShell.quitPosted = true;
    SDL_Event event;
    SDL_zero(event);
    event.type = sdlShell.quitEventType;
    SDL_PushEvent(&event);
}
