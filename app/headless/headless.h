// app/headless/headless.h: the headless platform (a virtual clock and cursor, no window)
// and the script reader that drives it. Used by ombrel-headless, the tests and the bench.
#pragma once
#include <cstdint>
#include <cstdio>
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

struct ScriptCommand {
    enum Kind { keyDown, keyUp, move, rightDown, rightUp, blur, tick, frame };
    Kind kind;
    std::int64_t first;  // CODE, X, MS or N
    std::int64_t second;  // Y
};

// The script reader's limits: a line longer than any sensible script needs, or a script
// past the whole size, is refused as soon as the reader gets that far.
constexpr std::int64_t maxScriptLineBytes = 1024;
constexpr std::int64_t maxScriptBytes = 4 * 1024 * 1024;

// A whole script held in memory, or read from a stream to its end, under the same rules.
bool ParseScript(const std::string& text, std::vector<ScriptCommand>* commands, std::string* error);
bool ReadScript(std::FILE* file, std::vector<ScriptCommand>* commands, std::string* error);
// text with every byte outside printable ASCII written as \xNN, cut after limit bytes.
std::string Printable(const std::string& text, std::size_t limit = 40);
// Feeds one command to the input rules or renders frames.
void RunScriptCommand(const ScriptCommand& command);

// A run's output files: each is written under a temporary name beside its destination, and
// all are renamed into place together once every one is written, so a failed run leaves
// none of them, and none of its temporaries.
struct Dump {
    std::string path;
    std::string temporary;
    std::FILE* file;  // open on temporary until committed or discarded
};
// Checks that path is absent or a regular file and opens its temporary; false with a
// one-line message when that cannot be done.
bool OpenDump(std::vector<Dump>* dumps, const std::string& path, std::string* error);
// Closes every temporary and renames each to its destination; on any failure, a message,
// and every temporary is removed.
bool CommitDumps(std::vector<Dump>* dumps, std::string* error);
// Closes and removes every temporary.
void DiscardDumps(std::vector<Dump>* dumps);

// The PNG dump, written to an open file; false when a write fails. The raw and state dumps
// are app/session/dumps.h's, which every program shares.
bool PngSupported(std::string* error);  // false, with the reason, in a build without PNG
bool WritePngDump(std::FILE* file);

// A dump on its own, under the same all-or-nothing rule (the raw pair as one); false with
// a message when it cannot be written.
bool WritePng(const char* path, std::string* error);
bool WriteRaw(const std::string& prefix, std::string* error);
bool WriteState(const char* path, std::string* error);
