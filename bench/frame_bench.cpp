// bench/frame_bench.cpp: ombrel-bench, the real start-up and frame steps of the headless
// platform at named poses and screen sizes, reporting the median time of each step.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/median.h"
#include "bench/shading_floor.h"
#include "bench/together.h"
#include "core/display.h"
#include "app/headless/headless.h"
#include "app/session/arguments.h"
#include "app/session/dumps.h"
#include "app/startup.h"
#include "core/input.h"
#include "core/platform.h"
#include "render/render.h"
#include "scene/scene.h"
#include "text/text.h"
#include "view/view.h"

namespace {

const char usage[] =
    "usage: ombrel-bench [--threads N] [--frames N] [--size WxH]... [--pose NAME]... [--plain] [--sse2]\n"
    "                    [--lanes 4|8|16] [--png PREFIX] [--timeline] [--gap MS] [--floor] [--scaling]\n"
    "Times the frame steps at each size and pose (default 1920x1080 and 3840x2160, every pose)\n"
    "and prints the median milliseconds per frame. --threads N: 1 to %lld, every core without it.\n"
    "An option's value follows it or an '=' (--size=800x600). --plain: the\n"
    "reference loops the faster paths are checked against. --png: the last frame of each run\n"
    "goes to PREFIX-POSE-WxH.png. --lanes: that many SIMD lanes (SSE2, AVX2, AVX-512) instead of\n"
    "the processor's default, refused where it cannot run them; --sse2 is --lanes 4.\n"
    "--timeline: where each thread's time in the row bands went (median microseconds per frame).\n"
    "--gap MS: 1 to 1000 ms of sleep before each timed frame, so that the worker threads sleep\n"
    "between frames as they do when a program waits for the display.\n"
    "--floor: after each frame, the shading floor: the frame's lit pixels shaded once each with\n"
    "the same per-pixel work and nothing around it, on every lane width the processor has, on one\n"
    "thread and on every core; and the frame's time over the floor's at its own lanes and threads.\n"
    "--scaling: the frame at 1 to N threads (N from --threads, every core without it) beside N\n"
    "one-thread copies of the benchmark run side by side, the machine's own limit; one line a\n"
    "count (default pose: start).\n"
    "poses: start, off-centre, outside, wall\n";
// Exit statuses: a refused command line or destination, and results that could not be written.
constexpr int badUsageStatus = 2;
constexpr int failureStatus = 1;

// Where the rig is moved from its start place, how it is turned, and where the light goes.
struct Pose {
    const char* name;
    Vec3 eyeOffset;
    float yaw, pitch;  // radians, about the rig's up and then its right direction
    bool movesLight;
    Light light;
};

const Pose poses[] = {
    {"start", {0, 0, 0}, 0, 0, false, {}},
    // Off the cubes' common centre the outer cube shows through the inner cube's holes.
    {"off-centre", {0.55f, -0.35f, 0.3f}, 0.5f, 0.2f, false, {}},
    // Between the two cubes, looking at the inner one: its far walls from inside, the outer
    // cube around it.
    {"outside", {0.35f, -1.6f, -0.25f}, 0.3f, 0.0f, false, {}},
    // A hand's breadth from a wall that fills the screen, the light between eye and wall.
    {"wall", {0.2f, 0.8f, 0.1f}, 0, 0, true, {0.25f, 0.9f, 0.15f, 0.5f}},
};

struct Size {
    std::int32_t width, height;
};

// One line, every piece of outside text in it quoted.
[[noreturn]] void Refuse(const std::string& message)
{
    std::fprintf(stderr, "ombrel-bench: %s\n", message.c_str());
    std::exit(badUsageStatus);
}

std::string PngName(const char* prefix, const Pose& pose, const Size& size)
{
    return std::string(prefix) + "-" + pose.name + "-" + std::to_string(size.width) + "x" + std::to_string(size.height)
         + ".png";
}

// A fresh scene and frame meter, then the rig moved rigidly and turned as the mouse would
// turn it.
void PlacePose(const Pose& pose)
{
    frameMeter.smoothedFrameMs = 0;
    BuildScene();
    rigVelocity = {0, 0, 0};
    const ViewRig& rig = scene.rigPool.records[0];
    const std::int32_t all[] = {rig.eye, rig.cornerTopLeft, rig.cornerTopRight, rig.cornerBottomLeft,
                                rig.upTip, rig.forwardTip, rig.rightTip};
    for (std::int32_t slot : all)
        SetVertexPosition(slot, Add(VertexPosition(slot), pose.eyeOffset));
    TurnViewRig(pose.yaw, pose.pitch);
    if (pose.movesLight)
        scene.lightPool.records[0] = pose.light;
}

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct StepTimes {
    std::vector<double> work, frame, clear, faces, halos, figure;
    std::vector<BandTimes> bands;  // with --timeline
};

// One frame's steps as RenderFrame noted them (frameTiming), in milliseconds; work is the
// frame meter's interval. The fast path clears each row just before drawing it and blends the
// glows over it just after, so its clear and halos are inside its faces.
void AddSteps(const FrameTiming& timing, bool plain, StepTimes* times)
{
    const double* at = timing.at;
    const double drawFrom = plain ? at[buffersCleared] : at[rigMoved];
    const double drawn = plain ? at[facesDrawn] : at[halosDrawn];
    times->work.push_back((at[halosDrawn] - at[frameStarted]) / 1000);
    times->clear.push_back((drawFrom - at[rigMoved]) / 1000);
    times->faces.push_back((drawn - drawFrom) / 1000);
    times->halos.push_back((at[halosDrawn] - drawn) / 1000);
    times->figure.push_back((at[figureShown] - at[halosDrawn]) / 1000);
}

// Per thread and summed over the threads, the medians over the frames of where the row
// bands' time went: the serial setup, each thread's wait for its start, its groups' steps,
// and its idling from its end until the call returns, which is what the threads' spread
// costs. A thread that did not start before the work was all taken had no part in a frame
// (its processor was busy elsewhere) and is left out of that frame's sums.
void PrintTimeline(const std::vector<BandTimes>& frames)
{
    if (frames.empty())
        return;
    const int threads = frames.front().threads;
    std::vector<double> setup, call, busy, starting, idle, parts;
    for (const BandTimes& f : frames) {
        setup.push_back(f.handOff);
        call.push_back(f.returned - f.handOff);
        double b = 0, s = 0, i = 0;
        int took = 0;
        for (int t = 0; t < threads; t++) {
            if (f.thread[t].end == 0)
                continue;
            took++;
            b += f.thread[t].clear + f.thread[t].faces + f.thread[t].out;
            s += f.thread[t].start - f.handOff;
            i += f.returned - f.thread[t].end;
        }
        busy.push_back(b);
        starting.push_back(s);
        idle.push_back(i);
        parts.push_back(took);
    }
    std::printf("  bands on %d thread(s), %.0f taking part: setup %.1f us, then %.1f us on the threads; summed over"
                " them: busy %.0f, waiting to start %.0f, idle at the end %.0f\n",
                threads, Median(parts), Median(setup), Median(call), Median(busy), Median(starting), Median(idle));
    for (int t = 0; t < threads; t++) {
        std::vector<double> start, end, clear, faces, out, groups;
        for (const BandTimes& f : frames) {
            const BandThreadTimes& th = f.thread[t];
            if (th.end == 0)
                continue;
            start.push_back(th.start - f.handOff);
            end.push_back(f.returned - th.end);
            clear.push_back(th.clear);
            faces.push_back(th.faces);
            out.push_back(th.out);
            groups.push_back(th.groups);
        }
        if (start.empty()) {
            std::printf("    thread %2d: no part in any frame\n", t);
            continue;
        }
        std::printf("    thread %2d: in %3zu frames, starts %6.1f, groups %3.0f: clear %7.1f faces %8.1f out %7.1f, idle at the end %6.1f\n",
                    t, start.size(), Median(start), Median(groups), Median(clear), Median(faces), Median(out), Median(end));
    }
}

// The median of frames whole frames, as the main loop calls them.
double TimeFrames(std::int64_t frames)
{
    std::vector<double> ms;
    for (std::int64_t n = 0; n < frames; n++) {
        Clock::time_point start = Clock::now();
        RenderFrame();
        ms.push_back(Ms(start, Clock::now()));
    }
    return Median(ms);
}

// The shading floor of the pose just drawn, a line per lane width: one thread and every
// core; then this run's frame over the floor at the run's own lanes and threads.
void PrintFloor(double frameMs, int rounds)
{
    int cores = PlatformCoreCount();
    cores = cores < maxRenderThreads ? cores : maxRenderThreads;
    const int lanes = RenderLanesInUse();
    const int threads = RenderThreadsInUse();
    const ShadingFloor floor = MeasureShadingFloor(rounds, cores);
    if (floor.figures.empty()) {
        std::printf("  floor: none, this build has no SIMD shading\n");
        return;
    }
    double own = 0;
    for (const FloorFigure& f : floor.figures) {
        std::printf("  floor %2d lanes: 1 thread %7.3f, %2d threads %7.3f ms; %lld pixels lit, %s\n", f.lanes,
                    f.oneThreadMs, f.threads, f.threadsMs, static_cast<long long>(floor.pixels),
                    floor.sameBits ? "the same bits as the frame's faces" : "NOT the bits of the frame's faces");
        if (f.lanes == lanes)
            own = threads == 1 ? f.oneThreadMs : (threads == f.threads ? f.threadsMs : 0);
    }
    if (own > 0)
        std::printf("  frame / floor at %d lanes, %d thread(s): %.2f\n", lanes, threads, frameMs / own);
    std::fflush(stdout);
}

// --scaling: at each size and pose, for every count from 1 to most, the frame drawn by that
// many threads beside that many one-thread copies of this program run side by side. The
// copies' summed rate over the one-thread frame's is the most the machine gives that many
// separate renders, which the threads' speed-up is set against.
int RunScaling(const std::vector<Size>& sizes, const std::vector<const Pose*>& chosen, int most,
               std::int64_t frames)
{
    const int cores = PlatformCoreCount();
    if (most <= 0)
        most = cores < maxRenderThreads ? cores : maxRenderThreads;
    renderThreadCount = most;
    std::printf("ombrel-bench: scaling from 1 to %d thread(s) on %d cores, %d SIMD lanes, %ld frames after 5"
                " warm-up, median ms per frame\n",
                most, cores, RenderLanesInUse(), static_cast<long>(frames));
    std::printf("scaling size pose threads thread_ms speedup copies_ms limit share\n");
    if (!FlushStandardOutput("ombrel-bench"))
        return failureStatus;
    for (const Size& size : sizes) {
        char sizeText[32];
        std::snprintf(sizeText, sizeof sizeText, "%dx%d", size.width, size.height);
        for (const Pose* pose : chosen) {
            ResetHeadlessPlatform();
            renderThreadCount = most;
            if (StartUp(size.width, size.height, {}) != startedUp)
                Refuse("cannot start up at " + std::string(sizeText));
            headlessTickStep = 16;
            PlacePose(*pose);
            double oneThread = 0;
            for (int t = 1; t <= most; t++) {
                renderThreadCount = t;
                for (int n = 0; n < 5; n++)
                    RenderFrame();
                const double threadMs = TimeFrames(frames);
                std::vector<std::string> args = {"--threads", "1", "--frames", std::to_string(frames), "--size",
                                                 sizeText, "--pose", pose->name};
                if (renderVectorLanes != 0) {
                    args.push_back("--lanes");
                    args.push_back(std::to_string(RenderLanesInUse()));
                }
                std::vector<double> copies;
                std::string error;
                if (!RunTogether(t, args, &copies, &error))
                    Refuse(error);
                // Both set against the one-thread frame of this process: a copy draws the same
                // frames the same way, and one baseline keeps one round's noise out of the other.
                double rate = 0;
                if (t == 1)
                    oneThread = threadMs;
                for (double ms : copies)
                    rate += oneThread / ms;
                const double speedup = oneThread / threadMs;
                std::printf("scaling %s %s %d %.3f %.2f %.3f %.2f %.3f\n", sizeText, pose->name, t, threadMs, speedup,
                            Median(copies), rate, speedup / rate);
                if (!FlushStandardOutput("ombrel-bench"))
                    return failureStatus;
            }
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    PlatformFillStandardStreams();
    std::int64_t threads = 0;  // every core
    std::int64_t frames = 60;
    std::int64_t gapMs = 0;
    bool plain = false;
    bool timeline = false;
    const char* pngPrefix = nullptr;
    std::vector<Size> sizes;
    std::vector<const Pose*> chosen;
    bool floor = false;
    bool scaling = false;
    int readyFd = -1, goFd = -1;  // a copy run side by side by --scaling
    static const char* const valued[] = {"--threads", "--frames", "--size", "--pose", "--png", "--lanes", "--gap",
                                         "--together", nullptr};
    for (int i = 1; i < argc; i++) {
        CommandOption option;
        if (!NextOption(argc, argv, &i, valued, &option))
            Refuse("option " + Quoted(option.name) + " needs a value");
        const std::string& arg = option.name;
        const char* value = option.value;
        if (!option.takesValue && value != nullptr && (arg == "--help" || arg == "--sse2" || arg == "--plain" || arg == "--timeline"
                                                        || arg == "--floor" || arg == "--scaling"))
            Refuse("option " + Quoted(arg) + " takes no value");
        if (arg == "--help" || arg == "-h") {
            std::printf(usage, static_cast<long long>(maxThreadCount));
            return FlushStandardOutput("ombrel-bench") ? 0 : failureStatus;
        } else if (arg == "--threads") {
            if (!ParseCount(value, maxThreadCount, &threads))
                Refuse("bad thread count " + Quoted(value) + " (want 1 to " + std::to_string(maxThreadCount) + ")");
        } else if (arg == "--frames") {
            if (!ParseCount(value, 100000, &frames))
                Refuse("bad frame count " + Quoted(value) + " (want 1 to 100000)");
        } else if (arg == "--gap") {
            if (!ParseCount(value, 1000, &gapMs))
                Refuse("bad gap " + Quoted(value) + " (want 1 to 1000 ms)");
        } else if (arg == "--size") {
            Size size;
            if (!ParseSize(value, 16384, &size.width, &size.height))
                Refuse("bad size " + Quoted(value) + " (want WxH, each 1 to 16384)");
            sizes.push_back(size);
        } else if (arg == "--pose") {
            const Pose* found = nullptr;
            for (const Pose& pose : poses) {
                if (std::strcmp(pose.name, value) == 0)
                    found = &pose;
            }
            if (found == nullptr)
                Refuse("unknown pose " + Quoted(value) + " (want start, off-centre, outside or wall)");
            chosen.push_back(found);
        } else if (arg == "--png") {
            pngPrefix = value;
        } else if (arg == "--sse2") {
            renderVectorLanes = 4;
        } else if (arg == "--lanes") {
            const std::string text = value;
            if (text != "4" && text != "8" && text != "16")
                Refuse("bad lane count " + Quoted(text) + " (want 4, 8 or 16)");
            renderVectorLanes = std::atoi(text.c_str());
            if (RenderLanesInUse() != renderVectorLanes)
                Refuse("this processor cannot run " + text + " lanes");
        } else if (arg == "--plain") {
            plain = true;
        } else if (arg == "--timeline") {
            timeline = true;
        } else if (arg == "--floor") {
            floor = true;
        } else if (arg == "--scaling") {
            scaling = true;
        } else if (arg == "--together") {
            if (!ParseTogether(value, &readyFd, &goFd))
                Refuse("bad descriptors " + Quoted(value));
        } else {
            Refuse("unknown argument " + Quoted(argv[i]) + " (ombrel-bench --help lists the options)");
        }
    }
    if (sizes.empty())
        sizes = {{1920, 1080}, {3840, 2160}};
    if (chosen.empty()) {
        for (const Pose& pose : poses)
            if (!scaling || std::strcmp(pose.name, "start") == 0)
                chosen.push_back(&pose);
    }
    if (scaling) {
        if (plain || floor || timeline || pngPrefix != nullptr || gapMs > 0)
            Refuse("--scaling takes only --threads, --frames, --size, --pose and --lanes");
        return RunScaling(sizes, chosen, static_cast<int>(threads), frames);
    }
    const bool together = readyFd >= 0;

    // Every destination is checked before the first measurement, so a folder that cannot be
    // written costs no time; each picture is then written after its own run.
    if (pngPrefix != nullptr) {
        std::string error;
        std::vector<Dump> destinations;
        bool writable = PngSupported(&error);
        for (const Size& size : sizes) {
            for (const Pose* pose : chosen) {
                // A size or pose given twice is measured twice, its picture written over.
                const std::string name = PngName(pngPrefix, *pose, size);
                bool seen = false;
                for (const Dump& dump : destinations)
                    seen = seen || dump.path == name;
                writable = writable && (seen || OpenDump(&destinations, name, &error));
            }
        }
        DiscardDumps(&destinations);
        if (!writable)
            Refuse(error);
    }

    renderThreadCount = static_cast<int>(threads);
    renderPlainPath = plain;
    int warmUp = frames < 5 ? 1 : 5;
    for (const Size& size : sizes) {
        ResetHeadlessPlatform();
        switch (StartUp(size.width, size.height, {})) {
        case noFrameBuffers: Refuse("cannot allocate frame buffers");
        case noFrameMemory: Refuse("cannot allocate the frames' working memory");
        case startedUp: break;
        }
        // After the first start-up, whose screen height bounds the threads a frame can use.
        if (&size == &sizes.front() && !together) {
            if (plain)
                std::printf("ombrel-bench: plain path (one thread, reference loops)");
            else
                std::printf("ombrel-bench: %d thread(s) of %d cores, %d SIMD lanes", RenderThreadsInUse(),
                            PlatformCoreCount(), RenderLanesInUse());
            std::printf(", %ld frames after %d warm-up, median ms per frame\n", static_cast<long>(frames), warmUp);
            std::printf("%-10s %-10s %8s %8s %8s %8s %8s %8s\n", "size", "pose", "work", "frame", "clear",
                        plain ? "faces" : "bands", "halos", "figure");
        }
        // A steady 16 ms of virtual work per frame, so the figure has digits to draw.
        headlessTickStep = 16;
        for (const Pose* pose : chosen) {
            PlacePose(*pose);
            StepTimes times;
            // Grown once, before the timed frames: a larger block freed mid-run would be given
            // back to the system, which stops every thread to drop the mapping.
            if (timeline)
                times.bands.reserve(static_cast<std::size_t>(frames));
            for (int n = 0; n < warmUp; n++)
                RenderFrame();
            if (together) {
                WaitForTheOthers(readyFd, goFd);
                std::printf("together %.3f\n", TimeFrames(frames));
                return FlushStandardOutput("ombrel-bench") ? 0 : failureStatus;
            }
            // The whole frame as the main loop calls it, and its steps as it notes them.
            const auto gap = std::chrono::milliseconds(gapMs);
            BandTimes bands;
            FrameTiming timing = {};
            timing.bands = timeline ? &bands : nullptr;
            frameTiming = &timing;
            for (long n = 0; n < frames; n++) {
                if (gapMs > 0)
                    std::this_thread::sleep_for(gap);
                Clock::time_point start = Clock::now();
                RenderFrame();
                times.frame.push_back(Ms(start, Clock::now()));
                AddSteps(timing, plain || RenderLanesInUse() == 0, &times);
                if (timeline)
                    times.bands.push_back(bands);
            }
            frameTiming = nullptr;
            char sizeText[32];
            std::snprintf(sizeText, sizeof sizeText, "%dx%d", size.width, size.height);
            char clearText[16] = "-";
            char halosText[16] = "-";
            if (plain) {
                std::snprintf(clearText, sizeof clearText, "%.3f", Median(times.clear));
                std::snprintf(halosText, sizeof halosText, "%.3f", Median(times.halos));
            }
            std::printf("%-10s %-10s %8.3f %8.3f %8s %8.3f %8s %8.3f\n", sizeText, pose->name,
                        Median(times.work), Median(times.frame), clearText, Median(times.faces), halosText,
                        Median(times.figure));
            PrintTimeline(times.bands);
            // Results that cannot be written are no results: stopped at once, status 1.
            if (!FlushStandardOutput("ombrel-bench"))
                return failureStatus;
            std::string error;
            if (pngPrefix != nullptr && !WritePng(PngName(pngPrefix, *pose, size).c_str(), &error))
                Refuse(error);
            // Last: it leaves the frame buffers holding the faces alone.
            if (floor)
                PrintFloor(Median(times.frame), frames < 30 ? static_cast<int>(frames) : 30);
        }
    }
    return FlushStandardOutput("ombrel-bench") ? 0 : failureStatus;
}
