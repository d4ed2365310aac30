// tests/pixel_shading_test.cpp: what one drawn pixel becomes: the strict depth test and the
// far limit, transparent texels, the texel fetch and its bounds, light falloff and saturation,
// and which of two faces keeps a pixel.
#include <cmath>
#include <cstring>
#include <vector>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

constexpr std::int32_t width = 8;
constexpr std::int32_t height = 6;
constexpr std::int32_t row = 2;
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

class PixelShadingTest : public ProgramTest {};

// A whole-row face at depth 1 that fetches texel (0, 0) everywhere. With the light offset
// (0, 0, -1) from the hit point and a light factor of 1, the falloff is exactly 1.
FaceSetup Flat()
{
    FaceSetup f = WholeRowFace();
    f.lightOffset = {0, 0, -1};
    f.lightFactor = 1;
    return f;
}

struct LightCase {
    const char* name;
    std::uint32_t texel;
    float lightFactor;
    Vec3 lightOffset;
    std::uint32_t expected;
};

TEST_F(PixelShadingTest, EachChannelIsScaledByTheFalloffAndSaturates)
{
    const LightCase cases[] = {
        {"falloff 1 shows the texel, its top byte included", 0x7F123456u, 1, {0, 0, -1}, 0x7F123456u},
        {"half the distance: four times the light", 0x01102030u, 1, {0, 0, 0.5f}, 0x014080C0u},
        {"factor 2 at distance 2: a half", 0x01204060u, 2, {0, 2, 0}, 0x01102030u},
        {"1.5 truncates: 4.5, 7.5, 10.5", 0x01030507u, 1.5f, {1, 0, 0}, 0x0104070Au},
        {"near the light: 255, a zero byte stays 0", 0x01800001u, 1000, {0, 0, 1}, 0x01FF00FFu},
        {"too bright for an integer still gives 255", 0x01010101u, 3e38f, {0, 0, 1e-3f}, 0x01FFFFFFu},
        {"no light: 0x01000000", 0x01FFFFFFu, 0, {0, 0, -1}, 0x01000000u},
        // A falloff that is not finite saturates every non-zero byte, and one that is not a
        // number leaves the pixel black; neither reaches an integer conversion.
        {"hit point at the light", 0x01800001u, 1, {0, 0, 0}, 0x01FF00FFu},
        {"infinite light factor", 0x01800001u, inf, {0, 0, 1}, 0x01FF00FFu},
        {"light factor not a number", 0x01800001u, nan, {0, 0, 1}, 0x01000000u},
    };
    for (const LightCase& c : cases) {
        SCOPED_TRACE(c.name);
        HandScene hand(width, height, c.texel);
        FaceSetup setup = Flat();
        setup.lightFactor = c.lightFactor;
        setup.lightOffset = c.lightOffset;
        DrawFaceRow(setup, row);
        for (std::int32_t x = 1; x < width - 1; x++) {
            EXPECT_EQ(Pixel(x, row), c.expected) << std::hex << Pixel(x, row) << " at column " << std::dec << x;
            EXPECT_EQ(Depth(x, row), 1.0f);
        }
    }
}

TEST_F(PixelShadingTest, HitPointComesFromAlphaAndBeta)
{
    // alpha = beta = 0.5 along edges (2,0,0) and (0,0,2): the hit point is (1, 0, 1) from
    // the face's corner; a light at (1, 2, 1) from it is 2 away.
    HandScene hand(width, height, 0x01204060u);
    FaceSetup setup = Flat();
    setup.edge1 = {2, 0, 0};
    setup.edge2 = {0, 0, 2};
    setup.lightOffset = {1, 2, 1};
    setup.lightFactor = 2;
    DrawFaceRow(setup, row);
    EXPECT_EQ(Pixel(3, row), 0x01102030u);
}

TEST_F(PixelShadingTest, DepthTestIsStrictAndTheClearIsTheFarLimit)
{
    const struct {
        const char* name;
        float stored;
        float incoming;
        bool drawn;
    } cases[] = {
        {"nearer replaces", 0.5f, 1.0f, true},
        {"equal keeps the old pixel", 1.0f, 1.0f, false},
        {"one step nearer replaces", std::nextafter(1.0f, 0.0f), 1.0f, true},
        {"farther keeps the old pixel", 2.0f, 1.0f, false},
        {"exactly at the far limit is not drawn", 0.001f, 0.001f, false},
        {"just inside the far limit is drawn", 0.001f, std::nextafter(0.001f, 1.0f), true},
        {"behind the far limit is not drawn", 0.001f, 0.0005f, false},
        {"a depth that is not a number is not drawn", 0.001f, nan, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandScene hand(width, height, 0x01123456u);
        hand.Fill(0x00ABCDEFu, c.stored);
        FaceSetup setup = Flat();
        setup.planeTerm = {0, 0, c.incoming};
        DrawFaceRow(setup, row);
        EXPECT_EQ(Pixel(4, row), c.drawn ? 0x01123456u : 0x00ABCDEFu);
        if (c.drawn)
            EXPECT_EQ(Depth(4, row), c.incoming);
        else
            EXPECT_EQ(std::memcmp(&hand.depth[row * width + 4], &c.stored, 4), 0);
    }
}

TEST_F(PixelShadingTest, TransparentTexelLeavesBothBuffersForWhatLiesBehind)
{
    HandScene hand(width, height, 0);  // every texel a hole
    hand.Fill(0x00ABCDEFu, 0.25f);
    FaceSetup nearer = Flat();
    DrawFaceRow(nearer, row);
    for (std::int32_t x = 0; x < width; x++) {
        EXPECT_EQ(Pixel(x, row), 0x00ABCDEFu) << x;
        EXPECT_EQ(Depth(x, row), 0.25f) << x;
    }
    // A farther face drawn afterwards still shows through the hole.
    hand.Texel(0, 0) = 0x01000102u;
    hand.Texel(9, 9) = 0;
    FaceSetup holed = Flat();
    holed.texBase = {9.5f, 9.5f};
    holed.planeTerm = {0, 0, 2};
    DrawFaceRow(holed, row);
    FaceSetup behind = Flat();
    behind.planeTerm = {0, 0, 0.5f};
    DrawFaceRow(behind, row);
    EXPECT_EQ(Pixel(3, row), 0x01000102u);
    EXPECT_EQ(Depth(3, row), 0.5f);
}

struct FetchCase {
    const char* name;
    TexCoord texBase;
    std::int32_t row, column;
};

TEST_F(PixelShadingTest, VPicksTheRowUPicksTheColumnAndTheFetchStaysInside)
{
    const FetchCase cases[] = {
        {"(u 700.5, v 3.5) is row 3, column 700", {700.5f, 3.5f}, 3, 700},
        {"corner coordinate 1023", {1023, 1023}, 1023, 1023},
        {"slightly negative truncates to 0", {-0.5f, 1022.9f}, 1022, 0},
        {"beyond the texture is clamped", {5000, -7}, 0, 1023},
        {"infinite is clamped", {inf, -inf}, 0, 1023},
        {"not a number fetches from 0", {nan, 12.5f}, 12, 0},
    };
    for (const FetchCase& c : cases) {
        SCOPED_TRACE(c.name);
        HandScene hand(width, height, 0x01010101u);
        hand.Texel(c.row, c.column) = 0x01203040u;
        FaceSetup setup = Flat();
        setup.texBase = c.texBase;
        DrawFaceRow(setup, row);
        EXPECT_EQ(Pixel(4, row), 0x01203040u) << std::hex << Pixel(4, row);
    }
}

// Squares facing the eye at the origin, in a plane y = const; at y = 1 one covers the whole
// screen of the hand-built rig.
class FaceOrderTest : public ProgramTest {
protected:
    static Face SquareAt(HandScene& hand, float y, std::int32_t texCoord)
    {
        std::int32_t p0 = hand.AddVertex({-2, y, -2});
        std::int32_t p1 = hand.AddVertex({2, y, -2});
        std::int32_t p2 = hand.AddVertex({-2, y, 2});
        return {p0, p1, p2, texCoord, texCoord, texCoord};
    }
};

TEST_F(FaceOrderTest, AtEqualDepthTheFaceDrawnFirstKeepsThePixel)
{
    for (int firstIsBlue = 0; firstIsBlue < 2; firstIsBlue++) {
        SCOPED_TRACE(firstIsBlue ? "blue face first" : "green face first");
        HandScene hand(width, height);
        hand.Texel(100, 100) = 0x01000040u;  // blue only
        hand.Texel(100, 900) = 0x01004000u;  // green only
        std::int32_t blue = hand.AddTexCoord(100.5f, 100.5f);
        std::int32_t green = hand.AddTexCoord(900.5f, 100.5f);
        hand.AddLight({0, 0.5f, 0, 1});
        Face blueFace = SquareAt(hand, 1, blue);
        Face greenFace = SquareAt(hand, 1, green);
        hand.AddFace(firstIsBlue ? blueFace : greenFace);
        hand.AddFace(firstIsBlue ? greenFace : blueFace);
        DrawFaces();
        int drawn = 0;
        for (std::int32_t y = 0; y < height; y++) {
            for (std::int32_t x = 0; x < width; x++) {
                std::uint32_t p = Pixel(x, y);
                if (p == 0)
                    continue;
                drawn++;
                EXPECT_EQ(firstIsBlue ? (p & 0xFF00u) : (p & 0xFFu), 0u) << x << "," << y << std::hex << " " << p;
            }
        }
        EXPECT_GT(drawn, 0);
    }
}

TEST_F(FaceOrderTest, ANearerFaceWinsWhicheverIsDrawnFirst)
{
    std::vector<std::uint32_t> pictures[2];
    std::vector<float> depths[2];
    for (int nearFirst = 0; nearFirst < 2; nearFirst++) {
        HandScene hand(width, height);
        hand.Texel(100, 100) = 0x01000040u;
        hand.Texel(100, 900) = 0x01004000u;
        std::int32_t blue = hand.AddTexCoord(100.5f, 100.5f);
        std::int32_t green = hand.AddTexCoord(900.5f, 100.5f);
        hand.AddLight({0, 0.5f, 0, 1});
        Face nearFace = SquareAt(hand, 1, blue);
        Face farFace = SquareAt(hand, 3, green);
        hand.AddFace(nearFirst ? nearFace : farFace);
        hand.AddFace(nearFirst ? farFace : nearFace);
        DrawFaces();
        for (std::int32_t y = 0; y < height; y++) {
            for (std::int32_t x = 1; x < width - 1; x++) {
                EXPECT_NE(Pixel(x, y), 0u) << x << "," << y;
                EXPECT_EQ(Pixel(x, y) & 0xFF00u, 0u) << x << "," << y;
            }
        }
        pictures[nearFirst].assign(hand.colour.begin(), hand.colour.end());
        depths[nearFirst].assign(hand.depth.begin(), hand.depth.end());
    }
    EXPECT_EQ(pictures[0], pictures[1]);
    EXPECT_EQ(depths[0], depths[1]);
}

}  // namespace

namespace {

TEST_F(PixelShadingTest, OneFaceOnAnEightBySixScreenWorkedByHand)
{
    // Screen plane at y = 4, one unit per pixel; a face at y = 8 fills the view exactly, so
    // the ray of (s, t) meets it at alpha = s, beta = t and 1/lambda = 0.5. The texture's v
    // runs 0.5..16.5 along x and u 0.5..12.5 along z; texel (row, column) holds red 0x11,
    // green row, blue column. A light 1 in front of the face's centre with power 5.3 gives
    // f = 5.3 / (1 + squared distance from the centre in the plane).
    HandScene hand(width, height);
    hand.SetRig({0, 0, 0}, {-4, 4, -3}, {8, 0, 0}, {0, 0, 6});
    for (std::uint32_t r = 0; r < 32; r++)
        for (std::uint32_t c = 0; c < 32; c++)
            hand.Texel(r, c) = 0x01110000u | (r << 8) | c;
    std::int32_t q0 = hand.AddTexCoord(0.5f, 0.5f);
    std::int32_t q1 = hand.AddTexCoord(0.5f, 16.5f);
    std::int32_t q2 = hand.AddTexCoord(12.5f, 0.5f);
    std::int32_t p0 = hand.AddVertex({-8, 8, -6});
    std::int32_t p1 = hand.AddVertex({8, 8, -6});
    std::int32_t p2 = hand.AddVertex({-8, 8, 6});
    hand.AddFace({p0, p1, p2, q0, q1, q2});
    hand.AddLight({0, 7, 0, 5.3f});
    DrawFaces();

    // Column x is shaded with the values at s = (x - 1)/8: a whole row starts at s = 0 but
    // its first column is 1.
    const struct {
        std::int32_t x, y;
        std::uint32_t expected;
    } pixels[] = {
        {5, 3, 0x015A2A1Fu},  // centre: row 8, column 6, f 5.3
        {4, 3, 0x01120606u},  // 2 left: row 6, f 1.06
        {5, 4, 0x01120808u},  // 2 down: column 8, f 1.06
        {6, 5, 0x01040202u},  // row 10, column 10, f 5.3 / 21
        {1, 0, 0x01000000u},  // corner: f 5.3 / 101 leaves no channel above 0
    };
    for (const auto& p : pixels) {
        SCOPED_TRACE(testing::Message() << "pixel " << p.x << "," << p.y);
        EXPECT_EQ(Pixel(p.x, p.y), p.expected) << std::hex << Pixel(p.x, p.y);
    }
    for (std::int32_t y = 0; y < height; y++) {
        EXPECT_EQ(Pixel(0, y), 0u);
        EXPECT_EQ(Pixel(width - 1, y), 0u);
        for (std::int32_t x = 1; x < width - 1; x++)
            EXPECT_EQ(Depth(x, y), 0.5f) << x << "," << y;
    }
}

}  // namespace
