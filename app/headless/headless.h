// app/headless/headless.h: the headless platform (a virtual clock and cursor, no window)
// and the script reader that drives it. Used by ombrel-headless, the tests and the bench.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The virtual clock starts at 1000 and moves only when a frame opens: each frame's
// measured work then lasts headlessTickStep milliseconds.
extern std::uint32_t headlessTick;
extern std::uint32_t headlessTickStep;
// Where the cursor is, the cursor's display count and whether a quit was posted.
extern int headlessCursorX;
extern int headlessCursorY;
extern int headlessCursorCount;
extern int headlessQuitPosted;

// Back to the state of a fresh process, for tests that start the program more than once.
void ResetHeadlessPlatform();
// What InitDisplay does after sizing the display: centre and hide the cursor, go active.
void StartHeadlessDisplay();

struct ScriptCommand {
    enum Kind { keyDown, keyUp, move, rightDown, rightUp, blur, tick, frame };
    Kind kind;
    std::int64_t first;  // CODE, X, MS or N
    std::int64_t second;  // Y
};

// Reads a whole script; on a malformed line returns false with a one-line message that
// names the line.
bool ParseScript(const std::string& text, std::vector<ScriptCommand>* commands, std::string* error);
// Feeds one command to the input rules or renders frames.
void RunScriptCommand(const ScriptCommand& command);

// Dumps of the finished state; false with a message when a file cannot be written.
bool WritePng(const char* path, std::string* error);
bool WriteRaw(const std::string& prefix, std::string* error);
bool WriteState(const char* path, std::string* error);
