// app/sdl2/record.cpp: the session record (--record FILE). Each event the event pump hands
// to the input rules becomes the script line that makes ombrel-headless call the same rule,
// and each frame a "tick" with the work the frame meter measured and a "frame", so the
// replay's virtual clock gives every frame the same figure and the same state.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/sdl2/sdl_shell.h"
#include "app/session/arguments.h"

namespace {

Dump* record;  // nullptr: no record, or it has ended
std::string pending;  // this pass's lines, not yet written
std::int64_t kept;  // bytes of whole lines in the file

void Line(const std::string& text)
{
    if (record != nullptr)
        pending += text;
}

// The record ends; what it holds stays where it is, or, when it never held a line, the file
// it was to replace is left as it was.
void EndRecord()
{
    std::fclose(record->file);
    record->file = nullptr;
    if (!record->temporary.empty()) {
        std::remove(record->temporary.c_str());
        record->temporary.clear();
    }
    record = nullptr;
    pending.clear();
}

}  // namespace

void StartRecord(Dump* dump)
{
    record = dump;
    kept = 0;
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
    if (record == nullptr || pending.empty())
        return;
    // Written past the stream's buffer, so a write cut short by a full disk or a size limit
    // is seen where it stops, and the file is cut back to its last whole line: the replay of
    // a record never meets half a line. The session goes on without it.
    const int fd = fileno(record->file);
    std::size_t done = 0;
    while (done < pending.size()) {
        const ssize_t n = write(fd, pending.data() + done, pending.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        const int error = n < 0 ? errno : ENOSPC;
        const std::size_t lineEnd = done == 0 ? std::string::npos : pending.rfind('\n', done - 1);
        const std::int64_t whole = kept + (lineEnd == std::string::npos ? 0 : static_cast<std::int64_t>(lineEnd) + 1);
        const bool cut = ftruncate(fd, static_cast<off_t>(whole)) == 0;
        std::string placeError;
        if (whole > 0 && !record->temporary.empty())
            PlaceDump(record, &placeError);
        std::fprintf(stderr, "ombrel: stopped recording: cannot write %s: %s; the record %s\n",
                     Quoted(record->path).c_str(), std::strerror(error),
                     cut ? "ends at its last whole line" : "may end in a cut line");
        EndRecord();
        return;
    }
    kept += static_cast<std::int64_t>(pending.size());
    pending.clear();
    // The file it replaces is replaced only now that there is something to put there.
    std::string placeError;
    if (!record->temporary.empty() && !PlaceDump(record, &placeError)) {
        std::fprintf(stderr, "ombrel: stopped recording: %s\n", placeError.c_str());
        EndRecord();
    }
}

void CloseRecord()
{
    FlushRecord();
    if (record != nullptr)
        EndRecord();
}
