// app/session/arguments.cpp: the command lines' options, counts and sizes.
#include "app/session/arguments.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// Leaves *index on the last argument used, so the caller steps past it before the next call;
// *index must be below argc on entry.
bool NextOption(int argc, const char* const* argv, int* index, const char* const* valued, CommandOption* option)
{
    const char* argument = argv[*index];
    option->name = argument;
    option->value = nullptr;
    option->takesValue = false;
    const std::size_t equals = option->name.find('=');
    // Only the first '=' splits: "--a=b=c" gives the name "--a" and the value "b=c". "--a=" gives
    // an empty value, not nullptr, so the next argument is not taken for it.
    if (option->name.compare(0, 2, "--") == 0 && equals != std::string::npos) {
        option->value = argument + equals + 1;
        option->name.resize(equals);
    }
    for (const char* const* name = valued; *name != nullptr; name++)
        option->takesValue = option->takesValue || option->name == *name;
    if (!option->takesValue || option->value != nullptr)
        return true;
    if (*index + 1 >= argc)
        return false;
    option->value = argv[++*index];
    return true;
}

bool ParseCount(const std::string& text, std::int64_t limit, std::int64_t* value)
{
    if (text.empty())
        return false;
    std::int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        // v is at most limit before this step, so limit must stay below about a tenth of the
        // 64-bit maximum. With limit 1024, "1025" goes 1, 10, 102, 1025 and is refused.
        v = v * 10 + (c - '0');
        // Stopped here, so a long string of digits cannot wrap around into range.
        if (v > limit)
            return false;
    }
    if (v < 1)
        return false;
    *value = v;
    return true;
}

bool ParseSize(const std::string& text, std::int64_t sideLimit, std::int32_t* width, std::int32_t* height)
{
    const std::size_t x = text.find('x');
    std::int64_t w, h;
    // "640x480x2" splits at the first x and fails on the second half, "480x2". Both sides are
    // parsed before either output is written.
    if (x == std::string::npos || !ParseCount(text.substr(0, x), sideLimit, &w)
        || !ParseCount(text.substr(x + 1), sideLimit, &h))
        return false;
    *width = static_cast<std::int32_t>(w);
    *height = static_cast<std::int32_t>(h);
    return true;
}

std::string Printable(const std::string& text, std::size_t limit)
{
    std::string out;
    // Unsigned, so byte 0xE9 prints as \xe9 and not as a sign-extended negative.
    for (unsigned char c : text) {
        // Tested before each byte, so text that fits exactly gets no "...". An escape adds four
        // bytes at once and can pass limit by three.
        if (out.size() >= limit) {
            out += "...";
            break;
        }
        // Bytes are tested, not characters: the locale must not decide what reaches a terminal.
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

std::string Quoted(const std::string& text) { return "'" + Printable(text, quotedLimit) + "'"; }

bool FlushStandardOutput(const char* program)
{
    // Cleared first, so that a failure that sets no errno is not blamed on an older one.
    errno = 0;
    // fflush reports only what was still buffered; ferror remembers an earlier failed write, whose
    // errno is gone by now.
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0)
        return true;
    if (errno != 0)
        std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program, std::strerror(errno));
    else
        std::fprintf(stderr, "%s: cannot write to standard output\n", program);
    return false;
}
