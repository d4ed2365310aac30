// app/win32/win32_platform.cpp: the platform contract on Win32: the frame's device context
// and the GDI present, the tick count, the cursor and the quit message.
#include <windows.h>

#include "core/display.h"
#include "core/input.h"
#include "core/platform.h"
#include "app/win32/win32_shell.h"

namespace {

// Held only from PlatformOpenFrame to PlatformPresent within one frame.
HDC windowDc;

}  // namespace

std::uint32_t PlatformTickCount() { return GetTickCount(); }

// The frame's device context: the window's own.
void PlatformOpenFrame() { windowDc = GetDC(mainWindow); }

void PlatformPresent(const std::uint32_t* colourBuffer, int width, int height)
{
    // The words are handed to GDI with a description of their own (32 bits a pixel, blue
    // lowest, row 0 at the top), and GDI converts them to whatever the screen holds, straight
    // onto the window: on a 32-bit screen every pixel is the word, on a 16-bit one each
    // channel keeps its top bits (5, 6 and 5). A bitmap made in the screen's own format and
    // filled with the raw words would scramble any screen that is not 32-bit.
    BITMAPINFO words = {};
    words.bmiHeader.biSize = sizeof words.bmiHeader;
    words.bmiHeader.biWidth = width;
    words.bmiHeader.biHeight = -height;
    words.bmiHeader.biPlanes = 1;
    words.bmiHeader.biBitCount = 32;
    words.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(windowDc, 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                      static_cast<UINT>(height), colourBuffer, &words, DIB_RGB_COLORS);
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
