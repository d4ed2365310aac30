// app/headless/script.cpp: the script reader. One command a line, turned into the same
// input calls a window's events would make, or into frames.
#include <cstdio>
#include <cstring>

#include "core/display.h"
#include "app/headless/headless.h"
#include "app/session/arguments.h"
#include "core/input.h"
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

// A decimal integer with an optional sign, nothing else; false only when malformed. A
// magnitude past 2^62, far above every field's own limit, is read as 2^62 itself, so any
// number of digits is still a number, out of range.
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
        magnitude = magnitude > ((1ULL << 62) - digit) / 10 ? 1ULL << 62 : magnitude * 10 + digit;
    }
    *value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// No valid line has more than three tokens: splitting stops at a fourth, which is enough to
// refuse the line, so a line's tokens never take more room than this.
constexpr int maxTokens = 4;

struct LineTokens {
    std::string text[maxTokens];
    int count;  // up to maxTokens, however many the line holds
};

void SplitLine(const char* line, std::size_t length, LineTokens* tokens)
{
    tokens->count = 0;
    std::size_t i = 0;
    while (i < length && tokens->count < maxTokens) {
        while (i < length && IsBlank(static_cast<unsigned char>(line[i])))
            i++;
        std::size_t start = i;
        while (i < length && !IsBlank(static_cast<unsigned char>(line[i])))
            i++;
        if (i > start)
            tokens->text[tokens->count++].assign(line + start, i - start);
    }
}

// A script read in pieces as they arrive, each command handed on as soon as its line is
// read; the first malformed line stops it, its one-line message in error.
struct ScriptReader {
    ScriptCommandTaker take;  // nullptr: the lines are only checked
    void* context;
    std::string error;
    std::string pending;  // the start of a line whose end has not arrived
    std::int64_t lineNumber = 0;  // lines taken so far
};


bool TakeLine(ScriptReader* reader, const char* line, std::size_t length)
{
    reader->lineNumber++;
    LineTokens tokens;
    SplitLine(line, length, &tokens);
    if (tokens.count == 0 || tokens.text[0][0] == '#')
        return true;

    const CommandShape* shape = nullptr;
    for (const CommandShape& s : shapes) {
        if (tokens.text[0] == s.name)
            shape = &s;
    }
    std::string where = "line " + std::to_string(reader->lineNumber) + ": ";
    if (shape == nullptr) {
        reader->error = where + "unknown command " + Quoted(tokens.text[0]);
        return false;
    }
    int args = tokens.count - 1;
    if (args < shape->minArgs || args > shape->maxArgs) {
        reader->error = where + "'" + shape->name + "' takes " + std::to_string(shape->minArgs)
                      + (shape->maxArgs != shape->minArgs ? " or " + std::to_string(shape->maxArgs) : "")
                      + " argument(s), not " + std::to_string(args) + (tokens.count < maxTokens ? "" : " or more");
        return false;
    }
    ScriptCommand command = {shape->kind, shape->defaultFirst, 0};
    std::int64_t* slots[] = {&command.first, &command.second};
    for (int a = 0; a < args; a++) {
        const std::string& token = tokens.text[a + 1];
        std::int64_t value;
        if (!ParseInteger(token, &value)) {
            reader->error = where + "bad number " + Quoted(token);
            return false;
        }
        if (value < shape->low || value > shape->high) {
            reader->error = where + "number out of range " + Quoted(token) + " (" + std::to_string(shape->low)
                          + " to " + std::to_string(shape->high) + ")";
            return false;
        }
        *slots[a] = value;
    }
    if (reader->take != nullptr)
        reader->take(command, reader->context);
    return true;
}

// Each line is checked as soon as its end arrives, and a line that outgrows the limit is
// refused before the rest of it is read, so memory is bounded by the line's limit, whatever
// the script's length.
bool FeedScript(ScriptReader* reader, const char* data, std::size_t length)
{
    if (!reader->error.empty())
        return false;
    std::size_t at = 0;
    while (at < length) {
        const void* found = std::memchr(data + at, '\n', length - at);
        std::size_t end = found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : length;
        if (reader->pending.size() + (end - at) > static_cast<std::size_t>(maxScriptLineBytes)) {
            reader->error = "line " + std::to_string(reader->lineNumber + 1) + ": longer than "
                          + std::to_string(maxScriptLineBytes) + " bytes";
            return false;
        }
        if (found == nullptr) {
            reader->pending.append(data + at, end - at);
            break;
        }
        bool ok;
        if (reader->pending.empty()) {
            ok = TakeLine(reader, data + at, end - at);
        } else {
            reader->pending.append(data + at, end - at);
            ok = TakeLine(reader, reader->pending.data(), reader->pending.size());
            reader->pending.clear();
        }
        if (!ok)
            return false;
        at = end + 1;
    }
    return true;
}

bool FinishScript(ScriptReader* reader)
{
    if (!reader->error.empty())
        return false;
    // A last line without its line end still counts, as does the empty script's only line.
    if (!reader->pending.empty() || reader->lineNumber == 0) {
        bool ok = TakeLine(reader, reader->pending.data(), reader->pending.size());
        reader->pending.clear();
        return ok;
    }
    return true;
}

}  // namespace

bool ParseScript(const std::string& text, std::vector<ScriptCommand>* commands, std::string* error)
{
    ScriptReader reader;
    reader.take = [](const ScriptCommand& command, void* list) {
        static_cast<std::vector<ScriptCommand>*>(list)->push_back(command);
    };
    reader.context = commands;
    bool ok = FeedScript(&reader, text.data(), text.size()) && FinishScript(&reader);
    *error = reader.error;
    return ok;
}

bool ReadScript(std::FILE* file, ScriptCommandTaker take, void* context, std::string* error)
{
    ScriptReader reader;
    reader.take = take;
    reader.context = context;
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        if (!FeedScript(&reader, chunk, n)) {
            *error = reader.error;
            return false;
        }
    }
    if (std::ferror(file) != 0) {
        *error = "cannot read the script";
        return false;
    }
    bool ok = FinishScript(&reader);
    *error = reader.error;
    return ok;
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
