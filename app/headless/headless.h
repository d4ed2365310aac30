// app/headless/headless.h: the headless platform (a virtual clock and cursor, no window)
// and the script reader that drives it. Used by ombrel-headless, the tests and the bench.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/display.h"

// The virtual clock starts at 1000 and moves only when a frame opens: each frame's
// measured work then lasts headlessTickStep milliseconds.
extern std::uint32_t headlessTick;
extern std::uint32_t headlessTickStep;
// Where the cursor is, the cursor's display count and whether a quit was posted.
extern int headlessCursorX;
extern int headlessCursorY;
extern int headlessCursorCount;
extern bool headlessQuitPosted;

// The virtual clock, cursor and quit back as a fresh process has them.
void ResetHeadlessPlatform();
// Every program-wide variable back as a fresh process has it: the input and view state, the
// frame meter, the settings the programs set at start-up, and the headless platform's. The
// scene, the font and the frame buffers are left to the next StartUp, which replaces them.
// For the tests, the soak and the fuzzers, which start the program more than once.
void ResetProgramState();

struct ScriptCommand {
    enum Kind { keyDown, keyUp, move, rightDown, rightUp, blur, tick, frame };
    Kind kind;
    std::int64_t first;  // CODE, X, MS or N
    std::int64_t second;  // Y
};

// The script reader's limit: a line longer than any sensible script needs is refused as soon
// as the reader gets that far. A script may be of any length: it is read a line at a time.
constexpr std::int64_t maxScriptLineBytes = 1024;

// A whole script held in memory, its commands gathered; or a stream read to its end, each
// command handed to take (when there is one) as soon as its line has been read, under the
// same rules. Either stops at the first bad line, with its one-line message.
using ScriptCommandTaker = void (*)(const ScriptCommand& command, void* context);
bool ParseScript(const std::string& text, std::vector<ScriptCommand>* commands, std::string* error);
bool ReadScript(std::FILE* file, ScriptCommandTaker take, void* context, std::string* error);
// Feeds one command to the input rules or renders frames.
void RunScriptCommand(const ScriptCommand& command);

// The PNG, raw and state dumps, and the writer every output goes through, are
// app/session/dumps.h's, which the Linux program shares.

// A dump on its own, under the same all-or-nothing rule (the raw pair as one); false with
// a message when it cannot be written.
bool WritePng(const char* path, std::string* error);
bool WriteRaw(const std::string& prefix, std::string* error);
bool WriteState(const char* path, std::string* error);
