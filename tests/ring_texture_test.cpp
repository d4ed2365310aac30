// tests/ring_texture_test.cpp: the ring texture: texels worked by hand, and what holds for
// every texel (holes are the only zeros, the word layout, the symmetry, the value range).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

class RingTextureTest : public testing::Test {
protected:
    static void SetUpTestSuite() { BuildRingTexture(); }
    static std::uint32_t At(int j, int k) { return ringTexture.texels[j * ringTextureSize + k]; }
};

struct TexelCase {
    const char* name;
    int row, column;
    std::uint32_t expected;
};

TEST_F(RingTextureTest, TexelsWorkedByHand)
{
    const TexelCase cases[] = {
        {"centre, r 0, is a hole", 512, 512, 0},
        {"r 25, sin 12.5 < 0: hole", 512, 640, 0},
        {"r exactly 50 is not a hole: 50", 512, 768, 0x01003232u},
        {"r 100, sin 50 < 0: value r", 512, 0, 0x01006464u},
        {"r 100 across the other axis", 0, 512, 0x01006464u},
        {"r 1.5625 + 70.42 truncates to 71", 512, 520, 0x01004747u},
        {"smallest radius gives 9", 512, 513, 0x01000909u},
        {"corner (0,0) is the largest, 241", 0, 0, 0x0100F1F1u},
        {"inside the band 2pi..4pi: hole", 560, 512, 0},  // r = 9.375
        {"solid band 4pi..6pi: 15.625 + 99.914", 512, 592, 0x01007373u},
    };
    for (const TexelCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(At(c.row, c.column), c.expected) << std::hex << At(c.row, c.column);
    }
}

TEST_F(RingTextureTest, EveryTexelIsAHoleOrAVisibleGreyCyan)
{
    int largest = 0;
    int smallestSolid = 256;
    for (int j = 0; j < ringTextureSize; j++) {
        for (int k = 0; k < ringTextureSize; k++) {
            std::uint32_t t = At(j, k);
            ASSERT_EQ(t, At(k, j)) << "rows and columns exchanged at " << j << "," << k;
            if (t == 0) {
                // Holes only inside r < 50, 256 texels from the centre.
                int dj = j - 512, dk = k - 512;
                ASSERT_LT(dj * dj + dk * dk, 256 * 256) << j << "," << k;
                continue;
            }
            ASSERT_EQ(t >> 24, 1u) << j << "," << k;
            ASSERT_EQ((t >> 16) & 0xFF, 0u) << j << "," << k;
            ASSERT_EQ((t >> 8) & 0xFF, t & 0xFF) << j << "," << k;
            int value = static_cast<int>(t & 0xFF);
            largest = std::max(largest, value);
            smallestSolid = std::min(smallestSolid, value);
        }
    }
    EXPECT_EQ(largest, 241);
    // No solid texel is black: the darkest lie just inside r = 2pi, where the ripple has
    // faded to nothing and the value is r alone, trunc(6.28...) = 6.
    EXPECT_EQ(smallestSolid, 6);
}

TEST_F(RingTextureTest, RebuildingGivesTheSameTexture)
{
    std::vector<std::uint32_t> first(ringTexture.texels, ringTexture.texels + ringTextureSize * ringTextureSize);
    BuildRingTexture();
    EXPECT_EQ(std::memcmp(first.data(), ringTexture.texels, first.size() * 4), 0);
}

}  // namespace
