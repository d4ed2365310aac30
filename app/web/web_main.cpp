// app/web/web_main.cpp: the program in a browser page: the programs' one start-up at the canvas's
// size, the page's events turned into the input rules through a queue, one call per event,
// and the main loop, one pass per timer: an active pass takes at most one event, renders a
// frame and waits 30 ms for the next; an inactive pass waits for the next event instead.
#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

constexpr double passSleepMs = 30;
constexpr const char* canvasTarget = "#screen";
constexpr int rightButton = 2;
constexpr int leftButton = 0;

// Written only by the loop: the browser cannot block, so a pass that would wait in
// GetMessageW sets loopWaiting and the next event runs the pass.
bool loopWaiting;
bool loopEnded;
// Where the pointer was at the last move, for travel while the pointer is not locked.
bool havePointer;
double pointerX;
double pointerY;

EM_JS(void, PageShowState, (int active, int ended), { Module.ombrelShowState(active != 0, ended != 0); });
EM_JS(void, PageFrameDone, (double frameMs), { Module.ombrelFrameDone(frameMs); });
EM_JS(void, PageFail, (const char* message), { Module.ombrelFail(UTF8ToString(message)); });

void Dispatch(const PageEvent& event)
{
    switch (event.kind) {
    case PageEvent::keyDown: KeyDown(event.code); break;
    case PageEvent::keyUp: KeyUp(event.code); break;
    case PageEvent::motion:
        FoldMotion(event.dx, event.dy);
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
    PageShowState(appActive, 1);
}

void ActivePass(void*);

// Inactive passes, one per waiting event, until one makes the program active again.
void RunWaitingPasses()
{
    while (loopWaiting && (webShell.quitPosted || webShell.queueCount > 0)) {
        if (webShell.quitPosted) {
            EndLoop();
            return;
        }
        Dispatch(TakeEvent());
        if (appActive != 0) {
            loopWaiting = false;
            PageShowState(1, 0);
            emscripten_set_timeout(ActivePass, 0, nullptr);
        }
    }
}

void ActivePass(void*)
{
    if (appActive == 0) {
        loopWaiting = true;
        PageShowState(0, 0);
        RunWaitingPasses();
        return;
    }
    // A posted quit is taken before waiting input; the pass still renders its frame.
    const bool quitTaken = webShell.quitPosted;
    if (!quitTaken && webShell.queueCount > 0)
        Dispatch(TakeEvent());
    const double start = emscripten_get_now();
    RenderFrame();
    PageFrameDone(emscripten_get_now() - start);
    if (quitTaken) {
        EndLoop();
        return;
    }
    emscripten_set_timeout(ActivePass, passSleepMs, nullptr);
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
    // Page pixels to screen pixels: the canvas may be scaled to fit the window.
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(canvasTarget, &cssWidth, &cssHeight);
    const double scale = cssWidth > 0 ? screenWidth / cssWidth : 1;
    Queue(PageEvent::motion, 0, dx * scale, dy * scale);
    return EM_FALSE;
}

EM_BOOL OnMouseButton(int type, const EmscriptenMouseEvent* event, void*)
{
    const bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
    if (event->button == rightButton) {
        Queue(down ? PageEvent::rightDown : PageEvent::rightUp);
    } else if (event->button == leftButton && down && loopWaiting) {
        // The page's way back after a focus loss: a click is an Escape press.
        Queue(PageEvent::keyDown, escapeKey);
        Queue(PageEvent::keyUp, escapeKey);
    }
    return EM_FALSE;
}

EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void*)
{
    LoseFocus();
    return EM_FALSE;
}

EM_BOOL OnFocus(int, const EmscriptenFocusEvent*, void*)
{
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

int main(int argc, char** argv)
{
    appActive = 0;
    // A font too large for this process is no font, as on a machine without one.
    unallocatableFontIsAbsent = true;
    // The page's ?threads=N, for measuring: as ombrel-headless --threads, every core without
    // it. No more than the cores: that many workers are all the page has (none in the
    // single-thread build, whose one core is the page's own thread).
    if (argc == 3 && std::strcmp(argv[1], "--threads") == 0) {
        const int asked = std::atoi(argv[2]);
        renderThreadCount = asked <= 0 ? 0 : asked < PlatformCoreCount() ? asked : PlatformCoreCount();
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

    // main returns and the page's event loop runs the passes; the runtime stays alive.
    PageShowState(1, 0);
    emscripten_set_timeout(ActivePass, 0, nullptr);
    return 0;
}
