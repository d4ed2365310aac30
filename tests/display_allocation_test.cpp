// tests/display_allocation_test.cpp: the frame buffers sized to the screen. A size whose
// 32-bit pixel count wraps, or that is negative, must fail the request outright (the
// programs then stop with one line) instead of returning buffers shorter than the screen.
#include <cstdint>

#include "test_support.h"

namespace {

using DisplayAllocationTest = ProgramTest;

TEST_F(DisplayAllocationTest, BuffersCoverTheScreenOrAreNotAllocatedAtAll)
{
    struct Case {
        const char* name;
        std::int32_t width, height;
        bool allocated;
        std::int32_t pixels;
    };
    const Case cases[] = {
        {"one pixel", 1, 1, true, 1},
        {"64x48", 64, 48, true, 3072},
        {"odd 7x5", 7, 5, true, 35},
        {"no columns", 0, 5, true, 0},
        {"product wraps to 0 in 32 bits", 65536, 65536, false, 0},
        {"product wraps to a small count", 65537, 65537, false, 0},
        {"product wraps negative", 46341, 46341, false, 0},
        {"largest sizes", 2147483647, 2147483647, false, 0},
        {"negative width", -1, 5, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Start from buffers that exist, so a failure must also leave none behind.
        ASSERT_TRUE(SetUpDisplay(3, 2));
        EXPECT_EQ(SetUpDisplay(c.width, c.height), c.allocated);
        EXPECT_EQ(screenWidth, c.width);
        EXPECT_EQ(screenHeight, c.height);
        if (!c.allocated) {
            EXPECT_EQ(frameBuffers.colourBuffer, nullptr);
            EXPECT_EQ(frameBuffers.depthBuffer, nullptr);
            continue;
        }
        ASSERT_NE(frameBuffers.colourBuffer, nullptr);
        ASSERT_NE(frameBuffers.depthBuffer, nullptr);
        EXPECT_EQ(pixelCount, c.pixels);
        // Every pixel can be written: under the sanitizers a short block would be reported.
        ClearFrameBuffers();
        for (std::int32_t i = 0; i < pixelCount; i++) {
            EXPECT_EQ(frameBuffers.colourBuffer[i], 0u);
            EXPECT_EQ(frameBuffers.depthBuffer[i], 0.001f);
        }
    }
    ASSERT_TRUE(SetUpDisplay(3, 2));
}

}  // namespace
