// app/sdl2/record.cpp: the session record (--record FILE). Each event the event pump hands
// to the input rules becomes the script line that makes ombrel-headless call the same rule,
// and each frame a "tick" with the work the frame meter measured and a "frame", so the
// replay's virtual clock gives every frame the same figure and the same state.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/sdl2/sdl_shell.h"

namespace {

std::FILE* record;
std::string recordPath;

void Line(const std::string& text)
{
    if (record != nullptr)
        std::fputs(text.c_str(), record);
}

}  // namespace

bool OpenRecord(const std::string& path, std::string* error)
{
    record = std::fopen(path.c_str(), "w");
    if (record == nullptr) {
        *error = "cannot write the record '" + path + "': " + std::strerror(errno);
        return false;
    }
    recordPath = path;
    return true;
}

void RecordScreenSize(int width, int height)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    Line("# ombrel session at " + size + "; replay: ombrel-headless --size " + size + " FILE\n");
}

void RecordKey(bool down, std::uint32_t code) { Line((down ? "down " : "up ") + std::to_string(code) + "\n"); }
void RecordMove(std::int32_t x, std::int32_t y) { Line("move " + std::to_string(x) + " " + std::to_string(y) + "\n"); }
void RecordRightButton(bool down) { Line(down ? "rdown\n" : "rup\n"); }
void RecordFocusLost() { Line("blur\n"); }
// A script has no close request: the replay ends as the session did, short of the posted quit.
void RecordWindowClosed() { Line("# window closed\n"); }
void RecordFrame(std::uint32_t workMs) { Line("tick " + std::to_string(workMs) + "\nframe\n"); }

void FlushRecord()
{
    if (record == nullptr)
        return;
    // A full disk must not stop the session; the record just ends where it could be kept.
    if (std::fflush(record) != 0 || std::ferror(record) != 0) {
        std::fprintf(stderr, "ombrel: stopped recording: cannot write '%s'\n", recordPath.c_str());
        std::fclose(record);
        record = nullptr;
    }
}

void CloseRecord()
{
    FlushRecord();
    if (record != nullptr)
        std::fclose(record);
    record = nullptr;
}
