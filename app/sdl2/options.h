// app/sdl2/options.h: the Linux program's command line, read once by main before SDL starts.
// Nothing here touches SDL, so the parser is tested without a display.
#pragma once
#include <cstdint>
#include <string>

struct ShellOptions {
    bool help;
    bool version;
    std::int32_t windowWidth;  // 0: full screen
    std::int32_t windowHeight;
    int threads;  // 0: as many as the process may run on
    std::string recordPath;  // empty: no record
    std::string statePath;  // written when the program ends
    std::string rawPrefix;
};

// The usage, as --help prints it, to standard output.
void PrintShellUsage();

// Reads argv[1] .. argv[argc - 1]. Each option takes its value as the next argument or after
// '='. False with a one-line message (no newline) on the first argument that is not right.
bool ParseShellOptions(int argc, const char* const* argv, ShellOptions* options, std::string* error);
