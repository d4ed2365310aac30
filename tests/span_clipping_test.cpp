// tests/span_clipping_test.cpp: which columns of a row a face covers: the five conditions
// cut the row analytically, and the pixel-range rules turn the span into columns.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

constexpr std::int32_t width = 64;  // a power of two: every boundary below is exact in pixels
// Rows sample t = row / height, so with 8 rows each t is an exact binary fraction, such as 3/8.
// The expected boundary rows and the exact depth comparisons below depend on this.
constexpr std::int32_t height = 8;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Finds the drawn columns by colour alone. This works because HandScene clears every pixel to 0
// and a pixel drawn from WholeRowFace becomes 0x01000000 even with no light, so a drawn pixel is
// never 0.
std::vector<std::int32_t> DrawnColumns(std::int32_t row)
{
    std::vector<std::int32_t> drawn;
    for (std::int32_t x = 0; x < screenWidth; x++) {
        if (Pixel(x, row) != 0)
            drawn.push_back(x);
    }
    return drawn;
}

// Both ends are included, so Columns(1, 19) holds 19 entries; a first beyond last gives an empty
// list.
std::vector<std::int32_t> Columns(std::int32_t first, std::int32_t last)
{
    std::vector<std::int32_t> c;
    for (std::int32_t x = first; x <= last; x++)
        c.push_back(x);
    return c;
}

class SpanClippingTest : public ProgramTest {};

// One change to an otherwise whole-row face. The pointer to member lets a single table drive all
// five terms through the same loop.
struct ClipCase {
    const char* name;
    AffineTerm FaceSetup::*term;  // the term the case changes, or null
    AffineTerm value;
    std::vector<std::int32_t> columns;  // empty: the row draws nothing
};

TEST_F(SpanClippingTest, ConditionsCutTheRowIntoColumns)
{
    // Each value is {s factor, t factor, constant}. With no t factor the boundary lies at s =
    // -constant / factor: {1, 0, -0.1875f} gives 0.1875 * 64 = pixel 12. Plane, alpha and beta
    // must be positive (alpha and beta may be 0), the two limits at most 0, so a negative factor
    // swaps which end is cut. The expected columns leave out a start exactly on a pixel (12 gives
    // 13) but keep one inside it (12.25 gives 12). An end at 20.5 gives 19 and one at 20 gives 18.
    const ClipCase cases[] = {
        {"whole row: first column 1, last 62", nullptr, {}, Columns(1, width - 2)},
        {"start exactly at pixel 12 draws from 13", &FaceSetup::alphaTerm, {1, 0, -0.1875f}, Columns(13, 62)},
        {"start at 12.25 pixels draws from 12", &FaceSetup::alphaTerm, {1, 0, -0.19140625f}, Columns(12, 62)},
        {"start inside pixel 0 draws column 0", &FaceSetup::betaTerm, {1, 0, -0.0078125f}, Columns(0, 62)},
        {"end at 20.5 pixels: last column 19", &FaceSetup::alphaLimitTerm, {1, 0, -0.3203125f}, Columns(1, 19)},
        {"end at exactly 20 pixels: last column 18", &FaceSetup::betaLimitTerm, {1, 0, -0.3125f}, Columns(1, 18)},
        {"falling alpha ends the span", &FaceSetup::alphaTerm, {-1, 0, 0.3203125f}, Columns(1, 19)},
        {"falling limit starts the span", &FaceSetup::alphaLimitTerm, {-1, 0, 0.1875f}, Columns(13, 62)},
        {"boundaries outside 0..1 are clamped", &FaceSetup::alphaTerm, {1, 0, 0.5f}, Columns(1, 62)},
        {"plane c = 0 with k = 0 rejects", &FaceSetup::planeTerm, {0, 0, 0}, {}},
        {"plane behind the eye rejects", &FaceSetup::planeTerm, {0, 0, -1}, {}},
        {"alpha c = 0 with k = 0 keeps", &FaceSetup::alphaTerm, {0, 0, 0}, Columns(1, 62)},
        {"alpha just below 0 rejects", &FaceSetup::alphaTerm, {0, 0, -1e-30f}, {}},
        {"beta c = 0 with k = 0 keeps", &FaceSetup::betaTerm, {0, 0, 0}, Columns(1, 62)},
        {"beta just below 0 rejects", &FaceSetup::betaTerm, {0, 0, -1e-30f}, {}},
        {"alpha limit c = 0 keeps", &FaceSetup::alphaLimitTerm, {0, 0, 0}, Columns(1, 62)},
        {"alpha limit just above 0 rejects", &FaceSetup::alphaLimitTerm, {0, 0, 1e-30f}, {}},
        {"beta limit c = 0 keeps", &FaceSetup::betaLimitTerm, {0, 0, 0}, Columns(1, 62)},
        {"beta limit just above 0 rejects", &FaceSetup::betaLimitTerm, {0, 0, 1e-30f}, {}},
        {"a slope that is not a number changes nothing", &FaceSetup::alphaTerm, {nan, 0, 0.5f}, Columns(1, 62)},
        {"a boundary that is not a number changes nothing", &FaceSetup::betaLimitTerm, {1, 0, nan}, Columns(1, 62)},
        {"a constant that is not a number keeps the row", &FaceSetup::betaTerm, {0, 0, nan}, Columns(1, 62)},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case gives a cleared screen, and its destructor puts the program's
        // own state back before the next case.
        HandScene hand(width, height);
        FaceSetup setup = WholeRowFace();
        if (c.term != nullptr)
            setup.*c.term = c.value;
        // Row 3 has rows on both sides, so a write that strays up or down shows in the loop below.
        DrawFaceRow(setup, 3);
        EXPECT_EQ(DrawnColumns(3), c.columns);
        for (std::int32_t row = 0; row < height; row++) {
            if (row != 3) {
                EXPECT_EQ(DrawnColumns(row), std::vector<std::int32_t>{}) << "row " << row;
            }
        }
        // The guard words follow the last of the 64 * 8 = 512 pixels and catch writes past the end
        // of either buffer.
        EXPECT_TRUE(hand.GuardsIntact());
    }
}

TEST_F(SpanClippingTest, EmptySpansAndFacesNotSeenFromTheFrontDrawNothing)
{
    const struct {
        const char* name;
        float startAt, endAt, eyeDot;
    } cases[] = {
        {"start equal to end", 0.5f, 0.5f, 1},
        {"start beyond end", 0.6f, 0.4f, 1},
        {"eye in the face's plane", 0, 1, 0},
        {"seen from behind", 0, 1, -1},
        {"eyeDot not a number", 0, 1, nan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandScene hand(width, height);
        FaceSetup setup = WholeRowFace();
        // Rising alpha starts the span at startAt and the rising limit ends it at endAt. With 0.6
        // and 0.4 that is a start at pixel 38.4 and an end at 25.6. The last three cases span 0 to
        // 1, so only eyeDot can reject them.
        setup.alphaTerm = {1, 0, -c.startAt};
        setup.alphaLimitTerm = {1, 0, -c.endAt};
        setup.eyeDot = c.eyeDot;
        Span span;
        // The clipper must report the empty row itself, and the drawing call after it must leave
        // the same row untouched.
        EXPECT_FALSE(ClipFaceRow(setup, 2, &span));
        DrawFaceRow(setup, 2);
        EXPECT_EQ(DrawnColumns(2), std::vector<std::int32_t>{});
    }
}

TEST_F(SpanClippingTest, ConstantConditionsDecideWholeRowsByTheRowFraction)
{
    // c = t - 0.5 on 8 rows: negative above row 4, exactly 0 on it, positive below.
    const struct {
        const char* name;
        AffineTerm FaceSetup::*term;
        AffineTerm value;
        std::int32_t firstDrawnRow;
    } cases[] = {
        {"alpha >= 0 keeps the boundary row", &FaceSetup::alphaTerm, {0, 1, -0.5f}, 4},
        {"plane > 0 rejects the boundary row", &FaceSetup::planeTerm, {0, 1, -0.5f}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandScene hand(width, height);
        FaceSetup setup = WholeRowFace();
        setup.*c.term = c.value;
        // All rows are drawn before any is checked, so a draw that spills into another row is
        // caught.
        for (std::int32_t row = 0; row < height; row++)
            DrawFaceRow(setup, row);
        for (std::int32_t row = 0; row < height; row++) {
            std::vector<std::int32_t> expected = row < c.firstDrawnRow ? std::vector<std::int32_t>{} : Columns(1, 62);
            EXPECT_EQ(DrawnColumns(row), expected) << "row " << row;
        }
    }
}

TEST_F(SpanClippingTest, RunningValuesStartAtSpanStartAndStepByAddition)
{
    HandScene hand(width, height);
    FaceSetup setup = WholeRowFace();
    setup.alphaTerm = {1, 0, -0.1875f};  // the span starts at exactly 12 pixels
    setup.planeTerm = {2, 8, 1};  // D = 2s + 8t + 1, over eyeDot 1
    // Set by hand to match planeTerm: D grows by 2 across 64 columns, 0.03125 for each one.
    // Changing the plane's s factor means changing this too.
    setup.invDepthStep = 2.0f / width;
    for (std::int32_t row = 0; row < height; row++)
        DrawFaceRow(setup, row);
    for (std::int32_t row = 0; row < height; row++) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        // Column 13 is drawn with the value at s = 12/64, not at 13/64; rows sample
        // t = row/8, so the last row is at 7/8 and never at t = 1.
        const float atStart = 0.375f + static_cast<float>(row) + 1.0f;
        // 0.001 is the cleared depth, so columns 12 and 63 were never written.
        EXPECT_EQ(Depth(12, row), 0.001f);
        EXPECT_EQ(Depth(13, row), atStart);
        EXPECT_EQ(Depth(14, row), atStart + 0.03125f);
        // Column 62 is 49 steps after column 13. Every sum is a small multiple of 1/32, so
        // repeated addition does not round and exact equality holds. In row 0 the value is 1.375 +
        // 1.53125 = 2.90625.
        EXPECT_EQ(Depth(62, row), atStart + 49 * 0.03125f);
        EXPECT_EQ(Depth(63, row), 0.001f);
    }
}

TEST_F(SpanClippingTest, FullScreenWallsLeaveBothEdgeColumnsClear)
{
    // At 640x480 the inner cube's far wall fills the whole view at the start.
    StartProgram(640, 480);
    RenderFrame();
    for (std::int32_t y = 0; y < screenHeight; y++) {
        SCOPED_TRACE(testing::Message() << "row " << y);
        // The same pixel rules on a real frame: a span from 0 to 640 draws columns 1 to 638, so
        // both edge columns keep the cleared colour and depth.
        EXPECT_EQ(Pixel(0, y), 0u);
        EXPECT_EQ(Depth(0, y), 0.001f);
        EXPECT_EQ(Pixel(screenWidth - 1, y), 0u);
        EXPECT_EQ(Depth(screenWidth - 1, y), 0.001f);
        // Columns 1 and 638 lie on the wall's solid outer rings, on the screen plane.
        EXPECT_NEAR(Depth(1, y), 1.0f, 1e-5f);
        EXPECT_NEAR(Depth(screenWidth - 2, y), 1.0f, 1e-5f);
    }
}

}  // namespace
