// app/sdl2/options.cpp: the Linux program's command line. The Windows programs take none.
#include "app/sdl2/options.h"
#include "app/session/arguments.h"

#include <cstdio>

// A format: the thread limit is filled in where it is printed.
const char shellUsage[] =
    "usage: ombrel [--window WxH] [--threads N] [--record FILE] [--state FILE] [--raw PREFIX]\n"
    "Flies the view through two ring-textured cubes, drawn entirely in software.\n"
    "  --window WxH    an ordinary window of W by H pixels instead of the whole screen\n"
    "  --threads N     draw with N threads (1 to %lld; default: the processors this process may use)\n"
    "  --record FILE   write the session as an ombrel-headless script, so that\n"
    "                  ombrel-headless --size WxH FILE draws the same last frame\n"
    "  --state FILE    on exit, write the light, the view and the input flags as ombrel-headless --state does\n"
    "  --raw PREFIX    on exit, write the last frame's buffers as ombrel-headless --raw does\n"
    "  --help          show this and exit\n"
    "  --version       show the version and exit\n"
    "Mouse: slide the view; right button held: turn it. W S D A Q E: move the light along the\n"
    "scene's axes; R F: its power. Escape quits; after a focus loss (a pause) it resumes.\n"
    "F12 (or PrintScreen) writes the frame on screen as ombrel-YYYYMMDD-HHMMSS.png in\n"
    "$XDG_PICTURES_DIR, or else the working directory.\n";

// Bounded so that the window's pixel count fits the 32-bit product the display takes.
constexpr std::int64_t maxWindowSide = 16384;

// shellUsage is passed as the format itself, so a literal percent sign added to that text must be
// doubled. The cast makes the argument match its one %lld.
void PrintShellUsage() { std::printf(shellUsage, static_cast<long long>(maxThreadCount)); }

// Arguments are taken left to right and the first bad one ends the parse, leaving in *options what
// the earlier ones set. A repeated option overwrites: "--threads 2 --threads 4" gives 4.
bool ParseShellOptions(int argc, const char* const* argv, ShellOptions* options, std::string* error)
{
    *options = ShellOptions{};
    // The nullptr marks the end, since NextOption is given no length. A name added here also needs
    // a branch below, or its value lands in rawPrefix.
    static const char* const valued[] = {"--window", "--threads", "--record", "--state", "--raw", nullptr};
    for (int i = 1; i < argc; i++) {
        CommandOption option;
        const bool complete = NextOption(argc, argv, &i, valued, &option);
        const std::string& name = option.name;
        const std::string value = option.value != nullptr ? option.value : "";
        if (!option.takesValue && (name == "--help" || name == "-h" || name == "--version")) {
            if (option.value != nullptr) {
                *error = "option " + Quoted(name) + " takes no value";
                return false;
            }
            if (name == "--version")
                options->version = true;
            else
                options->help = true;
            // The scan goes on, so "--help --bogus" is still refused.
            continue;
        }
        // The size test makes a lone "-" an unexpected argument, while "--bogus" is an unknown
        // option.
        if (!option.takesValue) {
            *error = (name.size() > 1 && name[0] == '-' ? "unknown option " : "unexpected argument ") + Quoted(name)
                   + " (ombrel --help lists the options)";
            return false;
        }
        // Checked before the value is used: a missing one has become "" above and would otherwise
        // be reported as a bad size or count.
        if (!complete) {
            *error = "option " + Quoted(name) + " needs a value";
            return false;
        }
        if (name == "--window") {
            // The largest window, 16384x16384, is 268435456 pixels. Sides start at 1, so a width
            // of 0 still means full screen.
            if (!ParseSize(value, maxWindowSide, &options->windowWidth, &options->windowHeight)) {
                *error = "bad window size " + Quoted(value) + " (want WxH, each 1 to " + std::to_string(maxWindowSide)
                       + ")";
                return false;
            }
        } else if (name == "--threads") {
            std::int64_t threads;
            if (!ParseCount(value, maxThreadCount, &threads)) {
                *error = "bad thread count " + Quoted(value) + " (want 1 to " + std::to_string(maxThreadCount) + ")";
                return false;
            }
            // Reached only with a count from 1 up, which keeps 0 free to mean that no limit was
            // given.
            options->threads = static_cast<int>(threads);
        } else if (value.empty()) {
            *error = "option " + Quoted(name) + " needs a file name";
            // An empty path stands for "not asked for" in ShellOptions, so accepting "--record="
            // would silently record nothing.
            return false;
        } else if (name == "--record") {
            options->recordPath = value;
        } else if (name == "--state") {
            options->statePath = value;
        } else {
            // Only --raw is left here. main adds the endings: "out" gives out.colour and
            // out.depth.
            options->rawPrefix = value;
        }
    }
    return true;
}
