// app/sdl2/sdl_shell.h: state shared by the files of the SDL shell only: the window, the
// renderer and streaming texture the present draws with, and the mouse travel folded in
// from relative motion. Nothing outside app/sdl2/ includes this.
#pragma once
#include <SDL.h>

#include <cstdint>

struct SdlShell {
    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_Texture* texture;  // screenWidth x screenHeight, SDL_PIXELFORMAT_XRGB8888, streaming
    void* lockedPixels;  // set between PlatformOpenFrame and PlatformPresent
    int lockedPitch;
    std::uint32_t quitEventType;  // what PlatformPostQuit pushes; the loop ends after taking it
    // Relative motion since the cursor was last centred: the cursor's offset from the centre.
    std::int32_t travelX;
    std::int32_t travelY;
    int cursorCount;  // as the Windows display count: the cursor shows while it is >= 0
};
extern SdlShell sdlShell;

// Relative motion of one event, added to the travel (clamped, so no motion can overflow it).
void FoldMotion(std::int32_t xrel, std::int32_t yrel);
