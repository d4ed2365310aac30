// app/sdl2/screenshot.cpp: the screenshot key. The frame on screen, the colour buffer's own
// words, goes to a PNG through the writer every output goes through: the file is whole or
// absent.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "app/sdl2/screenshot.h"
#include "app/session/arguments.h"
#include "app/session/dumps.h"

void TakeScreenshot(const Frame& frame)
{
    std::string error;
    std::vector<Dump> dumps;
    const std::string path =
        ScreenshotPath(ScreenshotFolder(std::getenv("XDG_PICTURES_DIR"), std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")),
                       std::time(nullptr));
    const bool ok = PngSupported(&error) && OpenDump(&dumps, path, &error)
                 && CommitWrittenDumps(&dumps, WritePngDump(dumps[0].file, frame), "cannot write " + Quoted(path), &error);
    if (ok)
        std::fprintf(stderr, "ombrel: screenshot %s\n", Quoted(path).c_str());
    else
        std::fprintf(stderr, "ombrel: no screenshot: %s\n", error.c_str());
}
