// app/headless/main.cpp: ombrel-headless, the programs' one start-up and real frames without
// a window, driven by a script and dumped to PNG, raw and state files.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/headless/headless.h"
#include "app/session/arguments.h"
#include "app/session/dumps.h"
#include "app/session/font_search.h"
#include "app/startup.h"
#include "core/memory.h"
#include "core/platform.h"
#include "render/render.h"
#include "text/text.h"

namespace {

const char usage[] =
    "usage: ombrel-headless [--size WxH] [--png FILE] [--raw PREFIX] [--state FILE] [--threads N] [SCRIPT]\n"
    "       ombrel-headless --help\n"
    "SCRIPT is a file of commands, or - for standard input; without one a single frame is drawn.\n";

// The run's output files while they are being made; a refusal removes them.
std::vector<Dump> dumps;

// Every piece of outside text in a message has gone through Printable, so this is one line.
[[noreturn]] void Refuse(const std::string& message)
{
    DiscardDumps(&dumps);
    std::fprintf(stderr, "ombrel-headless: %s\n", message.c_str());
    std::exit(2);
}

// Run at any exit: a start-up allocation that stops the program must not leave the
// temporaries behind either. After a commit there are none left.
void DiscardDumpsAtExit() { DiscardDumps(&dumps); }

}  // namespace

int main(int argc, char** argv)
{
#ifdef SIGXFSZ
    // Past a file-size limit a write should fail and be reported, not kill the process and
    // leave a cut-short file behind.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    outOfMemoryStatus = 2;
    unallocatableFontIsAbsent = true;
    std::atexit(DiscardDumpsAtExit);
    std::string sizeText = "1920x1080";
    const char* pngPath = nullptr;
    const char* rawPrefix = nullptr;
    const char* statePath = nullptr;
    const char* scriptPath = nullptr;
    std::int64_t threads = 0;  // every core

    static const char* const valued[] = {"--size", "--png", "--raw", "--state", "--threads", nullptr};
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

    // Read to its end and checked before anything else is done, in bounded memory whatever
    // its length. Only standard input may be a FIFO or a terminal: a path that names one
    // would wait for a writer or a typist before the first line.
    std::vector<ScriptCommand> commands;
    std::string error;
    if (scriptPath == nullptr) {
        commands.push_back({ScriptCommand::frame, 1, 0});
    } else if (std::strcmp(scriptPath, "-") == 0) {
        if (!ReadScript(stdin, &commands, &error))
            Refuse(error);
    } else {
        std::FILE* file = PlatformOpenRegularFile(scriptPath);
        if (file == nullptr)
            Refuse("cannot read script " + Quoted(scriptPath) + " (missing, or not a regular file)");
        bool ok = ReadScript(file, &commands, &error);
        std::fclose(file);
        if (!ok)
            Refuse(error);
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

    for (const ScriptCommand& command : commands)
        RunScriptCommand(command);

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
        Refuse(error);
    if (!haveFont)
        std::fprintf(stderr, "ombrel-headless: no usable font (text1.txt and text1.bmp) in %s; "
                     "the frame-rate figure is off\n",
                     DescribeFontPlaces("the working directory", fontPlaces).c_str());
    return 0;
}
