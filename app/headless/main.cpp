// app/headless/main.cpp: ombrel-headless, the programs' one start-up and real frames without
// a window, driven by a script and dumped to PNG, raw and state files, or every frame as a
// video.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/headless/headless.h"
#include "app/headless/video.h"
#include "app/main_loop.h"
#include "app/session/arguments.h"
#include "app/session/dumps.h"
#include "app/session/font_search.h"
#include "app/startup.h"
#include "core/memory.h"
#include "core/platform.h"
#include "render/render.h"
#include "text/text.h"

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

const char usage[] =
    "usage: ombrel-headless [--size WxH] [--png FILE] [--raw PREFIX] [--state FILE] [--threads N]\n"
    "                       [--video FILE [--fps N] [--crf N] [--quality N] [--from N] [--to N]] [SCRIPT]\n"
    "       ombrel-headless --help\n"
    "SCRIPT is a file of commands, or - for standard input; without one a single frame is drawn.\n"
    "--png, --raw and --state dump the last frame; --video writes every frame, each shown for its\n"
    "tick plus the 30 ms every program sleeps after a frame, as .mp4 (H.264), .webm (VP9),\n"
    ".mkv (FFV1, lossless), .gif or .webp (animated):\n"
    "  --fps N      a constant N frames a second, frames repeated or dropped by their times\n"
    "  --crf N      .mp4's constant rate factor, 0 to 51 (20), or .webm's, 0 to 63 (32)\n"
    "  --quality N  .webp's quality, 0 to 100 (75)\n"
    "  --from N, --to N  only the script's frames N to N, counted from 1\n"
    "A run whose frames take longer than a second shows its progress on a terminal and ends with\n"
    "one summary line; Ctrl-C stops it and leaves no file.\n";

// The run's output files while they are being made; a refusal removes them.
std::vector<Dump> dumps;

// A render's progress: on a terminal, one line rewritten in place a few times a second once
// the render has taken a second; at the end, one summary line wherever standard error goes.
struct Progress {
    using Clock = std::chrono::steady_clock;
    Clock::time_point start = Clock::now();
    Clock::time_point shownAt = start;
    bool terminal = false;
    bool lineShown = false;
    std::int64_t total = 0;  // 0 when a script read as it arrives has not ended yet
    std::int64_t done = 0;

    double Seconds(Clock::time_point at) const { return std::chrono::duration<double>(at - start).count(); }

    void FrameDone()
    {
        done++;
        if (!terminal)
            return;
        const Clock::time_point now = Clock::now();
        if (Seconds(now) < 1.0 || std::chrono::duration<double>(now - shownAt).count() < 0.25)
            return;
        shownAt = now;
        const double rate = static_cast<double>(done) / Seconds(now);
        char left[64] = "";
        if (total > 0)
            std::snprintf(left, sizeof left, " of %lld, %.1f frames/s, %.0f s left", static_cast<long long>(total), rate,
                          static_cast<double>(total - done) / rate);
        else
            std::snprintf(left, sizeof left, ", %.1f frames/s", rate);
        std::fprintf(stderr, "\r\033[Kombrel-headless: frame %lld%s", static_cast<long long>(done), left);
        std::fflush(stderr);
        lineShown = true;
    }

    // Before any other line: the progress line makes way for it.
    void Clear()
    {
        if (lineShown)
            std::fputs("\r\033[K", stderr);
        lineShown = false;
    }

    void Summary(const std::string& wrote)
    {
        const double seconds = Seconds(Clock::now());
        Clear();
        if (seconds >= 1.0)
            std::fprintf(stderr, "ombrel-headless: %lld frames in %.1f s (%.1f frames/s)%s\n", static_cast<long long>(done),
                         seconds, static_cast<double>(done) / seconds, wrote.c_str());
    }
};
Progress progress;

// Every piece of outside text in a message has gone through Printable, so this is one line.
[[noreturn]] void Stop(int status, const std::string& message)
{
    AbandonVideo();
    DiscardDumps(&dumps);
    progress.Clear();
    std::fprintf(stderr, "ombrel-headless: %s\n", message.c_str());
    std::exit(status);
}

[[noreturn]] void Refuse(const std::string& message) { Stop(2, message); }

volatile std::sig_atomic_t interrupted = 0;
void Interrupt(int) { interrupted = 1; }

// Run at any exit: a start-up allocation that stops the program must not leave the
// temporaries behind either. After a commit there are none left.
void DiscardDumpsAtExit() { DiscardDumps(&dumps); }

// How a run goes through its script's frames: each frame's time, and which frames go into
// the video.
struct Run {
    bool video = false;
    std::int64_t from = 1, to = 0x7FFFFFFFFFFFFFFF;
    std::int64_t frameNumber = 0;  // frames drawn so far
    std::int64_t clockMs = 0;  // when the next frame starts
    std::int64_t videoStartMs = -1;  // the first video frame's start; -1 before it
    std::int64_t videoEndMs = 0;  // the last video frame's end, from videoStartMs
    bool pastEnd = false;  // past --to with nothing else to dump: the rest need not be drawn
    bool dumpsLast = false;  // the last frame is dumped, so every frame is drawn
};
Run run;

void CountFrames(const ScriptCommand& command, void* total)
{
    if (command.kind == ScriptCommand::frame)
        *static_cast<std::int64_t*>(total) += command.first;
}

void StopIfInterrupted()
{
    if (interrupted != 0)
        Stop(130, "stopped at frame " + std::to_string(run.frameNumber) + " by an interrupt; no file written");
}

void TakeCommand(const ScriptCommand& command, void*)
{
    if (command.kind != ScriptCommand::frame) {
        RunScriptCommand(command);
        return;
    }
    for (std::int64_t n = 0; n < command.first && !run.pastEnd; n++) {
        RenderFrame();
        run.frameNumber++;
        const std::int64_t startMs = run.clockMs;
        // A frame is on screen for its own work (the script's tick) and the wait after it.
        run.clockMs += static_cast<std::int64_t>(headlessTickStep) + passWaitMs;
        if (run.video && run.frameNumber >= run.from && run.frameNumber <= run.to) {
            if (run.videoStartMs < 0)
                run.videoStartMs = startMs;
            if (!AddVideoFrame(ScreenFrame(), startMs - run.videoStartMs)) {
                std::string error;
                FinishVideo(0, &error);
                Stop(1, error);
            }
            run.videoEndMs = run.clockMs - run.videoStartMs;
        }
        run.pastEnd = run.video && !run.dumpsLast && run.frameNumber >= run.to;
        progress.FrameDone();
        StopIfInterrupted();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    PlatformFillStandardStreams();
#ifdef SIGXFSZ
    // Past a file-size limit a write should fail and be reported, not kill the process and
    // leave a cut-short file behind.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    outOfMemoryStatus = 2;
    unallocatableFontIsAbsent = true;
    std::atexit(DiscardDumpsAtExit);
    // Ctrl-C between two frames: the run stops there and its temporaries go with it.
    std::signal(SIGINT, Interrupt);
    progress.terminal = isatty(fileno(stderr)) != 0;
    std::string error;
    std::string sizeText = "1920x1080";
    const char* pngPath = nullptr;
    const char* rawPrefix = nullptr;
    const char* statePath = nullptr;
    const char* scriptPath = nullptr;
    std::int64_t threads = 0;  // every core
    VideoSettings video;
    std::string videoOnly;  // a video option given, for the refusal when --video is not

    static const char* const valued[] = {"--size", "--png", "--raw", "--state", "--threads", "--video", "--fps",
                                         "--crf", "--quality", "--from", "--to", nullptr};
    for (int i = 1; i < argc; i++) {
        CommandOption option;
        if (!NextOption(argc, argv, &i, valued, &option))
            Refuse("option " + Quoted(option.name) + " needs a value");
        const std::string& arg = option.name;
        const char* value = option.value;
        if (arg == "--help" || arg == "-h") {
            if (value != nullptr)
                Refuse("option " + Quoted(arg) + " takes no value");
            std::fputs(usage, stdout);
            return FlushStandardOutput("ombrel-headless") ? 0 : 1;
        } else if (arg == "--size") {
            sizeText = value;
        } else if (arg == "--png") {
            pngPath = value;
        } else if (arg == "--raw") {
            rawPrefix = value;
        } else if (arg == "--state") {
            statePath = value;
        } else if (arg == "--threads") {
            if (!ParseCount(value, maxThreadCount, &threads))
                Refuse("bad thread count " + Quoted(value) + " (want 1 to " + std::to_string(maxThreadCount) + ")");
        } else if (arg == "--video") {
            video.path = value;
            run.video = true;
        } else if (arg == "--fps") {
            if (!ParseCount(value, 1000, &video.fps))
                Refuse("bad frame rate " + Quoted(value) + " (want 1 to 1000)");
            videoOnly = arg;
        } else if (arg == "--crf" || arg == "--quality") {
            // 0 is a setting of its own here (lossless H.264), below ParseCount's floor. The
            // codec's own range is checked with the rest of the video's settings.
            const bool zero = std::strcmp(value, "0") == 0;
            std::int64_t setting = 0;
            if (!zero && !ParseCount(value, 100, &setting))
                Refuse("bad " + arg + " " + Quoted(value) + " (want 0 to 100)");
            (arg == "--crf" ? video.crf : video.quality) = setting;
            videoOnly = arg;
        } else if (arg == "--from" || arg == "--to") {
            if (!ParseCount(value, 0x7FFFFFFF, arg == "--from" ? &run.from : &run.to))
                Refuse("bad frame number " + Quoted(value) + " for " + arg + " (want 1 to 2147483647)");
            videoOnly = arg;
        } else if (arg.size() > 1 && arg[0] == '-') {
            Refuse("unknown option " + Quoted(argv[i]) + " (--help lists them)");
        } else if (scriptPath != nullptr) {
            Refuse("only one script may be given");
        } else {
            scriptPath = argv[i];
        }
    }

    std::int32_t width, height;
    if (!ParseSize(sizeText, 0x7FFFFFFF, &width, &height))
        Refuse("bad size " + Quoted(sizeText) + " (want WxH, both at least 1)");
    if (!run.video && !videoOnly.empty())
        Refuse("option " + Quoted(videoOnly) + " is for --video, which is not given");
    if (run.from > run.to)
        Refuse("--from " + std::to_string(run.from) + " is after --to " + std::to_string(run.to));
    video.threads = static_cast<int>(threads);
    if (run.video && (!VideoSupported(&error) || !CheckVideo(video, width, height, &error)))
        Refuse(error);

    // A script that can be read twice (a file) is checked to its end before anything else is
    // done, then run from where it started; standard input from a pipe or a terminal is run
    // as it arrives, and a bad line then stops the run as the check would have, with nothing
    // written. Either way one line at a time, in memory bounded whatever its length. Only
    // standard input may be a FIFO or a terminal: a path that names one would wait for a
    // writer or a typist before the first line.
    std::FILE* script = nullptr;
    if (scriptPath != nullptr && std::strcmp(scriptPath, "-") == 0) {
        script = stdin;
    } else if (scriptPath != nullptr) {
        script = PlatformOpenRegularFile(scriptPath);
        if (script == nullptr)
            Refuse("cannot read script " + Quoted(scriptPath) + " (missing, or not a regular file)");
    }
    std::fpos_t scriptStart;
    if (script != nullptr && std::fgetpos(script, &scriptStart) == 0) {
        if (!ReadScript(script, CountFrames, &progress.total, &error))
            Refuse(error);
        if (std::fsetpos(script, &scriptStart) != 0)
            Refuse("cannot read script " + Quoted(scriptPath) + " a second time");
    }

    // Every destination is made ready before the frames are drawn, so a bad path costs nothing.
    if (pngPath != nullptr && (!PngSupported(&error) || !OpenDump(&dumps, pngPath, &error)))
        Refuse(error);
    if (rawPrefix != nullptr
        && (!OpenDump(&dumps, std::string(rawPrefix) + ".colour", &error)
            || !OpenDump(&dumps, std::string(rawPrefix) + ".depth", &error)))
        Refuse(error);
    if (statePath != nullptr && !OpenDump(&dumps, statePath, &error))
        Refuse(error);
    if (script == nullptr)
        progress.total = 1;
    if (run.video && progress.total > 0 && run.from > progress.total)
        Refuse("--from " + std::to_string(run.from) + " is past the script's " + std::to_string(progress.total)
               + " frames");
    run.dumpsLast = !dumps.empty();
    if (run.video && !run.dumpsLast && progress.total > run.to)
        progress.total = run.to;
    // Last, so the video's temporary is the last dump and the others keep their places.
    if (run.video && !OpenDump(&dumps, video.path, &error))
        Refuse(error);

    // The start-up every program runs. Started by a path from elsewhere, the tool still finds
    // the font beside it, and started from the PATH, the one the package installs. The
    // warning waits for the end of a run that succeeds, so a refused run still says only one
    // line.
    renderThreadCount = static_cast<int>(threads);
    const std::vector<std::string> fontPlaces = FontPlacesAfterWorkingDirectory(DirectoryOf(argv[0]),
                                                                                installedFontDirectory);
    switch (StartUp(width, height, fontPlaces)) {
    case noFrameBuffers: Refuse("cannot allocate frame buffers for size " + Quoted(sizeText));
    case noFrameMemory: Refuse("cannot allocate the frames' working memory for size " + Quoted(sizeText));
    case startedUp: break;
    }
    const bool haveFont = FontLoaded();
    if (run.video && !StartVideo(video, dumps.back().file, width, height, &error))
        Refuse(error);

    // The render's time starts here: checking the script and starting up are not frames.
    progress.start = progress.shownAt = Progress::Clock::now();
    if (script == nullptr) {
        TakeCommand({ScriptCommand::frame, 1, 0}, nullptr);
    } else {
        const bool ran = ReadScript(script, TakeCommand, nullptr, &error);
        if (script != stdin)
            std::fclose(script);
        if (!ran)
            Refuse(error);
    }
    if (run.video) {
        if (run.videoStartMs < 0)
            Refuse("no frame of the script is within --from " + std::to_string(run.from) + " and --to "
                   + std::to_string(run.to));
        if (!FinishVideo(run.videoEndMs, &error))
            Stop(1, error);
        StopIfInterrupted();
    }

    const Frame frame = ScreenFrame();
    std::size_t next = 0;
    if (pngPath != nullptr && !WritePngDump(dumps[next++].file, frame))
        Refuse("cannot write PNG " + Quoted(pngPath));
    if (rawPrefix != nullptr) {
        if (!WriteRawWords(dumps[next].file, dumps[next + 1].file, frame))
            Refuse("cannot write raw dumps " + Quoted(rawPrefix));
        next += 2;
    }
    if (statePath != nullptr && !WriteStateText(dumps[next].file, headlessQuitPosted))
        Refuse("cannot write " + Quoted(statePath));
    if (!CommitDumps(&dumps, &error))
        Stop(run.video ? 1 : 2, error);
    progress.Summary(run.video ? ", wrote " + Quoted(video.path) : "");
    if (!haveFont)
        std::fprintf(stderr, "ombrel-headless: no usable font (text1.txt and text1.bmp) in %s; "
                     "the frame-rate figure is off\n",
                     DescribeFontPlaces("the working directory", fontPlaces).c_str());
    return 0;
}
