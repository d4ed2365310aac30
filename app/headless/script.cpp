// app/headless/script.cpp: the script reader. One command a line, turned into the same
// input calls a window's events would make, or into frames.
#include <cctype>
#include <cstdio>

#include "app/display.h"
#include "app/headless/headless.h"
#include "app/input.h"
#include "render/render.h"

namespace {

struct CommandShape {
    const char* name;
    ScriptCommand::Kind kind;
    int minArgs, maxArgs;
    std::int64_t low, high;  // range of every argument
    std::int64_t defaultFirst;
};

// Cursor offsets are bounded so that centre + offset always fits an int.
constexpr std::int64_t maxOffset = 1000000000;
constexpr std::int64_t maxUnsigned32 = 4294967295LL;
constexpr std::int64_t maxFrames = 2147483647LL;

constexpr CommandShape shapes[] = {
    {"down", ScriptCommand::keyDown, 1, 1, 0, maxUnsigned32, 0},
    {"up", ScriptCommand::keyUp, 1, 1, 0, maxUnsigned32, 0},
    {"move", ScriptCommand::move, 2, 2, -maxOffset, maxOffset, 0},
    {"rdown", ScriptCommand::rightDown, 0, 0, 0, 0, 0},
    {"rup", ScriptCommand::rightUp, 0, 0, 0, 0, 0},
    {"blur", ScriptCommand::blur, 0, 0, 0, 0, 0},
    {"tick", ScriptCommand::tick, 1, 1, 0, maxUnsigned32, 0},
    {"frame", ScriptCommand::frame, 0, 1, 0, maxFrames, 1},
};

// A decimal integer with an optional sign, nothing else; false when malformed or when its
// magnitude passes 2^62, which is far above every field's own limit.
bool ParseInteger(const std::string& token, std::int64_t* value)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        negative = token[i] == '-';
        i++;
    }
    if (i == token.size())
        return false;
    std::uint64_t magnitude = 0;
    for (; i < token.size(); i++) {
        if (token[i] < '0' || token[i] > '9')
            return false;
        // Tested before the step: after it, a 20-digit number would already have wrapped
        // around 2^64 and could pass as a small one.
        const std::uint64_t digit = static_cast<std::uint64_t>(token[i] - '0');
        if (magnitude > ((1ULL << 62) - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    *value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

std::string Printable(const std::string& token)
{
    std::string out;
    for (unsigned char c : token) {
        if (out.size() >= 40) {
            out += "...";
            break;
        }
        if (std::isprint(c)) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::vector<std::string> Tokens(const std::string& line)
{
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(static_cast<unsigned char>(line[i])))
            i++;
        std::size_t start = i;
        while (i < line.size() && !IsBlank(static_cast<unsigned char>(line[i])))
            i++;
        if (i > start)
            tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

}  // namespace

bool ParseScript(const std::string& text, std::vector<ScriptCommand>* commands, std::string* error)
{
    std::size_t lineStart = 0;
    for (int lineNumber = 1; lineStart < text.size() || lineNumber == 1; lineNumber++) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        std::vector<std::string> tokens = Tokens(text.substr(lineStart, lineEnd - lineStart));
        lineStart = lineEnd + 1;
        if (tokens.empty() || tokens[0][0] == '#')
            continue;

        const CommandShape* shape = nullptr;
        for (const CommandShape& s : shapes) {
            if (tokens[0] == s.name)
                shape = &s;
        }
        std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (shape == nullptr) {
            *error = where + "unknown command '" + Printable(tokens[0]) + "'";
            return false;
        }
        int args = static_cast<int>(tokens.size()) - 1;
        if (args < shape->minArgs || args > shape->maxArgs) {
            *error = where + "'" + shape->name + "' takes " + std::to_string(shape->minArgs)
                   + (shape->maxArgs != shape->minArgs ? " or " + std::to_string(shape->maxArgs) : "")
                   + " argument(s), not " + std::to_string(args);
            return false;
        }
        ScriptCommand command = {shape->kind, shape->defaultFirst, 0};
        std::int64_t* slots[] = {&command.first, &command.second};
        for (int a = 0; a < args; a++) {
            const std::string& token = tokens[a + 1];
            std::int64_t value;
            if (!ParseInteger(token, &value)) {
                *error = where + "bad number '" + Printable(token) + "'";
                return false;
            }
            if (value < shape->low || value > shape->high) {
                *error = where + "number out of range '" + Printable(token) + "' (" + std::to_string(shape->low)
                       + " to " + std::to_string(shape->high) + ")";
                return false;
            }
            *slots[a] = value;
        }
        commands->push_back(command);
    }
    return true;
}

void RunScriptCommand(const ScriptCommand& command)
{
    switch (command.kind) {
    case ScriptCommand::keyDown:
        KeyDown(static_cast<std::uint64_t>(command.first));
        break;
    case ScriptCommand::keyUp:
        KeyUp(static_cast<std::uint64_t>(command.first));
        break;
    case ScriptCommand::move:
        headlessCursorX = centreX + static_cast<int>(command.first);
        headlessCursorY = centreY + static_cast<int>(command.second);
        MouseMoved();
        break;
    case ScriptCommand::rightDown:
        RightButtonDown();
        break;
    case ScriptCommand::rightUp:
        RightButtonUp();
        break;
    case ScriptCommand::blur:
        FocusLost();
        break;
    case ScriptCommand::tick:
        headlessTickStep = static_cast<std::uint32_t>(command.first);
        break;
    case ScriptCommand::frame:
        // Frames run whatever appActive says: a script can draw what a paused window shows.
        for (std::int64_t n = 0; n < command.first; n++)
            RenderFrame();
        break;
    }
}
