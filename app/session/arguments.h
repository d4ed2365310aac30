// app/session/arguments.h: the command lines of the Linux program, ombrel-headless,
// ombrel-bench and the page's program, read by one set of rules: an option's value follows it
// or an '=', a size or count means the same to all of them, the thread count has one limit,
// and outside text reaches a message only through Quoted, so every message stays one line.
// Also the end of standard output, which every program with a command line checks the same
// way. Beside app/startup.h, under the programs' own folders.
#pragma once
#include <cstdint>
#include <string>

// The most threads a program is told to draw with: far more than any frame uses (it takes at
// most one per eight rows), few enough that a mistyped count is refused rather than tried.
// The page's script (app/web/ombrel-page.js) refuses a bad ?threads before it fetches the
// program, so it writes this too: if this is changed, that must be changed too.
constexpr std::int64_t maxThreadCount = 1024;

// One option of a command line, "--name=value" and "--name value" alike.
struct CommandOption {
    std::string name;  // the argument up to its first '=' when it starts with "--", else all of it
    const char* value;  // in argv: after the '=', or the next argument; nullptr for none
    bool takesValue;  // the name is one of those given a value
};
// Reads the argument at argv[*index]. When its name is one of valued (a list ending in
// nullptr) and it has no '=', the next argument is its value and *index moves past it.
// False, with the name read, when such an option is the last argument.
bool NextOption(int argc, const char* const* argv, int* index, const char* const* valued, CommandOption* option);
// Decimal digits only (no sign, no blanks, nothing after), from 1 to limit.
bool ParseCount(const std::string& text, std::int64_t limit, std::int64_t* value);
// WIDTHxHEIGHT with a lower-case x, each side a count from 1 to sideLimit.
bool ParseSize(const std::string& text, std::int64_t sideLimit, std::int32_t* width, std::int32_t* height);

// text with every byte outside printable ASCII written as \xNN, cut after limit bytes with
// "..." after the cut.
std::string Printable(const std::string& text, std::size_t limit);
// The form outside text (an argument, a path, a script's word, a library's error) takes in a
// message: between single quotes, made printable, and cut to quotedLimit bytes, so that a
// value of any length or content leaves one short line.
constexpr std::size_t quotedLimit = 200;
std::string Quoted(const std::string& text);

// Flushes standard output; when that or an earlier write to it failed (a full disk,
// /dev/full, a closed descriptor), says so on standard error in one line,
// "program: cannot write to standard output: why", and returns false. A program that wrote
// its results there ends with status 1 then, not 0.
bool FlushStandardOutput(const char* program);
