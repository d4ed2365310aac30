// tests/light_placement_test.cpp: whole frames of the demo scene with the light moved where
// its arithmetic degenerates: onto a face's plane, onto a corner, onto the eye. Every pixel
// must still come out defined, and the degenerate cases must look as the geometry says.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "test_support.h"

namespace {

using LightPlacementTest = ProgramTest;

constexpr std::int32_t width = 640;
constexpr std::int32_t height = 480;

// What any frame may hold: colour words with a top byte of 0 (clear, halo) or 1 (a shaded
// face), and depths that are numbers no smaller than the clear value.
void ExpectDefinedPixels()
{
    for (std::int32_t y = 0; y < height; y++) {
        for (std::int32_t x = 0; x < width; x++) {
            ASSERT_LE(Pixel(x, y) >> 24, 1u) << x << "," << y;
            ASSERT_TRUE(std::isfinite(Depth(x, y)) && Depth(x, y) >= 0.001f) << x << "," << y << ": " << Depth(x, y);
        }
    }
}

TEST_F(LightPlacementTest, ALightInAFacesPlaneLeavesThatFaceUnlit)
{
    // From the start pose the screen plane is the inner cube's far wall (y = 1), whose pixels
    // have a depth of 1; the outer cube's far wall behind it has 0.5.
    struct Case {
        const char* name;
        Light light;
        std::int32_t haloX, haloY;  // where the light's halo may be, or -1 when it has none
    };
    const Case cases[] = {
        {"on the wall in view", {0.5f, 1, 0.3f, 0.5f}, 570, 390},
        {"on the wall's corner, shared with two more walls", {-1, 1, -1, 0.5f}, -1, -1},
        {"on the wall's edge, bright", {1, 1, 0, 3}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartProgram(width, height);
        scene.lightPool.records[0] = c.light;
        RenderFrame();
        ExpectDefinedPixels();
        std::int32_t wallPixels = 0;
        for (std::int32_t y = 0; y < height; y++) {
            for (std::int32_t x = 0; x < width; x++) {
                // A halo's box reaches 50 pixels from its centre for a light in the screen plane.
                if (c.haloX >= 0 && std::abs(x - c.haloX) <= 60 && std::abs(y - c.haloY) <= 60)
                    continue;
                if (Depth(x, y) < 0.9f)
                    continue;
                wallPixels++;
                ASSERT_EQ(Pixel(x, y), 0x01000000u) << x << "," << y;
            }
        }
        EXPECT_GT(wallPixels, width * height / 4);
    }
}

TEST_F(LightPlacementTest, ALightOnTheEyeLightsTheWallsAndHasNoHalo)
{
    StartProgram(width, height);
    scene.lightPool.records[0] = {0, 0, 0, 0.5f};
    RenderFrame();
    ExpectDefinedPixels();
    // A halo rewrites every pixel of its box with a top byte of 0; a face leaves 1.
    std::int32_t litPixels = 0;
    for (std::int32_t y = 0; y < height; y++) {
        for (std::int32_t x = 0; x < width; x++) {
            const std::uint32_t word = Pixel(x, y);
            ASSERT_TRUE(word == 0 || (word >> 24) == 1) << x << "," << y << ": " << std::hex << word;
            if ((word & 0x00FFFFFFu) != 0)
                litPixels++;
        }
    }
    EXPECT_GT(litPixels, width * height / 4);
}

}  // namespace
