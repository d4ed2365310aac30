// tests/script_reader_test.cpp: the headless script reader (its commands, defaults, ranges
// and malformed lines), the commands' effects through the input rules and the virtual
// clock, and the raw and state dumps written after a script.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#if defined(OMBREL_TESTS_PNG)
#include <png.h>
#endif

#include "test_support.h"

namespace {

// One row of the table of scripts that must be read: the label for a failure trace, the script,
// and the commands it must give in order. An empty list still demands success, with no commands.
struct GoodCase {
    const char* name;
    const char* text;
    std::vector<ScriptCommand> expected;
};

// The second number is compared for move alone. For the other kinds the tables write 0 there as
// filler, so what the reader leaves in that field is not held to anything.
bool Same(const ScriptCommand& a, const ScriptCommand& b)
{
    return a.kind == b.kind && a.first == b.first && (a.kind != ScriptCommand::move || a.second == b.second);
}

TEST(ScriptReaderTest, ReadsEveryCommand)
{
    using C = ScriptCommand;
    // These rows also fix the accepted edges: a count or tick of 0 is valid, a last line needs no
    // line end, a plus sign is allowed, and key codes do not stop at 255, since 256 is read too.
    const GoodCase cases[] = {
        {"empty script", "", {}},
        {"blank lines and comments", "\n   \n# frame 3\n\t# x\n", {}},
        {"frame defaults to 1", "frame\n", {{C::frame, 1, 0}}},
        {"frame N and 0", "frame 5\nframe 0", {{C::frame, 5, 0}, {C::frame, 0, 0}}},
        {"keys", "down 87\nup 87\ndown 0\ndown 255\ndown 256", {{C::keyDown, 87, 0}, {C::keyUp, 87, 0}, {C::keyDown, 0, 0}, {C::keyDown, 255, 0}, {C::keyDown, 256, 0}}},
        {"move with signs", "move 100 50\nmove -3 +4", {{C::move, 100, 50}, {C::move, -3, 4}}},
        {"buttons, blur, tick", "rdown\nrup\nblur\ntick 16\ntick 0", {{C::rightDown, 0, 0}, {C::rightUp, 0, 0}, {C::blur, 0, 0}, {C::tick, 16, 0}, {C::tick, 0, 0}}},
        {"spaces, tabs and CRLF", "  frame \t 2  \r\n\tdown\t65\r\n", {{C::frame, 2, 0}, {C::keyDown, 65, 0}}},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ScriptCommand> commands;
        std::string error;
        ASSERT_TRUE(ParseScript(c.text, &commands, &error)) << error;
        // The sizes must agree before the loop indexes c.expected by the parsed count; an extra
        // command would otherwise read past its end.
        ASSERT_EQ(commands.size(), c.expected.size());
        for (std::size_t i = 0; i < commands.size(); i++)
            EXPECT_TRUE(Same(commands[i], c.expected[i])) << "command " << i;
    }
}

// One script that must be refused, with two fragments that the error has to contain: the line
// number and the offending word.
struct BadCase {
    const char* name;
    const char* text;
    const char* inMessage[2];  // what the message must name
};

TEST(ScriptReaderTest, MalformedLinesNameTheLineAndTheValue)
{
    // The numeric bounds are tried one past the largest value: 2147483648 is 2^31, just over a
    // 32-bit int, and 4294967296 is 2^32, just over an unsigned 32-bit tick. The 23-digit count
    // overflows even the 64-bit parse and must be reported, not wrapped.
    const BadCase cases[] = {
        {"unknown command", "frame\njump 3\n", {"line 2", "jump"}},
        {"command names are exact", "Frame", {"line 1", "Frame"}},
        {"letters in a number", "down 8x7", {"line 1", "8x7"}},
        {"a decimal point", "tick 1.5", {"line 1", "1.5"}},
        {"a sign alone", "frame -", {"line 1", "-"}},
        {"hexadecimal", "down 0x41", {"line 1", "0x41"}},
        {"negative code", "\n\ndown -1", {"line 3", "-1"}},
        {"negative tick", "tick -16", {"line 1", "-16"}},
        {"negative frame count", "frame -2", {"line 1", "-2"}},
        {"too large for 64 bits", "frame 99999999999999999999999", {"line 1", "99999999999999999999999"}},
        {"frame count beyond an int", "frame 2147483648", {"line 1", "2147483648"}},
        {"tick beyond 32 bits", "tick 4294967296", {"line 1", "4294967296"}},
        {"missing argument", "down", {"line 1", "down"}},
        {"extra argument", "frame 1 2", {"line 1", "frame"}},
        {"move needs two", "move 5", {"line 1", "move"}},
        {"a trailing comment is not a comment", "rdown # hold", {"line 1", "rdown"}},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ScriptCommand> commands;
        std::string error;
        EXPECT_FALSE(ParseScript(c.text, &commands, &error));
        for (const char* part : c.inMessage)
            EXPECT_NE(error.find(part), std::string::npos) << "'" << error << "' lacks '" << part << "'";
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
    }
}

// The line's limit sits exactly at its stated size: it counts a line's bytes but its line
// end, a carriage return included. A script has no limit of its own.
TEST(ScriptReaderTest, LinesAndScriptsAreRefusedJustPastTheirLimits)
{
    // Builds a comment line of exactly the given size, the '#' included. The size must be at least
    // 1, because a negative length cast to size_t would ask for an enormous string.
    auto Comment = [](std::int64_t bytes) { return "#" + std::string(static_cast<std::size_t>(bytes - 1), '-'); };
    // Longer than 4 MiB, which scripts were once held to.
    std::string longScript;
    // Each pass adds a line of 1024 bytes and its line end, 1025 in all, so the loop stops after
    // 5116 passes at 5243900 bytes, just over 5 MiB.
    while (longScript.size() < 5 * 1024 * 1024)
        longScript += Comment(maxScriptLineBytes) + "\n";
    longScript += "frame\n";
    struct LimitCase {
        const char* name;
        std::string text;
        const char* said;  // nullptr when the script is read
    };
    // Every accepted text holds comments and a single "frame", so one command shows that reading
    // went on past the long lines. In the CR LF row 1023 bytes of comment and the carriage return
    // make 1024, which still fits.
    const LimitCase cases[] = {
        {"a line of the longest length", Comment(maxScriptLineBytes) + "\nframe", nullptr},
        {"the longest, ending in CR LF", Comment(maxScriptLineBytes - 1) + "\r\nframe", nullptr},
        {"one byte more", "frame\n" + Comment(maxScriptLineBytes + 1) + "\n", "line 2: longer than 1024 bytes"},
        {"one byte more, with no line end", "frame\n" + Comment(maxScriptLineBytes + 1),
         "line 2: longer than 1024 bytes"},
        {"a script of 5 MiB of the longest lines", longScript, nullptr},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ScriptCommand> commands;
        std::string error;
        // The outcome is kept rather than asserted at once, because the same table holds accepted
        // and refused texts and said decides which is due.
        const bool read = ParseScript(c.text, &commands, &error);
        EXPECT_EQ(read, c.said == nullptr) << error;
        if (c.said == nullptr)
            EXPECT_EQ(commands.size(), 1u);
        else
            EXPECT_NE(error.find(c.said), std::string::npos) << error;
    }
}

// A stream is read in pieces of 64 KiB: a line cut by a piece's end is read whole, and a
// stream gives what the same text in memory gives.
TEST(ScriptReaderTest, AStreamReadsAsTheSameTextInMemory)
{
    std::string text;
    // The loop overshoots to 65540 bytes, and the resize cuts that to 65531, leaving a lone "#" as
    // the last line. That is still a comment, so the cut adds no command and no error.
    while (text.size() < 65536 - 5)
        text += "# comment\n";
    text.resize(65536 - 5);
    // The line end lands at offset 65531 and "move" fills 65532 to 65535, so the first piece ends
    // between the word and its arguments. The final "down 87" has no line end and must still be
    // delivered when the stream runs out.
    text += "\nmove 12 -34\nframe 3\ndown 87";
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
    std::rewind(file);
    std::vector<ScriptCommand> streamed, inMemory;
    std::string error;
    // The lambda captures nothing; the list reaches it through the untyped pointer that ReadScript
    // hands back with each command.
    ASSERT_TRUE(ReadScript(
        file, [](const ScriptCommand& command, void* list) { static_cast<std::vector<ScriptCommand>*>(list)->push_back(command); },
        &streamed, &error))
        << error;
    std::fclose(file);
    ASSERT_TRUE(ParseScript(text, &inMemory, &error)) << error;
    ASSERT_EQ(streamed.size(), 3u);
    for (std::size_t i = 0; i < streamed.size(); i++)
        EXPECT_TRUE(Same(streamed[i], inMemory[i])) << "command " << i;
    // Checked against fixed values as well, since both readers could agree on the same wrong
    // result for the line that was cut.
    EXPECT_TRUE(Same(streamed[0], {ScriptCommand::move, 12, -34}));
}

// Runs scripts against a started program, so a test sees what the commands do and not just how
// they are read.
class ScriptCommandsTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // The dump test's buffer sizes and pixel offsets rest on this 64 by 48 screen.
        StartProgram(64, 48);
    }

    // Parses the whole script before running any of it, so a malformed line changes no state. A
    // failed assertion here leaves this helper only; the calling test carries on.
    void Run(const char* text)
    {
        std::vector<ScriptCommand> commands;
        std::string error;
        ASSERT_TRUE(ParseScript(text, &commands, &error)) << error;
        for (const ScriptCommand& c : commands)
            RunScriptCommand(c);
    }
};

TEST_F(ScriptCommandsTest, CommandsGoThroughTheInputRules)
{
    // The travel of 100 and 50 arrives as 1.0 and -0.5, a hundredth of each with y turned round.
    // The cursor is back at the centre afterwards, so the next move is measured from there.
    Run("down 87\nmove 100 50\nrdown");
    EXPECT_EQ(KeyTable[87], 1);
    EXPECT_EQ(mouseDx, 1.0f);
    EXPECT_EQ(mouseDy, -0.5f);
    EXPECT_EQ(headlessCursorX, centreX);
    EXPECT_EQ(rotateMode, 1);
    Run("up 87\nrup\nblur");
    EXPECT_EQ(KeyTable[87], 0);
    EXPECT_EQ(rotateMode, 0);
    EXPECT_EQ(appActive, 0);
    // The same key-down has two outcomes: with the program inactive, Escape only makes it active
    // again, and the second one, now active, posts the quit.
    Run("down 27");
    EXPECT_EQ(appActive, 1);
    EXPECT_EQ(headlessQuitPosted, 0);
    Run("down 27");
    EXPECT_EQ(headlessQuitPosted, 1);
}

TEST_F(ScriptCommandsTest, FramesRunWhateverTheActiveFlagAndTheClockMovesByTick)
{
    Run("blur\ndown 68\nframe 2");
    // The expected value repeats the two float additions, one per frame, instead of writing 0.85,
    // so that it rounds as the program does and can be compared exactly.
    EXPECT_EQ(scene.lightPool.records[0].x, (0.75f + 0.05f) + 0.05f);
    EXPECT_EQ(frameMeter.smoothedFrameMs, 0.0f);
    EXPECT_EQ(headlessTick, 1000u);
    // Each frame's work lasts 16 ms: smoothed 1.6, then 1.6 + 14.4 * 0.1.
    Run("tick 16\nframe\nframe");
    // The tick command sets the step and each frame then advances the clock by it: 1000 + 2 * 16 =
    // 1032. With no tick set, the two earlier frames left it at 1000.
    EXPECT_EQ(headlessTick, 1032u);
    EXPECT_FLOAT_EQ(frameMeter.smoothedFrameMs, 3.04f);
    // The step of 16 is still in force, so an unmoved clock shows that a count of 0 runs no frame.
    Run("frame 0");
    EXPECT_EQ(headlessTick, 1032u);
}

// Reads in binary so that no byte of a dump is translated. A file that cannot be opened gives an
// empty string, which the callers' size and text comparisons then reject.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(ScriptCommandsTest, RawDumpsAreTheBuffersAndTheStateIsOneItemALine)
{
    // The button and the blur come after the frames, so they show up in the state dump as "rotate
    // 1" and "active 0" without touching the frames already drawn.
    Run("down 87\nframe 2\nrdown\nblur");
    // In the build directory, which no other build shares.
    const std::string prefix = "script_reader_dump_test";
    std::string error;
    ASSERT_TRUE(WriteRaw(prefix, &error)) << error;
    std::string colour = ReadFile(prefix + ".colour");
    std::string depth = ReadFile(prefix + ".depth");
    ASSERT_EQ(colour.size(), 64u * 48u * 4u);
    ASSERT_EQ(depth.size(), 64u * 48u * 4u);
    // Little-endian words, top byte included: pixel (1, 1) of the far wall.
    std::uint32_t word = Pixel(1, 1);
    // Pixel (1, 1) is word 64 + 1, so its bytes start at 260 and the top one is at 263. The cast
    // to unsigned char keeps bytes of 0x80 and above from comparing as negative.
    EXPECT_EQ(static_cast<unsigned char>(colour[(64 + 1) * 4 + 3]), word >> 24);
    EXPECT_EQ(static_cast<unsigned char>(colour[(64 + 1) * 4]), word & 0xFF);
    EXPECT_EQ(std::memcmp(colour.data(), frameBuffers.colourBuffer, colour.size()), 0);
    EXPECT_EQ(std::memcmp(depth.data(), frameBuffers.depthBuffer, depth.size()), 0);

    ASSERT_TRUE(WriteState((prefix + ".state").c_str(), &error)) << error;
    char lightLine[80];
    // Nine significant digits are enough to tell any two floats apart, which is why 0.05f prints
    // as 0.0500000007. The light's y is computed here with the same two additions as the two
    // frames under key 87.
    std::snprintf(lightLine, sizeof lightLine, "light 0.75 %.9g 0.0500000007 0.5\n", (0.75f + 0.05f) + 0.05f);
    const std::string expected = std::string(lightLine) +
        "vertex 0 1 0 0\n"
        "vertex 1 0 1 0\n"
        "vertex 2 0 0 1\n"
        "vertex 3 -0.064000003 1 0.0480000004\n"
        "vertex 4 0.064000003 1 -0.0480000004\n"
        "vertex 5 -0.064000003 1 -0.0480000004\n"
        "vertex 6 0 0 0\n"
        "velocity 0 0 0\n"
        "smoothed 0\n"
        "active 0\n"
        "rotate 1\n"
        "quit 0\n";
    EXPECT_EQ(ReadFile(prefix + ".state"), expected);
    std::remove((prefix + ".colour").c_str());
    std::remove((prefix + ".depth").c_str());
    std::remove((prefix + ".state").c_str());
}

#if defined(OMBREL_TESTS_PNG)
TEST_F(ScriptCommandsTest, PngIsTheColourBufferAsRgbWithoutTheTopByte)
{
    // The picture must come out 3 by 2, so WritePng has to take its size and pixels from this
    // small scene and not from the fixture's 64 by 48 screen.
    HandScene hand(3, 2);
    // Pure red, green and blue reveal swapped channels, and 0x01123456 must become 12 34 56 with
    // its top byte dropped.
    const std::uint32_t words[6] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x01123456u, 0xFFFFFFFFu, 0x00000000u};
    std::copy(words, words + 6, hand.colour.begin());
    const std::string path = "script_reader_dump_test.png";
    std::string error;
    ASSERT_TRUE(WritePng(path.c_str(), &error)) << error;

    png_image image{};
    // libpng's simplified interface requires a zeroed structure with the version set before
    // reading begins.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    // Must come before the format is overwritten below: up to then it describes the file itself,
    // afterwards the layout asked for.
    EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, 0u) << "8-bit RGB, no alpha";
    image.format = PNG_FORMAT_RGB;
    // 3 * 2 pixels of 3 bytes. The row stride of 0 passed below means tightly packed rows.
    unsigned char rgb[18];
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb, 0, nullptr));
    const unsigned char expected[18] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0x12, 0x34, 0x56, 255, 255, 255, 0, 0, 0};
    for (int i = 0; i < 18; i++)
        EXPECT_EQ(rgb[i], expected[i]) << "byte " << i;
    std::remove(path.c_str());
}
#endif

// The directory does not exist, so opening the file fails in each of the three writers.
TEST_F(ScriptCommandsTest, AnUnwritableDumpIsReported)
{
    std::string error;
    EXPECT_FALSE(WriteRaw("/nonexistent-dir/x", &error));
    EXPECT_NE(error.find("/nonexistent-dir/x"), std::string::npos) << error;
    EXPECT_FALSE(WriteState("/nonexistent-dir/x.state", &error));
    EXPECT_FALSE(WritePng("/nonexistent-dir/x.png", &error));
}

}  // namespace
