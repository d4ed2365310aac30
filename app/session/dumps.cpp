// app/session/dumps.cpp: the dumps of a finished run and the writer every output file of
// ombrel-headless and the Linux program goes through. Raw dumps are the buffers' own words,
// little-endian on x86.
#include "app/session/dumps.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/session/arguments.h"
#include "core/input.h"
#include "core/platform.h"
#include "scene/scene.h"
#include "text/text.h"
#include "view/view.h"

namespace fs = std::filesystem;

namespace {

constexpr char temporaryStart[] = ".ombrel-";
constexpr char temporaryEnd[] = ".part";
constexpr char heldElsewhere[] = "another run of this program is still writing it";

// Temporaries made by this process so far, so no two of its own share a name.
long temporariesMade = 0;
// Directories already cleared of what killed runs left there.
std::vector<std::string> sweptDirectories;

std::string CannotWrite(const std::string& path, const std::string& why)
{
    return "cannot write " + Quoted(path) + ": " + why;
}

// Digits only, at least one, into a value that stays far from overflowing.
bool ReadDigits(const std::string& text, std::size_t from, std::size_t to, long* value)
{
    if (to <= from || to - from > 9)
        return false;
    long v = 0;
    for (std::size_t i = from; i < to; i++) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
    }
    *value = v;
    return true;
}

// A name of the form ".ombrel-PID-N.part": one of this program's temporaries, made by the
// process PID.
bool IsTemporaryName(const std::string& name, long* owner)
{
    const std::size_t startLength = sizeof temporaryStart - 1;
    const std::size_t endLength = sizeof temporaryEnd - 1;
    if (name.size() <= startLength + endLength || name.compare(0, startLength, temporaryStart) != 0
        || name.compare(name.size() - endLength, endLength, temporaryEnd) != 0)
        return false;
    const std::size_t dash = name.find('-', startLength);
    long count;
    return dash != std::string::npos && ReadDigits(name, startLength, dash, owner)
        && ReadDigits(name, dash + 1, name.size() - endLength, &count);
}

// A run that was killed leaves its temporaries; any later run that writes into the same
// directory removes them. Only regular files that no run holds are removed: a run beside
// this one keeps its own whatever process ids it and this one see (another PID namespace,
// a Windows build under Wine, another machine sharing the folder), and a directory of that
// name stays.
void SweepLeftovers(const fs::path& directory)
{
    const std::string key = directory.string();
    for (const std::string& swept : sweptDirectories) {
        if (swept == key)
            return;
    }
    sweptDirectories.push_back(key);
    std::error_code ec;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        long owner;
        if (IsTemporaryName(it->path().filename().string(), &owner))
            PlatformRemoveUnheld(it->path().string().c_str());
    }
}

// The file that writing to path replaces, absolute and with every link resolved, or false
// with the reason. A link is followed to what it names; a link to nothing is refused rather
// than replaced by a file.
bool ResolveTarget(const std::string& path, fs::path* target, std::string* reason)
{
    std::error_code ec;
    const fs::path named(path);
    const fs::file_status link = fs::symlink_status(named, ec);
    if (fs::exists(link)) {
        const fs::file_status status = fs::status(named, ec);
        if (fs::is_symlink(link) && !fs::exists(status)) {
            *reason = "a symbolic link to no file";
            return false;
        }
        // A FIFO or a device would take the rename's place, or block it; only a regular file
        // is replaced.
        if (!fs::is_regular_file(status)) {
            *reason = "not a regular file";
            return false;
        }
        *target = fs::canonical(named, ec);
    } else if (link.type() != fs::file_type::not_found) {
        *reason = ec.message();
        return false;
    } else if (!named.has_filename()) {
        *reason = "not a file name";
        return false;
    } else {
        const fs::path directory = fs::canonical(named.has_parent_path() ? named.parent_path() : fs::path("."), ec);
        if (!ec && !fs::is_directory(directory)) {
            *reason = "not in a directory";
            return false;
        }
        *target = directory / named.filename();
    }
    if (ec) {
        *reason = ec.message();
        return false;
    }
    return true;
}

bool Rename(const std::string& from, const std::string& to)
{
    // The Windows runtime's rename does not replace an existing file.
    return std::rename(from.c_str(), to.c_str()) == 0
        || (std::remove(to.c_str()) == 0 && std::rename(from.c_str(), to.c_str()) == 0);
}

}  // namespace

bool OpenDump(std::vector<Dump>* dumps, const std::string& path, std::string* error)
{
    fs::path target;
    std::string reason;
    if (!ResolveTarget(path, &target, &reason)) {
        *error = CannotWrite(path, reason);
        return false;
    }
    long owner;
    if (IsTemporaryName(target.filename().string(), &owner)) {
        *error = CannotWrite(path, "a name this program keeps for its temporaries");
        return false;
    }
    // A live session's record is held where it lies: replacing it would lose what it holds.
    if (PlatformFileHeld(target.string().c_str())) {
        *error = CannotWrite(path, heldElsewhere);
        return false;
    }
    // Two outputs renamed onto one file would leave only the last of them.
    for (const Dump& other : *dumps) {
        std::error_code ec;
        if (other.target == target.string() || fs::equivalent(other.target, target, ec)) {
            *error = Quoted(other.path) + " and " + Quoted(path)
                   + " are the same file; each output needs its own";
            return false;
        }
    }
    // In the target's own directory, so the rename stays within one file system, and under a
    // short name, so a destination whose name is as long as names can be still has one.
    const fs::path directory = target.parent_path();
    SweepLeftovers(directory);
    Dump dump{path, target.string(), std::string(), nullptr, -1};
    // A name already taken (a directory, a file of a run beside this one) is passed over,
    // never removed.
    for (int attempt = 0; dump.file == nullptr && attempt < 100; attempt++) {
        dump.temporary = (directory / (temporaryStart + std::to_string(PlatformProcessId()) + "-"
                                       + std::to_string(temporariesMade++) + temporaryEnd))
                             .string();
        dump.file = PlatformCreateHeldFile(dump.temporary.c_str(), &dump.hold);
        if (dump.file == nullptr && errno != EEXIST)
            break;
    }
    if (dump.file == nullptr) {
        *error = CannotWrite(path, std::strerror(errno));
        return false;
    }
    // A file that is replaced keeps its permissions: a record kept private stays private.
    std::error_code ec;
    const fs::file_status replaced = fs::status(target, ec);
    if (!ec && fs::exists(replaced))
        fs::permissions(dump.temporary, replaced.permissions(), ec);
    dumps->push_back(dump);
    return true;
}

bool PlaceDump(Dump* dump, std::string* error)
{
    // Another run may have begun writing the same file after this one opened its output.
    if (PlatformFileHeld(dump->target.c_str())) {
        *error = CannotWrite(dump->path, heldElsewhere);
        return false;
    }
    if (!Rename(dump->temporary, dump->target)) {
        *error = CannotWrite(dump->path, std::strerror(errno));
        return false;
    }
    dump->temporary.clear();
    return true;
}

void DiscardDumps(std::vector<Dump>* dumps)
{
    for (Dump& dump : *dumps) {
        if (dump.file != nullptr)
            std::fclose(dump.file);
        if (!dump.temporary.empty())
            std::remove(dump.temporary.c_str());
        PlatformReleaseHold(dump.hold);
    }
    dumps->clear();
}

bool CommitDumps(std::vector<Dump>* dumps, std::string* error)
{
    // Closing flushes the last of each file, and a full disk or a size limit shows here.
    bool ok = true;
    for (Dump& dump : *dumps) {
        if (dump.file != nullptr && std::fclose(dump.file) != 0 && ok) {
            *error = CannotWrite(dump.path, std::strerror(errno));
            ok = false;
        }
        dump.file = nullptr;
    }
    for (Dump& dump : *dumps) {
        if (ok && !dump.temporary.empty() && !PlaceDump(&dump, error))
            ok = false;
    }
    DiscardDumps(dumps);
    return ok;
}

bool CommitWrittenDumps(std::vector<Dump>* dumps, bool written, const std::string& failure, std::string* error)
{
    if (!written) {
        *error = failure;
        DiscardDumps(dumps);
        return false;
    }
    return CommitDumps(dumps, error);
}

bool WriteRawWords(std::FILE* colour, std::FILE* depth, const Frame& frame)
{
    std::size_t bytes = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * 4;
    return std::fwrite(frame.colour, 1, bytes, colour) == bytes && std::fwrite(frame.depth, 1, bytes, depth) == bytes;
}

bool WriteStateText(std::FILE* file, bool quitPosted)
{
    const Light& light = scene.lightPool.records[0];
    std::fprintf(file, "light %.9g %.9g %.9g %.9g\n", light.x, light.y, light.z, light.power);
    for (int i = 0; i < 7; i++) {
        const Vertex& v = scene.vertexPool.records[i];
        std::fprintf(file, "vertex %d %.9g %.9g %.9g\n", i, v.x, v.y, v.z);
    }
    std::fprintf(file, "velocity %.9g %.9g %.9g\n", rigVelocity.x, rigVelocity.y, rigVelocity.z);
    std::fprintf(file, "smoothed %.9g\n", frameMeter.smoothedFrameMs);
    std::fprintf(file, "active %d\n", appActive);
    std::fprintf(file, "rotate %d\n", rotateMode);
    std::fprintf(file, "quit %d\n", quitPosted ? 1 : 0);
    return std::ferror(file) == 0;
}
