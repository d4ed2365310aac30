// app/sdl2/sdl_shell.h: state shared by the files of the SDL shell only: the window, the
// renderer and streaming texture the present draws with, and the session record. Nothing outside app/sdl2/ includes this.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>

#include "app/session/dumps.h"

struct SdlShell {
    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_Texture* texture;  // screenWidth x screenHeight, SDL_PIXELFORMAT_XRGB8888, streaming
    void* lockedPixels;  // set between PlatformOpenFrame and PlatformPresent
    int lockedPitch;
    std::uint32_t quitEventType;  // what PlatformPostQuit pushes; the loop ends after taking it
    int cursorCount;  // as the Windows display count: the cursor shows while it is >= 0
    bool quitPosted;  // a quit was asked for, by Escape or a close request
    // The frame meter reads the tick count twice a frame, before and after the frame opens;
    // the record takes the frame's measured work from these two.
    std::uint32_t lastTickRead;
    std::uint32_t frameStartTick;
};
extern SdlShell sdlShell;

// The session record: a script of ombrel-headless that replays this session, written to
// the output the dump writer opened for it (app/session/dumps.h), which it places over the
// file named once its first lines are written. Each call adds one line while a record is
// kept and does nothing otherwise.
void StartRecord(Dump* dump);
// The first line: the size the replay must be drawn at.
void RecordScreenSize(int width, int height);
void RecordKey(bool down, std::uint32_t code);
void RecordMove(std::int32_t x, std::int32_t y);  // the cursor's offset from the centre
void RecordRightButton(bool down);
void RecordFocusLost();
void RecordWindowClosed();
void RecordFrame(std::uint32_t workMs);
// Called at the end of every pass, so a killed session leaves all it did up to then.
void FlushRecord();
void CloseRecord();
