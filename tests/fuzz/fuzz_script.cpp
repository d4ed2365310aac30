// tests/fuzz/fuzz_script.cpp: libFuzzer target for the headless script reader and the input
// rules behind it. Any byte string is either refused with a one-line message naming its line
// (the tool then exits with status 2) or run, frame by frame, on a 4x3 screen.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/display.h"
#include "app/headless/headless.h"
#include "app/startup.h"
#include "core/input.h"
#include "core/platform.h"
#include "render/render.h"
#include "scene/scene.h"
#include "text/text.h"
#include "view/view.h"

namespace {

// Frames are what a script may legitimately ask for in any number; a bound keeps one input
// from running for hours. Scripts above it are parsed but not run.
constexpr std::int64_t maxFramesPerInput = 64;
constexpr std::int32_t width = 4;
constexpr std::int32_t height = 3;

// The scene as BuildScene left it, restored before every input instead of rebuilding the
// ring texture each time.
std::vector<Vertex> startVertices;
std::vector<Light> startLights;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz_script: %s\n", what);
    std::abort();
}

// The reference loops: the renderer's fast path keeps per-frame work of its own (a tiled
// copy of the texture) that would slow every input here, and the soak covers that path.
void UseReferenceLoops()
{
    renderThreadCount = 1;
    renderPlainPath = true;
}

void StartProgram()
{
    ResetProgramState();
    UseReferenceLoops();
    std::memcpy(scene.vertexPool.records, startVertices.data(), startVertices.size() * sizeof(Vertex));
    std::memcpy(scene.lightPool.records, startLights.data(), startLights.size() * sizeof(Light));
    // As the start-up leaves them.
    PlatformCentreCursor();
    appActive = 1;
    PlatformShowCursor(false);
}

void CheckRefusal(const std::string& error)
{
    if (error.empty())
        Fail("a refused script without a message");
    if (error.find('\n') != std::string::npos || error.find('\r') != std::string::npos)
        Fail("a refusal message of more than one line");
    if (error.compare(0, 5, "line ") != 0)
        Fail("a refusal message that does not name its line");
    for (unsigned char c : error) {
        if (c < 0x20 || c > 0x7E)
            Fail("a refusal message with a byte that is not printable ASCII");
    }
}

// What every frame leaves, whatever the input: flags that are 0 or 1, and buffers holding
// only what the drawing steps can write.
void CheckState()
{
    for (std::int32_t entry : KeyTable) {
        if (entry != 0 && entry != 1)
            Fail("a key table entry other than 0 or 1");
    }
    if ((appActive != 0 && appActive != 1) || (rotateMode != 0 && rotateMode != 1))
        Fail("an input flag other than 0 or 1");
    for (std::int32_t i = 0; i < pixelCount; i++) {
        if ((frameBuffers.colourBuffer[i] >> 24) > 1)
            Fail("a colour word with a top byte above 1");
        if (!(frameBuffers.depthBuffer[i] >= 0.001f))
            Fail("a depth below the clear value, or not a number");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    UseReferenceLoops();
    if (StartUp(width, height, {OMBREL_ASSETS_DIR "/"}) != startedUp)
        Fail("cannot start at 4x3");
    if (digitFont.glyphStrip == nullptr)
        Fail("the shipped font did not load from " OMBREL_ASSETS_DIR);
    startVertices.assign(scene.vertexPool.records, scene.vertexPool.records + scene.vertexPool.capacity);
    startLights.assign(scene.lightPool.records, scene.lightPool.records + scene.lightPool.capacity);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptCommand> commands;
    std::string error;
    if (!ParseScript(text, &commands, &error)) {
        CheckRefusal(error);
        return 0;
    }
    if (!error.empty())
        Fail("an accepted script with a message");

    std::int64_t frames = 0;
    for (const ScriptCommand& command : commands) {
        if (command.kind == ScriptCommand::frame)
            frames += command.first;
        if (frames > maxFramesPerInput)
            return 0;
    }
    StartProgram();
    for (const ScriptCommand& command : commands) {
        RunScriptCommand(command);
        CheckState();
    }
    return 0;
}
