// app/web/web_main.cpp: the program in a browser page: the programs' one start-up at the
// canvas's size, the page's events (keys, mouse, touches) turned into the input rules through
// a queue, one call per event, and the main loop's entries, which the browser's callbacks
// drive a pass at a time: an active pass runs at a display refresh once the wait after the
// last frame is over, and an inactive pass, which cannot block here, runs when an event comes.
#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/main_loop.h"
#include "app/session/arguments.h"
#include "app/startup.h"
#include "app/web/key_codes.h"
#include "app/web/web_shell.h"
#include "core/display.h"
#include "core/input.h"
#include "core/memory.h"
#include "core/platform.h"
#include "render/render.h"
#include "text/text.h"

namespace {

constexpr const char* canvasTarget = "#screen";
constexpr int rightButton = 2;
constexpr int leftButton = 0;

// The page's on-screen light keys (index.html), for touch screens.
struct KeyButton {
    const char* target;
    std::uint32_t code;
};
constexpr KeyButton keyButtons[] = {
    {"#key-w", 'W'}, {"#key-s", 'S'}, {"#key-a", 'A'}, {"#key-d", 'D'},
    {"#key-q", 'Q'}, {"#key-e", 'E'}, {"#key-r", 'R'}, {"#key-f", 'F'},
};

// Written only by the loop: the browser cannot block, so a pass that would wait in
// GetMessageW sets loopWaiting and the next event runs the pass.
bool loopWaiting;
bool loopEnded;
// Page clock, milliseconds: the frame's start as the message is taken, and the end of the
// wait after the last frame.
double frameStart;
double nextPassAt;
// Where the pointer was at the last move, for travel while the pointer is not locked.
bool havePointer;
double pointerX;
double pointerY;
// Fingers on the canvas and where their centre was at the last touch event, in page pixels.
int touchCount;
double touchX;
double touchY;

EM_JS(void, PageShowState, (int active, int ended), { Module.ombrelShowState(active != 0, ended != 0); });
EM_JS(void, PageFrameDone, (double startMs, double endMs), { Module.ombrelFrameDone(endMs - startMs, startMs, endMs); });
EM_JS(void, PageFail, (const char* message), { Module.ombrelFail(UTF8ToString(message)); });
EM_JS(void, PageShowBuild, (int threads, int lanes), { Module.ombrelShowBuild(threads, lanes); });
// True while the page is entering full screen or taking the pointer lock, whose made-up
// pointer movement is no move of the user's.
EM_JS(int, PageSettling, (), { return Module.ombrelSettling() ? 1 : 0; });
// Where the page last saw the pointer before the program started, so that the first move
// after the start has travel; false when it saw none.
EM_JS(int, PageLastPointer, (double* x, double* y), {
    const pointer = Module.ombrelPointer;
    if (!pointer) return 0;
    HEAPF64[x >> 3] = pointer.x;
    HEAPF64[y >> 3] = pointer.y;
    return 1;
});

void Dispatch(const PageEvent& event)
{
    switch (event.kind) {
    case PageEvent::keyDown: KeyDown(event.code); break;
    case PageEvent::keyUp: KeyUp(event.code); break;
    case PageEvent::motion:
        AddCursorTravel(event.dx, event.dy);
        MouseMoved();  // ignored while inactive, as the rules say
        break;
    case PageEvent::rightDown: RightButtonDown(); break;
    case PageEvent::rightUp: RightButtonUp(); break;
    case PageEvent::focusLost: FocusLost(); break;
    }
}

PageEvent TakeEvent()
{
    PageEvent event = webShell.queue[webShell.queueHead];
    webShell.queueHead = (webShell.queueHead + 1) % pageQueueSize;
    webShell.queueCount--;
    return event;
}


void EndLoop()
{
    loopEnded = true;
    loopWaiting = false;
    // A stopped program hears nothing more, so a new one can be started in the same page.
    emscripten_html5_remove_all_event_listeners();
    PageShowState(appActive, 1);
}

void ActivePass();

// The frame after the wait is drawn at the first display refresh at or after the wait's end,
// so it is shown whole at that refresh, and a hidden page, which gets no refreshes, draws
// nothing. The timer ends half a wait early, so that a refresh just after the wait's end is
// not missed for the timer's own lateness.
EM_BOOL OnRefresh(double, void*)
{
    if (loopEnded)
        return EM_FALSE;  // the pass that took the quit still set its wait going
    if (emscripten_get_now() < nextPassAt) {
        emscripten_request_animation_frame(OnRefresh, nullptr);
        return EM_FALSE;
    }
    ActivePass();
    return EM_FALSE;
}

void AwaitRefresh(void*) { emscripten_request_animation_frame(OnRefresh, nullptr); }

// Inactive passes, one per waiting event, until one makes the program active again: the page
// cannot block, so the event that arrives runs the pass that would have waited for it.
void RunWaitingPasses()
{
    while (loopWaiting && (webShell.quitPosted || webShell.queueCount > 0)) {
        if (RunLoopPass()) {
            EndLoop();
            return;
        }
        if (appActive != 0) {
            // Going on takes a key press, which only a page with the focus gets; a later
            // hidden tab or lost lock is a focus loss again.
            webShell.pageHasFocus = true;
            loopWaiting = false;
            PageShowState(1, 0);
            AwaitRefresh(nullptr);
        }
    }
}

// The pass at a display refresh after the wait. Gone inactive since, the loop waits for the
// next event instead.
void ActivePass()
{
    if (appActive == 0) {
        loopWaiting = true;
        PageShowState(0, 0);
        RunWaitingPasses();
        return;
    }
    if (RunLoopPass())
        EndLoop();
}

void Queue(PageEvent::Kind kind, std::uint32_t code = 0, double dx = 0, double dy = 0)
{
    if (loopEnded)
        return;
    // A run of moves no pass has taken yet is one mouse move: its travel is summed.
    if (kind == PageEvent::motion && webShell.queueCount > 0) {
        PageEvent& last = webShell.queue[(webShell.queueHead + webShell.queueCount - 1) % pageQueueSize];
        if (last.kind == PageEvent::motion) {
            last.dx += dx;
            last.dy += dy;
            return;
        }
    }
    QueuePageEvent({kind, code, dx, dy});
    RunWaitingPasses();
}

// A blur, a hidden page and a lost pointer lock often come together for one user action;
// Windows sends one focus loss for it.
void LoseFocus()
{
    if (!webShell.pageHasFocus)
        return;
    webShell.pageHasFocus = false;
    Queue(PageEvent::focusLost);
}

bool PointerLocked()
{
    EmscriptenPointerlockChangeEvent status;
    return emscripten_get_pointerlock_status(&status) == EMSCRIPTEN_RESULT_SUCCESS && status.isActive;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* event, void*)
{
    if (IsSystemKey(event->key, event->altKey, event->ctrlKey))
        return EM_FALSE;
    const std::uint32_t code = VirtualKeyFor(event->key, event->code);
    if (code == 0)
        return EM_FALSE;
    // Auto-repeated key-downs are passed on: Windows delivers them and the Escape rule
    // fires on each.
    Queue(type == EMSCRIPTEN_EVENT_KEYDOWN ? PageEvent::keyDown : PageEvent::keyUp, code);
    // The browser keeps its own shortcuts (Ctrl, the function keys); the rest are ours.
    return !(event->ctrlKey || event->metaKey || (code >= 112 && code <= 123));
}

// The page's way back after a focus loss: a click or a tap is an Escape press.
void ResumeOnTap()
{
    if (!loopWaiting)
        return;
    Queue(PageEvent::keyDown, escapeKey);
    Queue(PageEvent::keyUp, escapeKey);
}

// The canvas may be scaled to fit the window, and drawn in device pixels.
double ScreenPixelsPerPagePixel()
{
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(canvasTarget, &cssWidth, &cssHeight);
    return cssWidth > 0 ? screenWidth / cssWidth : 1;
}

EM_BOOL OnMouseMove(int, const EmscriptenMouseEvent* event, void*)
{
    double dx, dy;
    if (PointerLocked()) {
        dx = static_cast<double>(event->movementX);
        dy = static_cast<double>(event->movementY);
        havePointer = false;
    } else {
        dx = havePointer ? event->clientX - pointerX : 0;
        dy = havePointer ? event->clientY - pointerY : 0;
        pointerX = event->clientX;
        pointerY = event->clientY;
        havePointer = true;
    }
    if (PageSettling() != 0)
        return EM_FALSE;
    const double scale = ScreenPixelsPerPagePixel();
    Queue(PageEvent::motion, 0, dx * scale, dy * scale);
    return EM_FALSE;
}

EM_BOOL OnMouseButton(int type, const EmscriptenMouseEvent* event, void*)
{
    const bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
    if (event->button == rightButton) {
        Queue(down ? PageEvent::rightDown : PageEvent::rightUp);
    } else if (event->button == leftButton && down) {
        ResumeOnTap();
    }
    return EM_FALSE;
}

// Touches are the mouse: one finger's travel is a mouse move, and while two or more are down
// the right button is held, so their centre's travel turns the view. A change in the number
// of fingers moves nothing, so lifting one finger of two does not jump the view.
EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* event, void*)
{
    const bool ending = type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL;
    int count = 0;
    double x = 0, y = 0;
    for (int i = 0; i < event->numTouches; i++) {
        const EmscriptenTouchPoint& touch = event->touches[i];
        if (ending && touch.isChanged)
            continue;  // this finger has just been lifted
        count++;
        x += static_cast<double>(touch.clientX);
        y += static_cast<double>(touch.clientY);
    }
    if (count > 0) {
        x /= count;
        y /= count;
    }
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART && touchCount == 0)
        ResumeOnTap();
    if (count == touchCount && count > 0) {
        const double scale = ScreenPixelsPerPagePixel();
        Queue(PageEvent::motion, 0, (x - touchX) * scale, (y - touchY) * scale);
    } else if (count >= 2 && touchCount < 2) {
        Queue(PageEvent::rightDown);
    } else if (count < 2 && touchCount >= 2) {
        Queue(PageEvent::rightUp);
    }
    touchCount = count;
    touchX = x;
    touchY = y;
    return EM_TRUE;  // no scrolling, zooming or mouse events made up from the touch
}

// The page's light buttons hold their key while touched; userData is the key's code.
EM_BOOL OnKeyButton(int type, const EmscriptenTouchEvent*, void* userData)
{
    const auto code = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(userData));
    Queue(type == EMSCRIPTEN_EVENT_TOUCHSTART ? PageEvent::keyDown : PageEvent::keyUp, code);
    return EM_TRUE;
}

// The window's own focus only: a button of the page that loses the focus (the start
// screen's, as it is hidden) is no focus loss of the window.
bool WindowItself(const EmscriptenFocusEvent* event) { return std::strcmp(event->nodeName, "#window") == 0; }

EM_BOOL OnBlur(int, const EmscriptenFocusEvent* event, void*)
{
    if (WindowItself(event))
        LoseFocus();
    return EM_FALSE;
}

EM_BOOL OnFocus(int, const EmscriptenFocusEvent* event, void*)
{
    if (WindowItself(event))
        webShell.pageHasFocus = true;
    return EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*)
{
    if (event->hidden)
        LoseFocus();
    return EM_FALSE;
}

EM_BOOL OnPointerLock(int, const EmscriptenPointerlockChangeEvent* event, void*)
{
    havePointer = false;
    if (event->isActive)
        webShell.pageHasFocus = true;
    else
        LoseFocus();
    return EM_FALSE;
}

}  // namespace

// The main loop's entries over the page's queue. A posted quit is taken before waiting input.
bool PlatformTakeMessage()
{
    const bool quitTaken = webShell.quitPosted;
    if (!quitTaken && webShell.queueCount > 0)
        Dispatch(TakeEvent());
    frameStart = emscripten_get_now();
    return quitTaken;
}

// Run only once an event waits, so it never blocks.
bool PlatformAwaitMessage()
{
    if (webShell.quitPosted)
        return true;
    Dispatch(TakeEvent());
    return false;
}

void PlatformWaitAfterFrame(std::uint32_t waitMs)
{
    const double now = emscripten_get_now();
    PageFrameDone(frameStart, now);
    nextPassAt = now + waitMs;
    emscripten_set_timeout(AwaitRefresh, waitMs / 2.0, nullptr);
}

int main(int argc, char** argv)
{
    appActive = 0;
    // A font too large for this process is no font, as on a machine without one.
    unallocatableFontIsAbsent = true;
    // The page's ?threads=N, for measuring, read as ombrel-headless reads --threads: every core
    // without it. No more than the cores: that many workers are all the page has (none in the
    // single-thread build, whose one core is the page's own thread).
    static const char* const valued[] = {"--threads", nullptr};
    for (int i = 1; i < argc; i++) {
        CommandOption option;
        std::int64_t asked = 0;
        const bool complete = NextOption(argc, argv, &i, valued, &option);
        if (!option.takesValue) {
            PageFail(("unknown argument " + Quoted(argv[i])).c_str());
            return 1;
        }
        if (!complete || !ParseCount(option.value, maxThreadCount, &asked)) {
            PageFail(("bad thread count " + Quoted(complete ? option.value : "") + " (want 1 to "
                      + std::to_string(maxThreadCount) + ")").c_str());
            return 1;
        }
        renderThreadCount = asked < PlatformCoreCount() ? static_cast<int>(asked) : PlatformCoreCount();
    }
    // The page sized the canvas to the screen before starting the program; taken once.
    int width = 0;
    int height = 0;
    emscripten_get_canvas_element_size(canvasTarget, &width, &height);
    const std::size_t pageBytes = ArrayBytes(static_cast<std::int64_t>(width) * height, 4);
    webShell.pagePixels = static_cast<std::uint8_t*>(TryAllocate(pageBytes == SIZE_MAX ? SIZE_MAX : pageBytes + 4));
    const StartUpResult started = webShell.pagePixels == nullptr ? noFrameBuffers : StartUp(width, height, {});
    if (started != startedUp) {
        char message[128];
        std::snprintf(message, sizeof message, "not enough memory %s of a %dx%d screen",
                      started == noFrameBuffers ? "for the frame buffers" : "to draw frames", width, height);
        PageFail(message);
        return 1;
    }
    webShell.pageHasFocus = true;

    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, OnKey);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, true, OnMouseMove);
    emscripten_set_mousedown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, true, OnMouseButton);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, true, OnMouseButton);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, OnBlur);
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, OnFocus);
    emscripten_set_visibilitychange_callback(nullptr, true, OnVisibility);
    emscripten_set_pointerlockchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, true, OnPointerLock);
    emscripten_set_touchstart_callback(canvasTarget, nullptr, true, OnTouch);
    emscripten_set_touchmove_callback(canvasTarget, nullptr, true, OnTouch);
    emscripten_set_touchend_callback(canvasTarget, nullptr, true, OnTouch);
    emscripten_set_touchcancel_callback(canvasTarget, nullptr, true, OnTouch);
    for (const KeyButton& button : keyButtons) {
        void* code = reinterpret_cast<void*>(static_cast<std::uintptr_t>(button.code));
        emscripten_set_touchstart_callback(button.target, code, true, OnKeyButton);
        emscripten_set_touchend_callback(button.target, code, true, OnKeyButton);
        emscripten_set_touchcancel_callback(button.target, code, true, OnKeyButton);
    }
    havePointer = PageLastPointer(&pointerX, &pointerY) != 0;

    // main returns and the page's event loop runs the passes; the runtime stays alive.
    PageShowBuild(RenderThreadsInUse(), RenderLanesInUse());
    PageShowState(1, 0);
    AwaitRefresh(nullptr);
    return 0;
}
