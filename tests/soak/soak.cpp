// tests/soak/soak.cpp: ombrel-soak, the program's own start-up and frame loop run for up to a
// million frames at tiny screen sizes, fed by a seeded random stream of window events. Built
// with the sanitizers by scripts/fuzz.sh; any report, or a broken invariant, stops it.
//
// The ring texture and the glyph strip are moved into read-only pages between 8 GiB guard
// regions for the run, so any texel or glyph read outside them faults at once, however far
// out it lands, and any write to them faults too.
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/display.h"
#include "app/headless/headless.h"
#include "app/startup.h"
#include "core/input.h"
#include "render/render.h"
#include "scene/scene.h"
#include "tests/fuzz/guarded_copy.h"
#include "text/text.h"
#include "view/view.h"

namespace {

struct ScreenSize {
    std::int32_t width, height;
};
constexpr ScreenSize sizes[] = {{64, 48}, {7, 5}, {1, 1}};
// A run is one start of the program; each ends after up to this many frames (fewer at
// random, so that both fresh and long-flown rigs are soaked) and a new one starts.
constexpr std::int64_t maxFramesPerRun = 20000;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "ombrel-soak: FAILED: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// splitmix64: the same stream from the same seed on every machine.
struct Random {
    std::uint64_t state;
    std::uint64_t Next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n - 1
    std::uint64_t Below(std::uint64_t n) { return Next() % n; }
    std::int64_t Between(std::int64_t low, std::int64_t high)
    {
        return low + static_cast<std::int64_t>(Below(static_cast<std::uint64_t>(high - low) + 1));
    }
};

struct Totals {
    std::int64_t frames = 0;
    std::int64_t passes = 0;
    std::int64_t events = 0;
    std::int64_t runs = 0;
    std::int64_t quits = 0;  // Escape while active: the real program would end here
    std::int64_t tickWraps = 0;
    std::int64_t highKeyCodes = 0;
    std::int64_t hugeSteps = 0;
    std::int64_t nonFiniteRestarts = 0;
    std::int64_t figureFrames = 0;  // frames whose meter had a figure to draw
    std::int64_t shadedFrames = 0;  // frames in which some face pixel was drawn
    std::int64_t plainFrames = 0;  // frames drawn by the reference loops, not the fast path
    std::uint64_t checksum = 0;
};

constexpr int lightKeyCodes[] = {'W', 'S', 'A', 'D', 'Q', 'E', 'R', 'F'};

// One window event into one input rule, as a platform's event pump would deliver it.
// The largest cursor travel of the current run.
std::int64_t runMouseRange;

void SendRandomEvent(Random& random, Totals& totals)
{
    totals.events++;
    const std::uint64_t pick = random.Below(100);
    if (pick < 20) {
        KeyDown(static_cast<std::uint64_t>(lightKeyCodes[random.Below(8)]));
    } else if (pick < 40) {
        KeyUp(static_cast<std::uint64_t>(lightKeyCodes[random.Below(8)]));
    } else if (pick < 45) {
        KeyDown(random.Below(256));
    } else if (pick < 50) {
        KeyUp(random.Below(256));
    } else if (pick < 53) {
        // Only another program sends these; a platform's code may be any width.
        totals.highKeyCodes++;
        KeyDown(random.Below(2) ? 256 + random.Below(65536) : random.Next() | 256);
    } else if (pick < 55) {
        totals.highKeyCodes++;
        KeyUp(random.Below(2) ? 256 + random.Below(65536) : random.Next() | 256);
    } else if (pick < 58) {
        KeyDown(escapeKey);
    } else if (pick < 61) {
        KeyUp(escapeKey);
    } else if (pick < 76) {
        // Cursor travel since the last warp: mostly small, sometimes across the screen,
        // rarely absurd (a warp lost, a driver glitch). A turn takes any step; a slide across
        // the screen throws the eye out of the cubes, and an absurd one so far that the rig's
        // float offsets collapse (which ends the run, see Run), so each run caps its slides.
        std::int64_t range = 3;
        const std::uint64_t kind = random.Below(1000);
        if (kind >= (rotateMode ? 950 : 998)) {
            range = 1000000000;
        } else if (kind >= 900) {
            range = 4000;
        } else if (kind >= 700) {
            range = 50;
        }
        if (!rotateMode && range > runMouseRange)
            range = runMouseRange;
        if (range == 1000000000)
            totals.hugeSteps++;
        headlessCursorX = centreX + static_cast<int>(random.Between(-range, range));
        headlessCursorY = centreY + static_cast<int>(random.Between(-range, range));
        MouseMoved();
    } else if (pick < 82) {
        RightButtonDown();
    } else if (pick < 88) {
        RightButtonUp();
    } else if (pick < 90) {
        FocusLost();
    } else {
        // The work of each frame from now on: 0 to 5 seconds by the tick counter.
        const std::uint64_t kind = random.Below(4);
        headlessTickStep = kind == 0 ? 0 : static_cast<std::uint32_t>(kind == 1 ? random.Below(40) : random.Below(5001));
    }
}

bool Finite(const Vertex& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool RigFinite()
{
    for (std::int32_t i = 0; i < scene.vertexPool.count; i++) {
        if (!Finite(scene.vertexPool.records[i]))
            return false;
    }
    const Light& light = scene.lightPool.records[0];
    return std::isfinite(light.x) && std::isfinite(light.y) && std::isfinite(light.z) && std::isfinite(light.power);
}

// What every frame must leave: colour words whose top byte is 0 (clear, halo, digits) or 1
// (a shaded face), and depths never below the clear value nor undefined.
void CheckFrame(Totals& totals)
{
    std::uint64_t sum = totals.checksum;
    bool shaded = false;
    for (std::int32_t i = 0; i < pixelCount; i++) {
        const std::uint32_t word = frameBuffers.colourBuffer[i];
        const float depth = frameBuffers.depthBuffer[i];
        if ((word >> 24) > 1)
            Fail("frame " + std::to_string(totals.frames) + ": colour word with top byte above 1");
        if (!(depth >= 0.001f))
            Fail("frame " + std::to_string(totals.frames) + ": depth below the clear value or not a number");
        shaded = shaded || (word >> 24) == 1;
        sum = (sum ^ word) * 0x100000001B3ull;
    }
    totals.checksum = sum;
    if (shaded)
        totals.shadedFrames++;
}

// One start of the program at one size, then frames until the run's share is done.
void Run(const ScreenSize& size, std::int64_t frames, Random& random, Totals& totals, bool alignEnd)
{
    totals.runs++;
    ResetProgramState();
    // Each start picks one of the renderer's paths; all of them must hold up alike.
    renderPlainPath = random.Below(4) == 0;
    // Each width the processor lacks falls back to the next narrower one it has.
    const int laneChoices[] = {4, 8, 16, 0};
    renderVectorLanes = laneChoices[random.Below(4)];
    renderThreadCount = 1 + static_cast<int>(random.Below(3));
    if (StartUp(size.width, size.height, {OMBREL_ASSETS_DIR "/"}) != startedUp)
        Fail("cannot allocate the frame buffers or the frames' working memory");
    if (digitFont.glyphStrip == nullptr)
        Fail("the shipped font did not load from " OMBREL_ASSETS_DIR);
    const std::uint64_t wildness = random.Below(10);
    runMouseRange = wildness < 4 ? 3 : wildness < 7 ? 50 : wildness < 9 ? 4000 : 1000000000;
    // Close enough to the wrap of the 32-bit tick counter that most runs cross it.
    headlessTick = 0xFFFFFFFFu - static_cast<std::uint32_t>(random.Below(60000));

    std::uint32_t* ownTexels = ringTexture.texels;
    std::uint32_t* ownStrip = digitFont.glyphStrip;
    const std::size_t stripWords =
        static_cast<std::size_t>(digitFont.glyphCount) * digitFont.glyphHeight * digitFont.glyphWidth;
    GuardedBlock texels = GuardedCopy(ownTexels, std::size_t{ringTextureSize} * ringTextureSize * 4, alignEnd);
    GuardedBlock strip = GuardedCopy(ownStrip, stripWords * 4, alignEnd);
    ringTexture.texels = static_cast<std::uint32_t*>(texels.data);
    digitFont.glyphStrip = static_cast<std::uint32_t*>(strip.data);

    std::int64_t done = 0;
    while (done < frames) {
        totals.passes++;
        if (appActive != 0) {
            // An active pass: at most one event, then one frame.
            if (random.Below(2) == 0)
                SendRandomEvent(random, totals);
            const std::uint32_t before = headlessTick;
            RenderFrame();
            if (headlessTick < before)
                totals.tickWraps++;
            if (frameMeter.smoothedFrameMs > 0 && 1000.0f / frameMeter.smoothedFrameMs < 2147483648.0f)
                totals.figureFrames++;
            done++;
            totals.frames++;
            if (renderPlainPath)
                totals.plainFrames++;
            CheckFrame(totals);
            if (!RigFinite()) {
                // The rig has flown beyond float range; the program can draw nothing more
                // of interest, so it is started again.
                totals.nonFiniteRestarts++;
                break;
            }
        } else {
            // An inactive pass blocks for one event and renders nothing.
            SendRandomEvent(random, totals);
        }
        if (headlessQuitPosted) {
            // The real loop would end on the quit; here the event stream goes on, so that a
            // held Escape and the next key-down are soaked too.
            totals.quits++;
            headlessQuitPosted = false;
        }
    }

    ringTexture.texels = ownTexels;
    digitFont.glyphStrip = ownStrip;
    ReleaseGuarded(texels);
    ReleaseGuarded(strip);
}

bool ParseCount(const char* text, std::uint64_t* value)
{
    char* end = nullptr;
    if (*text < '0' || *text > '9')
        return false;
    *value = std::strtoull(text, &end, 10);
    return *end == '\0';
}

}  // namespace

int main(int argc, char** argv)
{
    std::uint64_t frames = 1000000;
    std::uint64_t seed = 1;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if ((arg == "--frames" || arg == "--seed") && i + 1 < argc) {
            if (!ParseCount(argv[++i], arg == "--frames" ? &frames : &seed)) {
                std::fprintf(stderr, "ombrel-soak: bad number '%s'\n", argv[i]);
                return 2;
            }
        } else {
            std::fprintf(stderr, "usage: ombrel-soak [--frames N] [--seed S]\n");
            return 2;
        }
    }

    Random random{seed};
    Totals totals;
    const auto start = std::chrono::steady_clock::now();
    const std::int64_t sizeCount = sizeof sizes / sizeof sizes[0];
    bool alignEnd = false;
    for (std::int64_t s = 0; s < sizeCount; s++) {
        // The first size takes the remainder, so the shares add up to the frames asked for.
        std::int64_t share = static_cast<std::int64_t>(frames) / sizeCount;
        if (s == 0)
            share += static_cast<std::int64_t>(frames) % sizeCount;
        const std::int64_t sizeStart = totals.frames;
        while (totals.frames - sizeStart < share) {
            const std::int64_t left = share - (totals.frames - sizeStart);
            const std::int64_t length = random.Between(100, maxFramesPerRun);
            Run(sizes[s], left < length ? left : length, random, totals, alignEnd);
            alignEnd = !alignEnd;
        }
        std::printf("ombrel-soak: %dx%d: %" PRId64 " frames\n", sizes[s].width, sizes[s].height,
                    totals.frames - sizeStart);
        std::fflush(stdout);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("ombrel-soak: seed %" PRIu64 ": %" PRId64 " frames (%" PRId64 " on the reference path) in %" PRId64 " runs, %" PRId64 " passes, %" PRId64
                " events (%" PRId64 " key codes of 256 and above, %" PRId64 " huge mouse steps), %" PRId64
                " quits ignored, %" PRId64 " tick counter wraps, %" PRId64 " frames with a figure, %" PRId64
                " with a shaded face pixel, %" PRId64 " restarts after a non-finite rig; checksum %016" PRIx64 "; %.1f s\n",
                seed, totals.frames, totals.plainFrames, totals.runs, totals.passes, totals.events, totals.highKeyCodes,
                totals.hugeSteps, totals.quits, totals.tickWraps, totals.figureFrames, totals.shadedFrames, totals.nonFiniteRestarts,
                totals.checksum, seconds);
    std::printf("ombrel-soak: no fault\n");
    return 0;
}
