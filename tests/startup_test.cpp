// tests/startup_test.cpp: the start-up every program runs: what a start leaves behind, and a
// start whose frame buffers cannot be had, which makes nothing after them.
#include <gtest/gtest.h>

#include "test_support.h"

namespace {

class StartUpTest : public ProgramTest {};

TEST_F(StartUpTest, LeavesTheProgramActiveWithItsSceneFontAndMeter)
{
    frameMeter.smoothedFrameMs = 12.5f;
    headlessCursorX = 3;
    headlessCursorY = 4;
    ASSERT_EQ(StartUp(9, 5, {}), startedUp);
    EXPECT_EQ(pixelCount, 45);
    EXPECT_EQ(headlessCursorX, 4) << "the centre truncates";
    EXPECT_EQ(headlessCursorY, 2);
    EXPECT_EQ(appActive, 1);
    EXPECT_EQ(headlessCursorCount, -1) << "hidden once";
    EXPECT_EQ(frameMeter.smoothedFrameMs, 0.0f);
    EXPECT_EQ(scene.facePool.count, 12);
    EXPECT_NE(ringTexture.texels, nullptr);
    EXPECT_TRUE(FontLoaded()) << "from the working directory";
}

TEST_F(StartUpTest, NoFrameBuffersMeansNoCursorNoSceneNoFont)
{
    frameMeter.smoothedFrameMs = 12.5f;
    digitFont = DigitFont{};
    // 65536 * 65536 wraps the 32-bit pixel count to 0, so the buffers are refused at once.
    EXPECT_EQ(StartUp(65536, 65536, {}), noFrameBuffers);
    EXPECT_EQ(appActive, 0);
    EXPECT_EQ(headlessCursorCount, 0);
    EXPECT_EQ(frameMeter.smoothedFrameMs, 12.5f) << "the scene build would have cleared it";
    EXPECT_FALSE(FontLoaded());
    // The tests after this one find a display again, as a fresh start leaves it.
    ASSERT_EQ(StartUp(8, 6, {}), startedUp);
}

}  // namespace
