// app/headless/dumps.cpp: the headless tool's dumps one at a time, for the tests and the
// bench, through the writer every output of the programs goes through.
#include <cstdio>

#include "app/headless/headless.h"
#include "app/session/arguments.h"
#include "app/session/dumps.h"

bool WriteRaw(const std::string& prefix, std::string* error)
{
    std::vector<Dump> dumps;
    if (!OpenDump(&dumps, prefix + ".colour", error) || !OpenDump(&dumps, prefix + ".depth", error)) {
        DiscardDumps(&dumps);
        return false;
    }
    return CommitWrittenDumps(&dumps, WriteRawWords(dumps[0].file, dumps[1].file, ScreenFrame()),
                          "cannot write raw dumps " + Quoted(prefix), error);
}

bool WriteState(const char* path, std::string* error)
{
    std::vector<Dump> dumps;
    if (!OpenDump(&dumps, path, error))
        return false;
    return CommitWrittenDumps(&dumps, WriteStateText(dumps[0].file, headlessQuitPosted),
                          "cannot write " + Quoted(path), error);
}

bool WritePng(const char* path, std::string* error)
{
    std::vector<Dump> dumps;
    if (!PngSupported(error) || !OpenDump(&dumps, path, error))
        return false;
    return CommitWrittenDumps(&dumps, WritePngDump(dumps[0].file, ScreenFrame()), "cannot write PNG " + Quoted(path),
                          error);
}
