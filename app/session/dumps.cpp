// app/dumps.cpp: the raw and state dumps of a finished run, for ombrel-headless and the Linux
// program's --raw and --state. Raw dumps are the buffers' own words, little-endian on x86.
#include "app/session/dumps.h"

#include <cstdio>

#include "core/display.h"
#include "core/input.h"
#include "render/render.h"
#include "scene/scene.h"
#include "text/text.h"
#include "view/view.h"

namespace {

bool WriteWhole(const std::string& path, const void* data, std::size_t bytes, std::string* error)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file != nullptr && std::fwrite(data, 1, bytes, file) == bytes;
    if (file != nullptr && std::fclose(file) != 0)
        ok = false;
    if (!ok)
        *error = "cannot write '" + path + "'";
    return ok;
}

}  // namespace

bool WriteRawWords(std::FILE* colour, std::FILE* depth)
{
    std::size_t bytes = static_cast<std::size_t>(pixelCount) * 4;
    return std::fwrite(frameBuffers.colourBuffer, 1, bytes, colour) == bytes
        && std::fwrite(frameBuffers.depthBuffer, 1, bytes, depth) == bytes;
}

bool WriteStateText(std::FILE* file, int quitPosted)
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
    std::fprintf(file, "quit %d\n", quitPosted);
    return std::ferror(file) == 0;
}

bool WriteRawDumps(const std::string& prefix, std::string* error)
{
    std::size_t bytes = static_cast<std::size_t>(pixelCount) * 4;
    return WriteWhole(prefix + ".colour", frameBuffers.colourBuffer, bytes, error)
        && WriteWhole(prefix + ".depth", frameBuffers.depthBuffer, bytes, error);
}

bool WriteStateDump(const char* path, int quitPosted, std::string* error)
{
    std::FILE* file = std::fopen(path, "w");
    bool ok = file != nullptr && WriteStateText(file, quitPosted);
    if (file != nullptr && std::fclose(file) != 0)
        ok = false;
    if (!ok)
        *error = std::string("cannot write '") + path + "'";
    return ok;
}
