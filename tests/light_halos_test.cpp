// tests/light_halos_test.cpp: the grey glow around each visible light: the halo of the
// demo scene's start frame at 1920x1080, where the centre lands and when there is none, the level limits, the depth
// test at the centre pixel alone, and boxes cut off at the screen's edges.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr std::int32_t width = 40;
constexpr std::int32_t height = 30;
constexpr std::uint32_t background = 0x01102030u;  // the top byte shows which pixels were rewritten

class LightHalosTest : public ProgramTest {};

// The eye at the origin and a screen plane at y = 4 one unit per pixel: a light at
// (lx, ly, lz) then centres at column 20 + 4*lx/ly, row 15 + 4*lz/ly, with t = 4/ly and a
// radius of 200/ly pixels.
void PixelRig(HandScene& hand)
{
    hand.SetRig({0, 0, 0}, {-width / 2.0f, 4, -height / 2.0f}, {float(width), 0, 0}, {0, 0, float(height)});
    hand.Fill(background, 0.001f);
}

bool Rewritten(std::int32_t x, std::int32_t y) { return (Pixel(x, y) >> 24) == 0; }

TEST_F(LightHalosTest, StartFrameOfTheDemoSceneAt1920x1080)
{
    StartProgram(1920, 1080);
    ApplyLightKeys();
    UpdateViewRig();
    ClearFrameBuffers();
    DrawFaces();
    const std::vector<std::uint32_t> faces(frameBuffers.colourBuffer, frameBuffers.colourBuffer + pixelCount);
    DrawLightHalos();

    // xf = W/2 + 500, yf = H/2 + 33.33, t = 4/3, r = 66.67, level 250.
    const std::int32_t cx = 960 + 500, cy = 540 + 33;
    EXPECT_NEAR(Depth(cx, cy), 4.0f / 3, 1e-5f);
    EXPECT_EQ(Pixel(cx, cy), 0x00FAFAFAu);
    EXPECT_EQ(Pixel(cx + 19, cy), 0x00FAFAFAu) << "full level within about 19 pixels";
    EXPECT_NE(Pixel(cx + 21, cy), 0x00FAFAFAu);
    EXPECT_EQ(Pixel(cx - 48, cy), faces[cy * 1920 + cx - 48] & 0x00FFFFFFu) << "faded out by 48 pixels";

    // At 30 pixels alpha = 444.4 / 900.1 - 0.2 = 0.2938: each channel a little over a
    // quarter of the way to 250.
    const std::uint32_t under = faces[cy * 1920 + cx + 30];
    const std::uint32_t over = Pixel(cx + 30, cy);
    for (int shift : {0, 8, 16}) {
        double c = (under >> shift) & 0xFF;
        EXPECT_NEAR(double((over >> shift) & 0xFF), c + (250 - c) * (444.444 / 900.111 - 0.2), 1.0) << shift;
    }

    // The box is x 1393..1526, y 506..639: inside it every word loses its top byte,
    // outside it nothing changes.
    bool markedOutside[4] = {false, false, false, false};
    for (std::int32_t y = 0; y < 1080; y++) {
        for (std::int32_t x = 0; x < 1920; x++) {
            std::uint32_t before = faces[y * 1920 + x];
            bool inBox = x >= 1393 && x <= 1526 && y >= 506 && y <= 639;
            if (inBox) {
                ASSERT_EQ(Pixel(x, y) >> 24, 0u) << x << "," << y;
            } else {
                ASSERT_EQ(Pixel(x, y), before) << x << "," << y;
                if (before >> 24 != 0) {
                    markedOutside[0] |= x == 1392 && y >= 506 && y <= 639;
                    markedOutside[1] |= x == 1527 && y >= 506 && y <= 639;
                    markedOutside[2] |= y == 505 && x >= 1393 && x <= 1526;
                    markedOutside[3] |= y == 640 && x >= 1393 && x <= 1526;
                }
            }
        }
    }
    for (bool m : markedOutside)
        EXPECT_TRUE(m) << "a face pixel just outside each side shows the box's edge";
}

struct CentreCase {
    const char* name;
    Vec3 light;
    bool drawn;
    std::int32_t px, py;
    float t;
};

TEST_F(LightHalosTest, CentrePixelRoundsToTheNearestOnScreen)
{
    const CentreCase cases[] = {
        {"straight ahead", {0, 8, 0}, true, 20, 15, 0.5f},
        {"on the screen plane", {0, 4, 0}, true, 20, 15, 1.0f},
        {"xf -1.25 still gives column 0", {-42.5f, 8, 0}, true, 0, 15, 0.5f},
        {"xf -1.5 is off the screen", {-43, 8, 0}, false, 0, 0, 0},
        {"xf 39.25 gives the last column", {38.5f, 8, 0}, true, 39, 15, 0.5f},
        {"xf 39.5 rounds off the screen", {39, 8, 0}, false, 0, 0, 0},
        {"yf 29.5 rounds off the bottom", {0, 8, 29}, false, 0, 0, 0},
        {"yf 12.75 gives row 13", {0, 8, -4.5f}, true, 20, 13, 0.5f},
        {"in the eye's plane", {0, 0, 0}, false, 0, 0, 0},
        {"behind the eye", {0, -8, 0}, false, 0, 0, 0},
        {"too far aside for an integer", {1e30f, 8, 0}, false, 0, 0, 0},
        {"a position that is not a number", {nan, 8, 0}, false, 0, 0, 0},
    };
    for (const CentreCase& c : cases) {
        SCOPED_TRACE(c.name);
        HandScene hand(width, height);
        PixelRig(hand);
        hand.AddLight({c.light.x, c.light.y, c.light.z, 0.5f});
        DrawLightHalos();
        int rewritten = 0;
        for (std::int32_t y = 0; y < height; y++) {
            for (std::int32_t x = 0; x < width; x++) {
                rewritten += Rewritten(x, y);
                bool centre = c.drawn && x == c.px && y == c.py;
                EXPECT_EQ(Depth(x, y), centre ? c.t : 0.001f) << x << "," << y;
            }
        }
        if (c.drawn) {
            EXPECT_EQ(Pixel(c.px, c.py) & 0xFF, 250u);
            EXPECT_GT(rewritten, 0);
        } else {
            EXPECT_EQ(rewritten, 0);
        }
        EXPECT_TRUE(hand.GuardsIntact());
    }
}

TEST_F(LightHalosTest, ScreenPlaneBehindTheEyeGivesNoHalo)
{
    // k < 0 while the light is in front (f > 0).
    HandScene hand(width, height);
    hand.SetRig({0, 0, 0}, {-width / 2.0f, -4, -height / 2.0f}, {float(width), 0, 0}, {0, 0, float(height)});
    hand.Fill(background, 0.001f);
    hand.AddLight({0, 8, 0, 0.5f});
    DrawLightHalos();
    for (std::int32_t i = 0; i < pixelCount; i++)
        ASSERT_EQ(hand.colour[i], background) << i;
}

TEST_F(LightHalosTest, LevelIsPowerTimes500WithinTheLimits)
{
    const struct {
        const char* name;
        float power;
        std::uint32_t level;
    } cases[] = {
        {"demo power", 0.5f, 250}, {"just over the top", 0.52f, 255}, {"huge", 1e30f, 255},
        {"0.002 gives 1", 0.002f, 1}, {"below 0.002 gives 0", 0.001f, 0}, {"zero", 0, 0},
        {"negative pulls toward black", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandScene hand(width, height);
        PixelRig(hand);
        hand.AddLight({0, 8, 0, c.power});  // centre exactly on pixel (20, 15): alpha 1 there
        DrawLightHalos();
        EXPECT_EQ(Pixel(20, 15), c.level * 0x010101u) << std::hex << Pixel(20, 15);
    }
}

TEST_F(LightHalosTest, OnlyTheCentrePixelIsDepthTested)
{
    const struct {
        const char* name;
        float centreDepth, aroundDepth;
        bool drawn;
    } cases[] = {
        {"open centre", 0.001f, 0.001f, true},
        {"covered at exactly t: hidden", 0.5f, 0.001f, false},
        {"covered by a nearer face: hidden", 2.0f, 0.001f, false},
        {"just farther than t: drawn", 0.49f, 0.001f, true},
        {"open centre glows over nearer faces around it", 0.001f, 100.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandScene hand(width, height);
        PixelRig(hand);
        hand.Fill(background, c.aroundDepth);
        hand.depth[15 * width + 20] = c.centreDepth;
        hand.AddLight({0, 8, 0, 0.5f});
        DrawLightHalos();
        EXPECT_EQ(Rewritten(20, 15), c.drawn);
        EXPECT_EQ(Rewritten(30, 15), c.drawn);  // 10 pixels away, inside the glow
        EXPECT_EQ(Depth(20, 15), c.drawn ? 0.5f : c.centreDepth);
        EXPECT_EQ(Depth(30, 15), c.aroundDepth);
    }
}

TEST_F(LightHalosTest, LaterLightOnTheSameCentreMustBeStrictlyNearer)
{
    for (int nearerFirst = 0; nearerFirst < 2; nearerFirst++) {
        SCOPED_TRACE(nearerFirst ? "nearer first" : "farther first");
        HandScene hand(width, height);
        PixelRig(hand);
        Light nearer = {0, 8, 0, 0.5f};  // t 0.5, level 250
        Light farther = {0, 16, 0, 0};  // t 0.25, level 0
        hand.AddLight(nearerFirst ? nearer : farther);
        hand.AddLight(nearerFirst ? farther : nearer);
        DrawLightHalos();
        EXPECT_EQ(Pixel(20, 15), 0x00FAFAFAu);
        EXPECT_EQ(Depth(20, 15), 0.5f);
    }
}

TEST_F(LightHalosTest, BoxIsCutOffAtTheScreenEdges)
{
    const struct {
        const char* name;
        Vec3 light;
        std::int32_t x0, x1, y0, y1;
    } cases[] = {
        // Centre (2, 28), r 25: x -23..27 and y 3..53, cut to the screen.
        {"bottom-left corner", {-36, 8, 26}, 0, 27, 3, 29},
        // Centre (38, 1), r 50.
        {"top-right, on the screen plane", {18, 4, -14}, 0, 39, 0, 29},
        {"top-right, r 25", {36, 8, -28}, 13, 39, 0, 26},
        {"r 12.5 inside: trunc(7.5) = 7, trunc(32.5) = 32", {0, 16, 0}, 7, 32, 2, 27},
        {"light almost at the eye: a box too large for an integer", {0, 1e-30f, 0}, 0, 39, 0, 29},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandScene hand(width, height);
        PixelRig(hand);
        hand.AddLight({c.light.x, c.light.y, c.light.z, 0.5f});
        DrawLightHalos();
        for (std::int32_t y = 0; y < height; y++) {
            for (std::int32_t x = 0; x < width; x++) {
                bool inBox = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
                ASSERT_EQ(Rewritten(x, y), inBox) << x << "," << y;
            }
        }
        EXPECT_TRUE(hand.GuardsIntact());
    }
    // Beyond r / sqrt(2) a pixel keeps its colour and only loses its top byte.
    HandScene hand(width, height);
    PixelRig(hand);
    hand.AddLight({-36, 8, 26, 0.5f});
    DrawLightHalos();
    EXPECT_EQ(Pixel(27, 3), background & 0x00FFFFFFu);
    EXPECT_EQ(Pixel(2, 28), 0x00FAFAFAu);
}

}  // namespace
