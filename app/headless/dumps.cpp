// app/headless/dumps.cpp: the headless tool's dumps, in the format every program that writes
// them shares, and the temporary files that make a run's dumps appear all together or not
// at all.
#include <sys/stat.h>

#include <cstdio>

#include "app/session/dumps.h"
#include "app/headless/headless.h"

namespace {

std::string CannotWrite(const std::string& path) { return "cannot write '" + Printable(path, 200) + "'"; }

}  // namespace

bool OpenDump(std::vector<Dump>* dumps, const std::string& path, std::string* error)
{
    // A FIFO or a device would take the rename's place, or block it; only a regular file is
    // replaced.
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        *error = CannotWrite(path) + ": not a regular file";
        return false;
    }
    // Beside the destination, so the rename stays within one file system.
    Dump dump{path, path + "." + std::to_string(dumps->size()) + ".part", nullptr};
    // Left over from a run that was killed, the name could even be a FIFO, which would
    // block the open: it is made afresh.
    std::remove(dump.temporary.c_str());
    dump.file = std::fopen(dump.temporary.c_str(), "wb");
    if (dump.file == nullptr) {
        *error = CannotWrite(path);
        return false;
    }
    dumps->push_back(dump);
    return true;
}

void DiscardDumps(std::vector<Dump>* dumps)
{
    for (Dump& dump : *dumps) {
        if (dump.file != nullptr)
            std::fclose(dump.file);
        std::remove(dump.temporary.c_str());
    }
    dumps->clear();
}

bool CommitDumps(std::vector<Dump>* dumps, std::string* error)
{
    // Closing flushes the last of each file, and a full disk or a size limit shows here.
    bool ok = true;
    for (Dump& dump : *dumps) {
        if (std::fclose(dump.file) != 0 && ok) {
            *error = CannotWrite(dump.path);
            ok = false;
        }
        dump.file = nullptr;
    }
    for (std::size_t i = 0; ok && i < dumps->size(); i++) {
        const Dump& dump = (*dumps)[i];
        // The Windows runtime's rename does not replace an existing file.
        if (std::rename(dump.temporary.c_str(), dump.path.c_str()) != 0
            && (std::remove(dump.path.c_str()) != 0 || std::rename(dump.temporary.c_str(), dump.path.c_str()) != 0)) {
            *error = CannotWrite(dump.path);
            ok = false;
        }
    }
    DiscardDumps(dumps);
    return ok;
}

bool WriteRaw(const std::string& prefix, std::string* error)
{
    std::vector<Dump> dumps;
    if (!OpenDump(&dumps, prefix + ".colour", error) || !OpenDump(&dumps, prefix + ".depth", error)) {
        DiscardDumps(&dumps);
        return false;
    }
    if (!WriteRawWords(dumps[0].file, dumps[1].file)) {
        *error = CannotWrite(prefix + ".colour");
        DiscardDumps(&dumps);
        return false;
    }
    return CommitDumps(&dumps, error);
}

bool WriteState(const char* path, std::string* error)
{
    std::vector<Dump> dumps;
    if (!OpenDump(&dumps, path, error))
        return false;
    if (!WriteStateText(dumps[0].file, headlessQuitPosted)) {
        *error = CannotWrite(path);
        DiscardDumps(&dumps);
        return false;
    }
    return CommitDumps(&dumps, error);
}

bool WritePng(const char* path, std::string* error)
{
    std::vector<Dump> dumps;
    if (!PngSupported(error) || !OpenDump(&dumps, path, error))
        return false;
    if (!WritePngDump(dumps[0].file)) {
        *error = "cannot write PNG '" + Printable(path, 200) + "'";
        DiscardDumps(&dumps);
        return false;
    }
    return CommitDumps(&dumps, error);
}
