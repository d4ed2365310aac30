// tests/frame_driver_test.cpp: one frame's fixed order of steps and the buffers' clear: the
// light and rig move before anything is drawn, and nothing survives from the last frame.
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

class FrameDriverTest : public ProgramTest {};

TEST_F(FrameDriverTest, ClearWritesBlackAndTheFarLimitEverywhereAndNothingBeyond)
{
    const struct {
        const char* name;
        std::int32_t width, height;
    } cases[] = {{"8x6", 8, 6}, {"one row", 5, 1}, {"zero width", 0, 6}, {"negative height", 4, -3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandScene hand(c.width > 0 ? c.width : 1, c.height > 0 ? c.height : 1);
        hand.Fill(0x01ABCDEFu, 7.0f);
        screenWidth = c.width;
        screenHeight = c.height;
        ClearFrameBuffers();
        const std::int32_t cleared = c.width > 0 && c.height > 0 ? c.width * c.height : 0;
        for (std::int32_t i = 0; i < cleared; i++) {
            ASSERT_EQ(hand.colour[i], 0u) << i;
            ASSERT_EQ(hand.depth[i], 0.001f) << i;
        }
        for (std::int32_t i = cleared; i < pixelCount; i++) {
            ASSERT_EQ(hand.colour[i], 0x01ABCDEFu) << i;
            ASSERT_EQ(hand.depth[i], 7.0f) << i;
        }
        EXPECT_TRUE(hand.GuardsIntact());
    }
}

TEST_F(FrameDriverTest, NothingSurvivesFromTheLastFrame)
{
    StartProgram(640, 480);
    for (std::int32_t i = 0; i < pixelCount; i++) {
        frameBuffers.colourBuffer[i] = 0x00FFFFFFu;
        frameBuffers.depthBuffer[i] = std::numeric_limits<float>::infinity();
    }
    RenderFrame();
    int open = 0;
    for (std::int32_t i = 0; i < pixelCount; i++) {
        ASSERT_LT(frameBuffers.depthBuffer[i], 2.0f) << i;
        if (frameBuffers.depthBuffer[i] == 0.001f) {
            open++;
            ASSERT_EQ(frameBuffers.colourBuffer[i], 0u) << i;
        }
    }
    EXPECT_GT(open, 0) << "the holes that line up from the centre show the clear";
}

TEST_F(FrameDriverTest, LightAndRigMoveBeforeTheFrameIsDrawn)
{
    StartProgram(1920, 1080);
    // D held: this frame's halo is already at the light's new place, 0.05 further right.
    KeyTable['D'] = 1;
    RenderFrame();
    const float lightX = 0.75f + 0.05f;
    EXPECT_EQ(scene.lightPool.records[0].x, lightX);
    // The light is seen at x/y = 0.8/0.75 of the screen plane, 0.002 units per pixel.
    const std::int32_t column = static_cast<std::int32_t>(960 + lightX / 0.75f / 0.002f + 0.5f);
    EXPECT_NEAR(Depth(column, 573), 4.0f / 3, 1e-5f);
    EXPECT_EQ(Pixel(column, 573), 0x00FAFAFAu);

    // A slide moves the eye in the frame that uses the step: the far wall, one unit ahead at
    // the start, is now 0.9 ahead and nearer in the depth buffer.
    KeyTable['D'] = 0;
    headlessCursorX = centreX;
    headlessCursorY = centreY - 20;  // 20 pixels up: 0.1 along the view
    MouseMoved();
    RenderFrame();
    EXPECT_NEAR(VertexPosition(scene.rigPool.records[0].eye).y, 0.1f, 1e-6f);
    EXPECT_NEAR(Depth(700, 300), 1.0f / 0.9f, 1e-4f);
    EXPECT_EQ(mouseDy, 0.0f);
}

}  // namespace
