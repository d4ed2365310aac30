// tests/headless_hostile_input_test.cpp: the headless tool against hostile input: numbers
// that wrap, bytes that are not text, sizes whose pixel count wraps are refused with status 2
// and one line before anything is written; hostile input that is well formed runs.
// (The ordinary refusals are checked by headless_cli_test.cmake.)
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/headless/headless.h"

namespace {

// Numbers past 2^64 that an unchecked decimal reader would wrap into small, valid values.
TEST(HeadlessHostileInputTest, NumbersBeyondSixtyFourBitsAreRefusedNotWrapped)
{
    struct Case {
        const char* name;
        const char* script;
    };
    const Case cases[] = {
        {"frame count wrapping to 4", "frame 18446744073709551620"},
        {"tick wrapping to 16", "tick 18446744073709551632"},
        {"key code wrapping to Escape", "down 18446744073709551643"},
        {"cursor offset wrapping to 1", "move 18446744073709551617 0"},
        {"wrapping twice", "frame 36893488147419103236"},
        {"just above 2^62", "frame 4611686018427387905"},
        {"2^62 itself is a number, but out of range", "frame 4611686018427387904"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ScriptCommand> commands;
        std::string error;
        EXPECT_FALSE(ParseScript(c.script, &commands, &error));
        EXPECT_EQ(error.rfind("line 1: ", 0), 0u) << error;
    }
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file != nullptr)
        std::fclose(file);
    return file != nullptr;
}

// ctest runs tests side by side, so each test's files carry its own name.
std::string TempPrefix()
{
    return testing::TempDir() + "ombrel_" + testing::UnitTest::GetInstance()->current_test_info()->name();
}

struct ToolRun {
    int status;
    std::string errors;
};

// The tool sits beside the test binary in the build directory, the tests' working directory.
// A cross-built tool is started through the emulator the tests themselves run under.
ToolRun RunTool(const std::string& size, const std::string& script, const std::string& png, const std::string& state)
{
    const std::string scriptPath = TempPrefix() + ".script";
    const std::string errorPath = TempPrefix() + ".err";
    std::ofstream(scriptPath, std::ios::binary) << script;
    std::string command = OMBREL_TOOL_LAUNCHER " ./ombrel-headless --threads 1 --size '" + size + "' --state '" + state + "'";
    if (!png.empty())
        command += " --png '" + png + "'";
    command += " '" + scriptPath + "' >/dev/null 2>'" + errorPath + "'";
    const int raw = std::system(command.c_str());
    ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadWhole(errorPath)};
    std::remove(scriptPath.c_str());
    std::remove(errorPath.c_str());
    return run;
}

TEST(HeadlessHostileInputTest, WrappingNumbersBytesAndSizesStopTheToolWithOneLine)
{
    ASSERT_TRUE(Exists("ombrel-headless")) << "build the whole tree: the test runs the real tool";
    struct Case {
        const char* name;
        const char* size;
        std::string script;
        const char* said;  // a piece of the one line
    };
    const Case cases[] = {
        {"number wrapping around 2^64", "8x6", "frame 18446744073709551620\n", "line 1: bad number"},
        {"a NUL byte in a line", "8x6", std::string("frame\0 1\n", 9), "line 1: unknown command"},
        {"bytes that are not text", "8x6", "\xff\xfe frame\n", "line 1: unknown command '\\xff\\xfe'"},
        {"product wraps negative", "46341x46341", "frame\n", "cannot allocate frame buffers"},
        {"product wraps to a small count", "65537x65537", "frame\n", "cannot allocate frame buffers"},
    };
    const std::string png = TempPrefix() + ".png";
    const std::string state = TempPrefix() + ".state";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(png.c_str());
        std::remove(state.c_str());
        const ToolRun run = RunTool(c.size, c.script, png, state);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.errors.rfind("ombrel-headless: ", 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find(c.said), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "not one line: " << run.errors;
        EXPECT_FALSE(Exists(png));
        EXPECT_FALSE(Exists(state));
    }
}

TEST(HeadlessHostileInputTest, HostileButWellFormedScriptsRun)
{
    ASSERT_TRUE(Exists("ombrel-headless")) << "build the whole tree: the test runs the real tool";
    struct Case {
        const char* name;
        const char* size;
        const char* script;
    };
    const Case cases[] = {
        {"key codes of 256 and above", "8x6", "down 256\ndown 4294967295\nup 65536\nframe 2\n"},
        {"the tick counter wraps", "8x6", "tick 4294967295\nframe 3\ntick 5000\nframe 3\n"},
        {"huge turns and slides", "8x6", "rdown\nmove 1000000000 -1000000000\nframe 2\nrup\nmove -1000000000 5\nframe 3\n"},
        {"one pixel", "1x1", "down 87\ndown 82\nframe 30\n"},
        {"Escape held over other keys", "8x6", "down 27\ndown 65\nframe\nblur\ndown 66\nup 27\nframe\n"},
    };
    const std::string state = TempPrefix() + ".state";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = RunTool(c.size, c.script, "", state);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.errors, "");
        EXPECT_NE(ReadWhole(state).find("quit "), std::string::npos);
    }
    std::remove(state.c_str());
}

}  // namespace
