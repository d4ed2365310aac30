// tests/frame_meter_test.cpp: the frames-per-second figure: smoothing and the quotient,
// figures that draw nothing, digit placement and clipping, and the glyph blend.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/display.h"
#include "app/headless/headless.h"
#include "render/render.h"
#include "text/text.h"

namespace {

constexpr std::int32_t glyphWidth = 10;
constexpr std::int32_t glyphHeight = 3;
constexpr std::int32_t glyphSpacing = 2;
constexpr std::uint32_t sentinel = 0xDEADBEEFu;
constexpr std::uint32_t white = 0x00FFFFFFu;
constexpr std::uint32_t whiteOverBlack = 0x00FEFEFEu;  // 255 over 0 gives 254

// A font whose glyph d is black but for a white column d, so that a lit screen column
// tells both where a glyph went and which one it was: glyph d at pen p lights p + d.
class FrameMeterTest : public testing::Test {
protected:
    void SetUp() override
    {
        strip.assign(10 * glyphHeight * glyphWidth + 1, 0);
        for (std::int32_t d = 0; d < 10; ++d)
            for (std::int32_t i = 0; i < glyphHeight; ++i)
                strip[(d * glyphHeight + i) * glyphWidth + d] = white;
        digitFont = DigitFont{10, glyphHeight, glyphWidth, glyphSpacing, strip.data()};
        UseScreen(40, 5);
    }

    void TearDown() override
    {
        digitFont = DigitFont{};
        frameBuffers.colourBuffer = nullptr;
        screenWidth = 0;
        screenHeight = 0;
        ResetProgramState();
    }

    // Black screen of width x height, followed by guard words that must stay untouched.
    void UseScreen(std::int32_t width, std::int32_t height)
    {
        screenWidth = width;
        screenHeight = height;
        pixels.assign(static_cast<std::size_t>(width * height), 0);
        pixels.resize(pixels.size() + 64, sentinel);
        frameBuffers.colourBuffer = pixels.data();
    }

    std::vector<std::int32_t> LitColumns(std::int32_t row) const
    {
        std::vector<std::int32_t> lit;
        for (std::int32_t x = 0; x < screenWidth; ++x)
            if (pixels[row * screenWidth + x] == whiteOverBlack)
                lit.push_back(x);
        return lit;
    }

    // Rows under the glyphs show exactly the expected lit columns and nothing else changed.
    void ExpectLit(const std::vector<std::int32_t>& columns) const
    {
        for (std::int32_t y = 0; y < screenHeight; ++y) {
            SCOPED_TRACE(testing::Message() << "row " << y);
            EXPECT_EQ(LitColumns(y), y < glyphHeight ? columns : std::vector<std::int32_t>{});
            for (std::int32_t x = 0; x < screenWidth; ++x) {
                const std::uint32_t word = pixels[y * screenWidth + x];
                EXPECT_TRUE(word == 0 || word == whiteOverBlack) << "column " << x;
            }
        }
        for (std::size_t i = static_cast<std::size_t>(screenWidth * screenHeight); i < pixels.size(); ++i)
            ASSERT_EQ(pixels[i], sentinel) << "written past the buffer at word " << i;
    }

    std::vector<std::uint32_t> strip;
    std::vector<std::uint32_t> pixels;
};

struct NumberCase {
    const char* name;
    std::int32_t value;
    std::vector<std::int32_t> litColumns;
};

TEST_F(FrameMeterTest, DrawsDigitsFromColumnZeroWithoutLeadingZeros)
{
    const NumberCase cases[] = {
        {"zero draws nothing", 0, {}},
        {"seven at column 0", 7, {7}},
        {"105 at columns 0, 12, 24", 105, {1, 12, 29}},
        {"inner zeros are drawn", 1000, {1, 12, 24, 36}},
        {"only the last six places", 1000005, {5}},
        // 999999 puts its fourth glyph at column 36, cut at 40; its lit column 45 is off-screen.
        {"clipped at the right edge", 999999, {9, 21, 33}},
        {"largest value shows 483647", 2147483647, {4, 20, 27}},
        {"negative draws nothing", -5, {}},
        {"most negative draws nothing", -2147483647 - 1, {}},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.name);
        UseScreen(40, 5);
        DrawNumber(c.value);
        ExpectLit(c.litColumns);
    }
}

TEST_F(FrameMeterTest, ClipsGlyphsAtTheRightEdgeAndTheLastRow)
{
    UseScreen(8, 2);  // narrower than one glyph and shorter than its three rows
    DrawNumber(77);
    EXPECT_EQ(LitColumns(0), std::vector<std::int32_t>{7});
    EXPECT_EQ(LitColumns(1), std::vector<std::int32_t>{7});
    for (std::size_t i = 16; i < pixels.size(); ++i)
        ASSERT_EQ(pixels[i], sentinel) << "written past the buffer at word " << i;
}

TEST_F(FrameMeterTest, DigitsWithoutAGlyphAreLeftOut)
{
    digitFont.glyphCount = 4;  // digits 0 to 3 only
    DrawNumber(105);
    ExpectLit({1, 12});  // the 5 keeps its place but is not drawn

    UseScreen(40, 5);
    digitFont = DigitFont{};  // no font at all
    DrawNumber(333);
    ExpectLit({});
}

struct MeterCase {
    const char* name;
    float smoothedBefore;
    std::uint32_t startTick;
    std::uint32_t elapsedTicks;
    float smoothedAfter;
    std::vector<std::int32_t> litColumns;
};

TEST_F(FrameMeterTest, ShowsThousandOverTheSmoothedFrameTime)
{
    const MeterCase cases[] = {
        // 30 * 0.1 = 3 ms; 1000 / 3 = 333.3 gives 333.
        {"first frame of 30 ms", 0.0f, 1000, 30, 3.0f, {3, 15, 27}},
        // 1000 / 16 = 62.5 truncates to 62.
        {"steady 16 ms", 16.0f, 1000, 16, 16.0f, {6, 14}},
        // 3 + (30 - 3) * 0.1 = 5.7; 1000 / 5.7 = 175.4.
        {"second frame of 30 ms", 3.0f, 1030, 30, 5.7f, {1, 19, 29}},
        {"over a second per frame", 2000.0f, 1000, 2000, 2000.0f, {}},
        {"nothing measured yet", 0.0f, 1000, 0, 0.0f, {}},
        {"quotient beyond 32 bits", 1e-30f, 1000, 0, 9e-31f, {}},
        // The end tick wraps to 28 while the start was 2^32 - 2: the difference is negative.
        {"tick count wrapped", 0.0f, 4294967294u, 30, -429496726.0f, {}},
    };
    for (const MeterCase& c : cases) {
        SCOPED_TRACE(c.name);
        UseScreen(40, 5);
        frameMeter.smoothedFrameMs = c.smoothedBefore;
        headlessTick = c.startTick;
        MarkFrameStart();
        headlessTick = c.startTick + c.elapsedTicks;
        ShowFrameRate();
        EXPECT_FLOAT_EQ(frameMeter.smoothedFrameMs, c.smoothedAfter);
        ExpectLit(c.litColumns);
    }
}

struct BlendCase {
    const char* name;
    std::uint32_t glyph, destination, expected;
};

TEST(GlyphBlendTest, BlendsEachChannelByItsOwnCoverage)
{
    const BlendCase cases[] = {
        {"255 over 0 gives 254", 0x00FFFFFFu, 0x00000000u, 0x00FEFEFEu},
        // (128 - 255) * 128 = -16256, shifted right by 8 is -64 (toward minus infinity).
        {"128 over 255 gives 191", 0x00808080u, 0x00FFFFFFu, 0x00BFBFBFu},
        {"200 over 50 gives 167", 0x00C8C8C8u, 0x00323232u, 0x00A7A7A7u},
        {"0 leaves the destination", 0x00000000u, 0x00123456u, 0x00123456u},
        {"channels apart: red, green, blue", 0x00FF80C8u, 0x0000FF32u, 0x00FEBFA7u},
        {"top byte cleared under black", 0x00000000u, 0xAB123456u, 0x00123456u},
        {"top byte cleared under white", 0x00FFFFFFu, 0xFF000000u, 0x00FEFEFEu},
        {"glyph top byte ignored", 0x7F000000u, 0x00654321u, 0x00654321u},
    };
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BlendGlyphPixel(c.glyph, c.destination), c.expected);
    }
}

// The shipped font, cut short or absent, on a screen smaller than one glyph: the meter
// runs and draws nothing.
TEST_F(FrameMeterTest, TruncatedOrMissingFontDrawsNothing)
{
    std::FILE* shipped = std::fopen("text1.bmp", "rb");
    ASSERT_NE(shipped, nullptr);
    std::vector<char> half(4096);
    half.resize(std::fread(half.data(), 1, half.size(), shipped));
    std::fclose(shipped);
    const std::string truncated = testing::TempDir() + "ombrel_meter_truncated.bmp";
    std::FILE* out = std::fopen(truncated.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(half.data(), 1, half.size(), out);
    std::fclose(out);

    const std::string missing = testing::TempDir() + "ombrel_meter_absent.bmp";
    digitFont = DigitFont{};  // the loader frees the strip it replaces; this one is the fixture's
    const std::string bitmaps[] = {truncated, missing};
    for (const std::string& bitmap : bitmaps) {
        SCOPED_TRACE(bitmap);
        LoadDigitFontFrom("text1.txt", bitmap.c_str());
        EXPECT_EQ(digitFont.glyphStrip, nullptr);
        UseScreen(8, 2);
        frameMeter.smoothedFrameMs = 0.0f;
        MarkFrameStart();
        headlessTick += 30;
        ShowFrameRate();
        DrawNumber(1234567);
        ExpectLit({});
    }
}

}  // namespace
