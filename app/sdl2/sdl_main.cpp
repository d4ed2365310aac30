// app/sdl2/sdl_main.cpp: the Linux program's entry: its options, one full-screen window (or
// an ordinary one of a given size), the programs' one start-up, and the main loop's entries,
// which pump SDL's events into the input rules, one call per event, and record the session.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/sdl2/key_codes.h"
#include "app/sdl2/options.h"
#include "app/sdl2/screenshot.h"
#include "app/sdl2/sdl_shell.h"
#include "app/main_loop.h"
#include "app/session/arguments.h"
#include "app/session/dumps.h"
#include "app/session/font_search.h"
#include "app/startup.h"
#include "core/display.h"
#include "core/input.h"
#include "core/platform.h"
#include "render/render.h"
#include "text/text.h"

namespace {

// run.sh reads this status as "there is no display here" and falls back to a picture; it
// differs from the refusal of a bad option, which no picture would answer.
constexpr int noDisplayStatus = 3;
constexpr int badUsageStatus = 2;
constexpr int failureStatus = 1;
#ifndef OMBREL_VERSION
#define OMBREL_VERSION "unknown"
#endif

// SDL 2.26 with no display silently picks a driver that draws nowhere; only one asked for
// by name (a smoke run with SDL_VIDEODRIVER=dummy) is taken as meant.
bool DrewNowhereUnasked()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr)
        return true;
    const bool nowhere = std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return nowhere && (asked == nullptr || std::strstr(asked, driver) == nullptr);
}

// One native event into one input rule. Returns true when the event is the quit request.
bool Dispatch(const SDL_Event& event)
{
    if (event.type == sdlShell.quitEventType)
        return true;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // Auto-repeated key-downs are passed on: Windows delivers them and the Escape
        // rule fires on each.
        const SDL_Keysym& key = event.key.keysym;
        if (IsSystemKey(key.sym, key.mod))
            break;
        const std::uint32_t code = VirtualKeyFor(key.sym);
        if (code == 0)
            break;
        RecordKey(event.type == SDL_KEYDOWN, code);
        // The frame on screen is still the colour buffer's until the next frame clears it.
        // The key goes on to the input rules like any other, as the record has it, so a
        // replay draws what the session drew.
        if (event.type == SDL_KEYDOWN && event.key.repeat == 0 && (key.sym == SDLK_F12 || key.sym == SDLK_PRINTSCREEN))
            TakeScreenshot(ScreenFrame());
        if (event.type == SDL_KEYDOWN)
            KeyDown(code);
        else
            KeyUp(code);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_RIGHT) {
            RecordRightButton(true);
            RightButtonDown();
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_RIGHT) {
            RecordRightButton(false);
            RightButtonUp();
        }
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            RecordFocusLost();
            FocusLost();
        } else if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            RecordWindowClosed();
            WindowDestroyed();
        }
        break;
    case SDL_QUIT:  // SIGINT or SIGTERM; the window's own close comes as SDL_WINDOWEVENT_CLOSE
        RecordWindowClosed();
        WindowDestroyed();
        break;
    default:  // motion taken by an inactive pass lands here and is ignored
        break;
    }
    return false;
}

// SDL answers a focus loss with a key-up for every held key, queued in the same pump
// just before the focus-loss event. Windows sends no such key-ups: a key held while the
// focus goes stays held in the key table until its real release reaches the window. So a
// key-up that only other key-ups separate from a focus loss is taken for SDL's and is
// dropped. (Their timestamps can be milliseconds apart, so the order is the test.) A real
// release that happens to sit right before the focus loss in the queue is dropped too and
// leaves the key held, as Windows does when the release comes just after the focus went.
bool IsKeyboardReset(const SDL_Event& event)
{
    if (event.type != SDL_KEYUP)
        return false;
    constexpr int lookAhead = 512;  // more than a keyboard's keys
    static SDL_Event queued[lookAhead];
    const int count = SDL_PeepEvents(queued, lookAhead, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (int i = 0; i < count; i++) {
        if (queued[i].type == SDL_KEYUP)
            continue;
        return queued[i].type == SDL_WINDOWEVENT && queued[i].window.event == SDL_WINDOWEVENT_FOCUS_LOST;
    }
    return false;
}

// The active pass's share of the queue. A run of motion events at the head counts as the
// one mouse-move message Windows would hand this pass: their travel is summed and assigned
// once, and the event behind the run waits for the next pass, so a right-button press, a
// drag and the release still reach three different frames. Otherwise at most one event.
bool TakeActivePassEvent()
{
    SDL_PumpEvents();
    bool moved = false;
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        if (event.type == SDL_MOUSEMOTION) {
            SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_MOUSEMOTION);
            AddCursorTravel(event.motion.xrel, event.motion.yrel);
            moved = true;
            continue;
        }
        if (IsKeyboardReset(event)) {
            SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
            continue;  // Windows would not have sent it, so it takes no pass
        }
        if (moved)
            break;
        SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        return Dispatch(event);
    }
    if (moved) {
        // The offset the replay's move gives the cursor: whole pixels, as SDL's travel is.
        int x, y;
        ReadTravelledCursor(&x, &y);
        RecordMove(x - centreX, y - centreY);
        MouseMoved();
    }
    return false;
}

// The mouse is held (relative mode) exactly while frames are rendered; while inactive it
// is let go so the user can work elsewhere. X keeps sending relative motion to an
// unfocused window, so holding it past a focus loss would steal the pointer. A window that
// shares the screen holds it only while it has the keyboard focus too: until the first
// focus arrives it would otherwise trap a pointer that is busy elsewhere.
void HoldMouseWhileActive(bool fullScreen, bool* held)
{
    const bool focused = (SDL_GetWindowFlags(sdlShell.window) & SDL_WINDOW_INPUT_FOCUS) != 0;
    const bool want = appActive != 0 && (fullScreen || focused);
    if (want == *held)
        return;
    SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE);
    *held = want;
}

int Fail(int status, const char* what)
{
    std::fprintf(stderr, "ombrel: %s: %s\n", what, Printable(SDL_GetError(), quotedLimit).c_str());
    SDL_Quit();
    return status;
}

// Where the font is looked for after the working directory: this program's own directory.
std::string ExecutableDirectory(const char* argv0)
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return DirectoryOf(argv0 != nullptr ? argv0 : "");
    return DirectoryOf(std::string(path, static_cast<std::size_t>(length)));
}

void SayNoFont(const std::vector<std::string>& places)
{
    char cwd[PATH_MAX];
    const std::string here = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "the working directory";
    std::fprintf(stderr, "ombrel: no usable font (text1.txt and text1.bmp) in %s; the frame-rate figure is off\n",
                 DescribeFontPlaces(here, places).c_str());
}

// The session's output files, the record first: opened before any window, so that every
// destination is checked at once, and renamed into place only when the session has
// something to put there.
std::vector<Dump> outputs;

// Run at any exit: a start-up that stops must not leave the temporaries behind. After the
// commit there are none left.
void DiscardOutputsAtExit() { DiscardDumps(&outputs); }

bool OpenOutputs(const ShellOptions& options, std::string* error)
{
    if ((!options.recordPath.empty() && !OpenDump(&outputs, options.recordPath, error))
        || (!options.rawPrefix.empty()
            && (!OpenDump(&outputs, options.rawPrefix + ".colour", error)
                || !OpenDump(&outputs, options.rawPrefix + ".depth", error)))
        || (!options.statePath.empty() && !OpenDump(&outputs, options.statePath, error))) {
        DiscardDumps(&outputs);
        return false;
    }
    if (!options.recordPath.empty())
        StartRecord(&outputs[0]);
    return true;
}

// The raw and state dumps, all of them or none.
bool WriteDumps(const ShellOptions& options)
{
    std::size_t next = options.recordPath.empty() ? 0 : 1;
    std::string error;
    bool written = true;
    if (!options.rawPrefix.empty()) {
        written = WriteRawWords(outputs[next].file, outputs[next + 1].file, ScreenFrame());
        next += 2;
        if (!written)
            error = "cannot write the raw dumps " + Quoted(options.rawPrefix) + ": " + std::strerror(errno);
    }
    if (written && !options.statePath.empty() && !WriteStateText(outputs[next].file, sdlShell.quitPosted)) {
        written = false;
        error = "cannot write " + Quoted(options.statePath) + ": " + std::strerror(errno);
    }
    if (!written)
        DiscardDumps(&outputs);
    if (!written || !CommitDumps(&outputs, &error)) {
        std::fprintf(stderr, "ombrel: %s\n", error.c_str());
        return false;
    }
    return true;
}

// Every signal whose default would kill the session ends it as SIGTERM does: SDL's handler of
// SIGTERM turns it into the quit the loop takes, after which the state and raw dumps are
// written. A second such signal before the session has ended ends the program at once, as
// the signal alone would, so a session stuck outside this program still stops.
constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2};
struct sigaction sdlTermAction;
volatile std::sig_atomic_t endingSignal = 0;

void EndSession(int signal)
{
    if (endingSignal != 0) {
        struct sigaction fallback = {};
        fallback.sa_handler = SIG_DFL;
        sigaction(signal, &fallback, nullptr);
        raise(signal);
        return;
    }
    endingSignal = signal;
    // SDL's handler puts itself back for the signal it is given; this one stays.
    struct sigaction mine;
    sigaction(SIGTERM, nullptr, &mine);
    sdlTermAction.sa_handler(SIGTERM);
    sigaction(SIGTERM, &mine, nullptr);
}

// After SDL_Init, which installs its handlers of SIGINT and SIGTERM. A signal the program was
// started ignoring (SIGHUP under nohup) stays ignored.
void EndSessionOnSignals()
{
    if (sigaction(SIGTERM, nullptr, &sdlTermAction) != 0 || sdlTermAction.sa_handler == SIG_DFL
        || sdlTermAction.sa_handler == SIG_IGN || (sdlTermAction.sa_flags & SA_SIGINFO) != 0)
        return;
    for (int signal : endingSignals) {
        struct sigaction now;
        if (sigaction(signal, nullptr, &now) != 0 || now.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = EndSession;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

// Whether the session was asked for state or raw dumps, for the line a lost display ends with.
bool dumpsAsked = false;

// The session as its display leaves it: the record whole up to its last pass, and no state
// or raw dumps (the session did not end as asked), their temporaries removed on the way out.
[[noreturn]] void LoseDisplay(const char* why)
{
    CloseRecord();
    std::fprintf(stderr, "ombrel: lost the display (%s); the session ends%s\n", why,
                 dumpsAsked ? " without its state and raw dumps" : "");
    std::exit(failureStatus);
}

// Xlib's fatal error (the X server gone, the connection killed from outside): one line of
// ours instead of Xlib's, and an end that leaves no temporary. Reached through SDL's own copy
// of Xlib, so the program links no X library itself.
int OnLostConnection(void*)
{
    LoseDisplay("the X server closed the connection");
    return 0;
}

// The head of Xlib's report of a failed request, as its ABI lays it out.
struct XlibErrorEvent {
    int type;
    void* display;
    unsigned long resourceId;
    unsigned long serial;
    unsigned char errorCode;
    unsigned char requestCode;
    unsigned char minorCode;
};
constexpr unsigned char badWindow = 3;

// A request that failed and that SDL did not expect (SDL sets handlers of its own around the
// requests it expects may fail): Xlib's own handler prints several lines and exits. Mostly the
// window destroyed from outside; said in one line of ours, as a lost display.
int OnFailedRequest(void*, void* report)
{
    const auto* error = static_cast<const XlibErrorEvent*>(report);
    if (error->errorCode == badWindow)
        LoseDisplay("the window was destroyed from outside");
    char why[64];
    std::snprintf(why, sizeof why, "X error %d on request %d", error->errorCode, error->requestCode);
    LoseDisplay(why);
}

void CatchLostConnection()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0)
        return;
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (xlib == nullptr)
        return;
    using IoHandler = int (*)(void*);
    using SetIoHandler = IoHandler (*)(IoHandler);
    using ErrorHandler = int (*)(void*, void*);
    using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
    const auto setIo = reinterpret_cast<SetIoHandler>(dlsym(xlib, "XSetIOErrorHandler"));
    const auto setError = reinterpret_cast<SetErrorHandler>(dlsym(xlib, "XSetErrorHandler"));
    if (setIo != nullptr)
        setIo(OnLostConnection);
    if (setError != nullptr)
        setError(OnFailedRequest);
}

// Whether DISPLAY names an X screen other than the first (":0.1"). SDL's XRandR list of
// displays puts screen 0 first whatever the default screen is, so the window would open there;
// without XRandR, SDL lists the default screen first.
bool DisplayNamesLaterScreen()
{
    const char* name = std::getenv("DISPLAY");
    const char* colon = name != nullptr ? std::strrchr(name, ':') : nullptr;
    const char* dot = colon != nullptr ? std::strchr(colon, '.') : nullptr;
    if (dot == nullptr || dot[1] == '\0')
        return false;
    for (const char* c = dot + 1; *c != '\0'; c++) {
        if (*c < '0' || *c > '9')
            return false;
        if (*c != '0')
            return true;
    }
    return false;
}

// SDL_Init, with what the video drivers' libraries print while they probe (Wayland's
// complaint about XDG_RUNTIME_DIR, say) kept off standard error: the program's own line says
// what was found.
int InitVideoQuietly()
{
    const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0)
        dup2(null, STDERR_FILENO);
    if (null >= 0)
        close(null);
    const int result = SDL_Init(SDL_INIT_VIDEO);
    if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    return result;
}

}  // namespace

// The main loop's entries over SDL's event queue.
bool PlatformTakeMessage() { return TakeActivePassEvent(); }

bool PlatformAwaitMessage()
{
    SDL_Event event;
    const bool quitTaken = SDL_WaitEvent(&event) != 0 && !IsKeyboardReset(event) && Dispatch(event);
    FlushRecord();
    return quitTaken;
}

void PlatformWaitAfterFrame(std::uint32_t waitMs)
{
    // What the frame meter subtracted: float ticks, whole milliseconds only below 2^24 but
    // with an exact difference when close. Recorded so, the replay's clock (which starts
    // small) gives the same difference however long this session has run. Only across the
    // counter's wrap is it negative, and then nothing can replay it.
    const float workMs = static_cast<float>(sdlShell.lastTickRead) - static_cast<float>(sdlShell.frameStartTick);
    RecordFrame(workMs > 0.0f ? static_cast<std::uint32_t>(workMs) : 0);
    // Flushed before the wait, so a session killed in it has recorded its last frame.
    FlushRecord();
    SDL_Delay(waitMs);
}

int main(int argc, char** argv)
{
    PlatformFillStandardStreams();
    ShellOptions options;
    std::string error;
    if (!ParseShellOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "ombrel: %s\n", error.c_str());
        return badUsageStatus;
    }
    if (options.help || options.version) {
        if (options.help)
            PrintShellUsage();
        else
            std::printf("ombrel %s\n", OMBREL_VERSION);
        return FlushStandardOutput("ombrel") ? 0 : failureStatus;
    }
    // Past a file-size limit a write must fail and be reported, not kill the session.
    std::signal(SIGXFSZ, SIG_IGN);
    std::atexit(DiscardOutputsAtExit);
    // Before any window, so a destination that cannot be written is said at once, and none
    // waits for a reader (a FIFO is no destination).
    if (!OpenOutputs(options, &error)) {
        std::fprintf(stderr, "ombrel: %s\n", error.c_str());
        return badUsageStatus;
    }
    renderThreadCount = options.threads;
    const bool fullScreen = options.windowWidth == 0;

    appActive = 0;
    // A font too large for this process is no font, as on a machine without one.
    unallocatableFontIsAbsent = true;
    SDL_SetMainReady();
    // One close request means one quit, and losing the focus must not minimise the window
    // (the Windows popup stays where it is and keeps its last frame).
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // A finished buffer is shown by SDL's software renderer, onto the window's own X image:
    // no GL driver is loaded, so none can hang the program (one stuck under a process-count
    // limit kept the window black and the signals unanswered). A renderer named in
    // SDL_RENDER_DRIVER, or SDL_FRAMEBUFFER_ACCELERATION, set by the user still wins.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (DisplayNamesLaterScreen())
        SDL_SetHint(SDL_HINT_VIDEO_X11_XRANDR, "0");
    if (InitVideoQuietly() != 0) {
        std::fprintf(stderr, "ombrel: no display to open a window on: %s\n",
                     Printable(SDL_GetError(), quotedLimit).c_str());
        return noDisplayStatus;
    }
    if (DrewNowhereUnasked()) {
        std::fprintf(stderr, "ombrel: no display to open a window on (SDL found only \"%s\")\n",
                     SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "nothing");
        SDL_Quit();
        return noDisplayStatus;
    }

    EndSessionOnSignals();
    CatchLostConnection();
    dumpsAsked = !options.rawPrefix.empty() || !options.statePath.empty();

    if (fullScreen) {
        // The desktop's own size: a 0x0 full-screen-desktop window gets no mouse events on
        // some X servers.
        SDL_DisplayMode desktop;
        if (SDL_GetDesktopDisplayMode(0, &desktop) != 0)
            return Fail(failureStatus, "cannot read the desktop size");
        sdlShell.window = SDL_CreateWindow("Ombrel", 0, 0, desktop.w, desktop.h,
                                           SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS |
                                               SDL_WINDOW_ALLOW_HIGHDPI);
    } else {
        // No high-DPI request: the client area is the pixels asked for, and a scaling desktop
        // enlarges the picture rather than the frame.
        sdlShell.window = SDL_CreateWindow("Ombrel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                           options.windowWidth, options.windowHeight, 0);
    }
    if (sdlShell.window == nullptr)
        return Fail(failureStatus, "cannot create the window");
    // No SDL_RENDERER_PRESENTVSYNC: frames are paced by the pass's sleep alone.
    sdlShell.renderer = SDL_CreateRenderer(sdlShell.window, -1, SDL_RENDERER_SOFTWARE);
    if (sdlShell.renderer == nullptr)
        return Fail(failureStatus, "cannot create a renderer");

    // Real pixels, which differ from the window's size on scaled displays; taken once.
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(sdlShell.renderer, &width, &height) != 0)
        return Fail(failureStatus, "cannot read the screen size");
    // XRGB8888 is the colour buffer's own 0x00RRGGBB word, so the present converts nothing.
    sdlShell.texture =
        SDL_CreateTexture(sdlShell.renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (sdlShell.texture == nullptr)
        return Fail(failureStatus, "cannot create the screen texture");

    sdlShell.quitEventType = SDL_RegisterEvents(1);
    if (sdlShell.quitEventType == static_cast<std::uint32_t>(-1))
        sdlShell.quitEventType = SDL_USEREVENT;
    // Only key-down and key-up are read: no character events, which would each take a pass.
    SDL_StopTextInput();
    SDL_EventState(SDL_TEXTINPUT, SDL_IGNORE);
    SDL_EventState(SDL_TEXTEDITING, SDL_IGNORE);

    RecordScreenSize(width, height);

    const std::vector<std::string> fontPlaces =
        FontPlacesAfterWorkingDirectory(ExecutableDirectory(argc > 0 ? argv[0] : nullptr), installedFontDirectory);
    const StartUpResult started = StartUp(width, height, fontPlaces);
    if (started != startedUp) {
        std::fprintf(stderr, "ombrel: not enough memory %s of a %dx%d screen\n",
                     started == noFrameBuffers ? "for the frame buffers" : "to draw frames", width, height);
        SDL_Quit();
        return failureStatus;
    }
    if (!FontLoaded())
        SayNoFont(fontPlaces);

    bool mouseHeld = false;
    for (bool quitTaken = false; !quitTaken;) {
        HoldMouseWhileActive(fullScreen, &mouseHeld);
        quitTaken = RunLoopPass();
    }

    CloseRecord();
    SDL_DestroyTexture(sdlShell.texture);
    SDL_Quit();
    return WriteDumps(options) ? 0 : failureStatus;
}
