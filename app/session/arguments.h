// app/session/arguments.h: the command lines of the Linux program, ombrel-headless and
// ombrel-bench, read by one set of rules: an option's value follows it or an '=', a size or
// count means the same to all three, and outside text is made fit for one-line messages.
// Beside app/startup.h, under the programs' own folders.
#pragma once
#include <cstdint>
#include <string>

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
// text with every byte outside printable ASCII written as \xNN, cut after limit bytes.
std::string Printable(const std::string& text, std::size_t limit = 40);
