// app/win32/win32_platform.cpp: the platform contract on Win32: the frame's device contexts
// and the GDI present, the tick count, the cursor and the quit message.
#include <windows.h>

#include "core/display.h"
#include "core/input.h"
#include "core/platform.h"
#include "app/win32/win32_shell.h"

namespace {

// Held only from PlatformOpenFrame to PlatformPresent within one frame.
HDC windowDc;
HDC memoryDc;

}  // namespace

std::uint32_t PlatformTickCount() { return GetTickCount(); }

// Taken at the frame's opening, inside the measured work: the window's device context and a
// memory one with the screen's bitmap selected into it, both given back by the present.
void PlatformOpenFrame()
{
    windowDc = GetDC(mainWindow);
    memoryDc = CreateCompatibleDC(windowDc);
    SelectObject(memoryDc, offscreenBitmap);  // the replaced object is never restored
}

void PlatformPresent(const std::uint32_t* colourBuffer, int width, int height)
{
    // The bitmap is in the display's format, 32 bits per pixel with blue lowest, so the
    // words go in unchanged. The count is 32-bit, as the call takes it.
    const DWORD bytes = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 4u;
    SetBitmapBits(offscreenBitmap, bytes, colourBuffer);
    BitBlt(windowDc, 0, 0, width, height, memoryDc, 0, 0, SRCCOPY);
    DeleteDC(memoryDc);
    ReleaseDC(mainWindow, windowDc);
}

void PlatformShowCursor(bool show) { ShowCursor(show ? TRUE : FALSE); }

void PlatformReadCursor(int* x, int* y)
{
    POINT cursor = {};
    GetCursorPos(&cursor);
    *x = cursor.x;
    *y = cursor.y;
}

void PlatformCentreCursor()
{
    // A warp queues a mouse move even when the cursor is already there (Wine does so every
    // time), and that move warps again: the queue would never be empty, and Wine reads the
    // X server's keys and mouse only every 200 messages while it is not, so input would lag
    // by seconds. The skipped warp would not have moved the cursor. The start-up's warp,
    // made before the program is active, is made wherever the cursor is.
    POINT cursor = {};
    if (appActive != 0 && GetCursorPos(&cursor) && cursor.x == centreX && cursor.y == centreY)
        return;
    SetCursorPos(centreX, centreY);
}

void PlatformPostQuit() { PostQuitMessage(0); }
