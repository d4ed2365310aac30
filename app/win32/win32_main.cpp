// app/win32/win32_main.cpp: WinMain, the window and display surface made at start-up before
// the programs' one start-up, the main loop's entries over the thread's message queue, and
// WindowProc, which turns each window message into one input-rule call.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "app/main_loop.h"
#include "app/startup.h"
#include "app/win32/win32_shell.h"
#include "core/input.h"
#include "core/platform.h"

HWND mainWindow;

namespace {

constexpr int windowWidth = 640;  // replaced by the maximized size as soon as it is shown
constexpr int windowHeight = 480;
// The main loop's record: the last message taken, which the loop's end test reads.
MSG message = {};

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY: WindowDestroyed(); return 0;
    case WM_KILLFOCUS: FocusLost(); return 0;
    case WM_KEYDOWN: KeyDown(wParam); return 0;
    case WM_KEYUP: KeyUp(wParam); return 0;
    case WM_MOUSEMOVE: MouseMoved(); return 0;
    case WM_RBUTTONDOWN: RightButtonDown(); return 0;
    case WM_RBUTTONUP: RightButtonUp(); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The start-up every program runs, at the screen's size: the frame buffers, the cursor
// centred, active, the cursor hidden, the scene, the font from the working directory only,
// the frames' blocks. Nothing happens between the end of InitWindow and the scene, so the
// scene is built here with the rest.
void InitDisplay()
{
    appActive = 0;
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    const StartUpResult started = StartUp(width, height, {});
    if (started != startedUp) {
        std::fprintf(stderr, "ombrel: out of memory: cannot allocate %s for %dx%d\n",
                     started == noFrameBuffers ? "frame buffers" : "the frames' working memory", width, height);
        std::exit(1);
    }
}

HRESULT InitWindow(HINSTANCE instance, int)
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour index plus one, not a brush of ours: colour 0, the scroll-bar colour.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(1));
    windowClass.lpszClassName = L"SimpleWindowClass";
    windowClass.hIconSm = LoadIconW(nullptr, IDI_INFORMATION);
    if (RegisterClassExW(&windowClass) == 0)
        return E_FAIL;

    mainWindow = CreateWindowExW(0, L"SimpleWindowClass", L"Ombrel", WS_POPUP, 0, 0, windowWidth, windowHeight,
                                 nullptr, nullptr, instance, nullptr);
    if (mainWindow == nullptr)
        return E_FAIL;
    // Maximized whatever the process was started with, so the window covers the screen.
    ShowWindow(mainWindow, SW_SHOWMAXIMIZED);
    UpdateWindow(mainWindow);
    InitDisplay();
    return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    appActive = 0;  // before anything that can reach the window procedure
    // A window that cannot be made is a failed start, and the result says so.
    if (InitWindow(instance, showCommand) < 0) {
        std::fprintf(stderr, "ombrel: cannot create the window\n");
        return 1;
    }

    // The loop's end test reads the record's identifier before each pass; before the first
    // it is 0, so at least one pass runs.
    while (message.message != WM_QUIT)
        RunLoopPass();
    return static_cast<int>(message.wParam);
}

// The main loop's entries. A WM_QUIT taken by an active pass is dispatched (to no effect) and
// ends the loop after that pass's frame and wait.
bool PlatformTakeMessage()
{
    // Peeked into its own record: when nothing is taken, the loop's record must still hold
    // the last message taken for the end test.
    MSG taken;
    if (PeekMessageW(&taken, nullptr, 0, 0, PM_REMOVE)) {
        message = taken;
        DispatchMessageW(&message);
    }
    return message.message == WM_QUIT;
}

// A WM_QUIT makes GetMessageW's result 0 and is not dispatched; -1, an error, is dispatched
// as any other result that is not 0.
bool PlatformAwaitMessage()
{
    if (GetMessageW(&message, nullptr, 0, 0) != 0)
        DispatchMessageW(&message);
    return message.message == WM_QUIT;
}

void PlatformWaitAfterFrame(std::uint32_t waitMs) { Sleep(waitMs); }
