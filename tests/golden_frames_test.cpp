// tests/golden_frames_test.cpp: whole frames against reviewed goldens. Each case runs a
// script from tests/golden/ through the real headless start-up and compares FNV-1a hashes
// of the colour and depth buffers with golden/expected_hashes.txt, with every thread count
// the renderer may be given, since each must draw the same bits.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

struct GoldenCase {
    std::string name;
    std::int32_t width, height;
    std::string script;
    std::uint64_t colourHash, depthHash;
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.name; }

std::string GoldenPath(const std::string& file) { return std::string(OMBREL_GOLDEN_DIR) + "/" + file; }

bool ParseHash(const std::string& text, std::uint64_t* hash)
{
    if (text.size() != 16 || text.find_first_not_of("0123456789abcdef") != std::string::npos)
        return false;
    *hash = std::stoull(text, nullptr, 16);
    return true;
}

// One case a line: name WxH script colour-hash depth-hash, the hashes as 16 lower-case hex
// digits. False for anything else, so that a mangled line fails instead of vanishing.
bool ParseCase(const std::string& line, GoldenCase* c)
{
    std::istringstream fields(line);
    std::string size, colour, depth, extra;
    if (!(fields >> c->name >> size >> c->script >> colour >> depth) || (fields >> extra))
        return false;
    int consumed = 0;
    if (std::sscanf(size.c_str(), "%dx%d%n", &c->width, &c->height, &consumed) != 2 ||
        consumed != static_cast<int>(size.size()) || c->width <= 0 || c->height <= 0)
        return false;
    return ParseHash(colour, &c->colourHash) && ParseHash(depth, &c->depthHash);
}

struct GoldenFile {
    std::vector<GoldenCase> cases;
    std::vector<std::string> malformed;  // "line N: text"
};

// Blank lines and lines starting with # are skipped.
GoldenFile LoadGoldenFile()
{
    GoldenFile file;
    std::ifstream in(GoldenPath("expected_hashes.txt"));
    std::string line;
    for (int number = 1; std::getline(in, line); number++) {
        if (line.empty() || line[0] == '#')
            continue;
        GoldenCase c;
        if (ParseCase(line, &c))
            file.cases.push_back(c);
        else
            file.malformed.push_back("line " + std::to_string(number) + ": " + line);
    }
    return file;
}

std::vector<GoldenCase> LoadCases() { return LoadGoldenFile().cases; }

std::uint64_t Fnv1a64(const void* data, std::size_t bytes)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (std::size_t i = 0; i < bytes; i++) {
        hash ^= p[i];
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::string Hex(std::uint64_t v)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

class GoldenFramesTest : public testing::TestWithParam<GoldenCase> {
protected:
    void TearDown() override { ResetProgramState(); }
};

TEST_P(GoldenFramesTest, HashesMatchTheReviewedFrame)
{
    const GoldenCase& c = GetParam();
    std::ifstream in(GoldenPath(c.script), std::ios::binary);
    ASSERT_TRUE(in) << GoldenPath(c.script);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<ScriptCommand> commands;
    std::string error;
    ASSERT_TRUE(ParseScript(text.str(), &commands, &error)) << error;

    for (int threads : {0, 1, 3}) {
        SCOPED_TRACE(testing::Message() << "renderThreadCount " << threads);
        StartProgram(c.width, c.height);
        renderThreadCount = threads;
        for (const ScriptCommand& command : commands)
            RunScriptCommand(command);
        const std::size_t bytes = static_cast<std::size_t>(pixelCount) * 4;
        std::uint64_t colour = Fnv1a64(frameBuffers.colourBuffer, bytes);
        std::uint64_t depth = Fnv1a64(frameBuffers.depthBuffer, bytes);
        EXPECT_TRUE(colour == c.colourHash && depth == c.depthHash)
            << "frame differs from the golden; after reviewing its PNG (ombrel-headless --size " << c.width << "x"
            << c.height << " --png FILE tests/golden/" << c.script << ") the line would be:\n"
            << c.name << " " << c.width << "x" << c.height << " " << c.script << " " << Hex(colour) << " "
            << Hex(depth);
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, GoldenFramesTest, testing::ValuesIn(LoadCases()),
                         [](const testing::TestParamInfo<GoldenCase>& info) { return info.param.name; });

TEST(GoldenCasesTest, TheExpectedFileIsReadable)
{
    // A missing or mangled file would otherwise leave no golden to fail.
    EXPECT_GE(LoadCases().size(), 10u);
}

TEST(GoldenCasesTest, EveryLineOfTheExpectedFileIsACase)
{
    for (const std::string& line : LoadGoldenFile().malformed)
        ADD_FAILURE() << "malformed golden " << line;
}

TEST(GoldenCasesTest, MalformedLinesAreRefused)
{
    struct LineCase {
        const char* name;
        const char* line;
        bool parses;
    };
    const LineCase lines[] = {
        {"well formed", "start 640x480 start.script 7676a8e16eb0156b 4be390b12332f7b5", true},
        {"a hash missing", "start 640x480 start.script 7676a8e16eb0156b", false},
        {"a field too many", "start 640x480 start.script 7676a8e16eb0156b 4be390b12332f7b5 x", false},
        {"size without x", "start 640 start.script 7676a8e16eb0156b 4be390b12332f7b5", false},
        {"size with a tail", "start 640x480px start.script 7676a8e16eb0156b 4be390b12332f7b5", false},
        {"empty size", "start 0x480 start.script 7676a8e16eb0156b 4be390b12332f7b5", false},
        {"short hash", "start 640x480 start.script 7676a8e16eb0156 4be390b12332f7b5", false},
        {"hash not hex", "start 640x480 start.script 7676a8e16eb0156g 4be390b12332f7b5", false},
    };
    for (const LineCase& l : lines) {
        SCOPED_TRACE(l.name);
        GoldenCase c;
        EXPECT_EQ(ParseCase(l.line, &c), l.parses);
    }
}

}  // namespace
