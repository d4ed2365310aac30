// tests/program_state_test.cpp: ResetProgramState, which the tests, the soak and the fuzzers
// call between starts of the program in one process: after it, every program-wide variable
// holds what this test's own fresh process held, and a second run of a script draws the
// frames and leaves the state the first run did.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/session/dumps.h"
#include "core/memory.h"
#include "render/render.h"
#include "test_support.h"

namespace {

// Every program-wide variable the programs, the input rules and the frames write, but the
// scene, the font and the frame buffers, which the start-up replaces.
struct Snapshot {
    std::vector<std::int32_t> keys;
    float mouseDx, mouseDy;
    int rotateMode, appActive;
    Vec3 rigVelocity, screenRow, screenColumn;
    FrameMeter meter;
    int threads, lanes;
    bool plain;
    const FrameTiming* timing;
    int outOfMemory;
    bool fontAbsent;
    std::uint32_t tick, tickStep;
    int cursorX, cursorY, cursorCount;
    bool quitPosted;
};

Snapshot Take()
{
    return {std::vector<std::int32_t>(std::begin(KeyTable), std::end(KeyTable)),
            mouseDx, mouseDy, rotateMode, appActive, rigVelocity, screenRow, screenColumn, frameMeter,
            renderThreadCount, renderVectorLanes, renderPlainPath, frameTiming, outOfMemoryStatus,
            unallocatableFontIsAbsent, headlessTick, headlessTickStep, headlessCursorX, headlessCursorY,
            headlessCursorCount, headlessQuitPosted};
}

bool SameVec(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

void ExpectSame(const Snapshot& want, const Snapshot& got)
{
    EXPECT_EQ(want.keys, got.keys);
    EXPECT_EQ(want.mouseDx, got.mouseDx);
    EXPECT_EQ(want.mouseDy, got.mouseDy);
    EXPECT_EQ(want.rotateMode, got.rotateMode);
    EXPECT_EQ(want.appActive, got.appActive);
    EXPECT_TRUE(SameVec(want.rigVelocity, got.rigVelocity));
    EXPECT_TRUE(SameVec(want.screenRow, got.screenRow));
    EXPECT_TRUE(SameVec(want.screenColumn, got.screenColumn));
    EXPECT_EQ(0, std::memcmp(&want.meter, &got.meter, sizeof(FrameMeter)));
    EXPECT_EQ(want.threads, got.threads);
    EXPECT_EQ(want.lanes, got.lanes);
    EXPECT_EQ(want.plain, got.plain);
    EXPECT_EQ(want.timing, got.timing);
    EXPECT_EQ(want.outOfMemory, got.outOfMemory);
    EXPECT_EQ(want.fontAbsent, got.fontAbsent);
    EXPECT_EQ(want.tick, got.tick);
    EXPECT_EQ(want.tickStep, got.tickStep);
    EXPECT_EQ(want.cursorX, got.cursorX);
    EXPECT_EQ(want.cursorY, got.cursorY);
    EXPECT_EQ(want.cursorCount, got.cursorCount);
    EXPECT_EQ(want.quitPosted, got.quitPosted);
}

// Every variable of the snapshot moved away from any value a fresh process gives it.
void Disturb(FrameTiming* timing)
{
    KeyTable[87] = 1;
    mouseDx = 0.25f;
    mouseDy = -0.5f;
    rotateMode = 1;
    appActive = 1;
    rigVelocity = {1, 2, 3};
    screenRow = {4, 5, 6};
    screenColumn = {7, 8, 9};
    frameMeter.smoothedFrameMs = 33;
    renderThreadCount = 3;
    renderVectorLanes = 4;
    renderPlainPath = true;
    frameTiming = timing;
    outOfMemoryStatus = 2;
    unallocatableFontIsAbsent = true;
    headlessTick = 77;
    headlessTickStep = 9;
    headlessCursorX = 11;
    headlessCursorY = 12;
    headlessCursorCount = -5;
    headlessQuitPosted = true;
}

// What a run of the program leaves: its state file and its frame buffers.
struct RunResult {
    std::string state;
    std::vector<std::uint32_t> colour;
    std::vector<float> depth;
};

// The start-up and the script as ombrel-headless runs them.
RunResult RunProgram(const char* script)
{
    RunResult run;
    EXPECT_EQ(StartUp(64, 48, {}), startedUp);
    std::vector<ScriptCommand> commands;
    std::string error;
    EXPECT_TRUE(ParseScript(script, &commands, &error)) << error;
    for (const ScriptCommand& command : commands)
        RunScriptCommand(command);
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    if (file == nullptr)
        return run;
    EXPECT_TRUE(WriteStateText(file, headlessQuitPosted));
    std::rewind(file);
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        run.state += static_cast<char>(c);
    std::fclose(file);
    run.colour.assign(frameBuffers.colourBuffer, frameBuffers.colourBuffer + pixelCount);
    run.depth.assign(frameBuffers.depthBuffer, frameBuffers.depthBuffer + pixelCount);
    return run;
}

// Keys held across frames, a turn with the right button, the clock's ticks and a quit: the
// state each of them leaves shows in the next run if the reset misses it.
const char script[] =
    "tick 16\n"
    "down 87\n"
    "frame 2\n"
    "up 87\n"
    "rdown\n"
    "move 40 10\n"
    "frame\n"
    "rup\n"
    "down 27\n"
    "frame\n";

// gtest_discover_tests runs each test in a process of its own, so what this test finds first
// is a fresh process's state.
TEST(ProgramStateTest, TheResetGivesBackAFreshProcess)
{
    const Snapshot fresh = Take();
    const RunResult first = RunProgram(script);
    FrameTiming timing = {};
    Disturb(&timing);
    ResetProgramState();
    ExpectSame(fresh, Take());
    const RunResult second = RunProgram(script);
    EXPECT_EQ(first.state, second.state);
    EXPECT_TRUE(first.colour == second.colour);
    ASSERT_EQ(first.depth.size(), second.depth.size());
    EXPECT_EQ(0, std::memcmp(first.depth.data(), second.depth.data(), first.depth.size() * sizeof(float)));
    ResetProgramState();
}

}  // namespace
