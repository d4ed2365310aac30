// tests/lane_ops_test.cpp: the lane ops the shading is written over give SSE's result in the
// cases where instruction sets disagree: a maximum or minimum with a value that is not a
// number or with zeros of both signs, a comparison with a value that is not a number, lane
// masks read as bits, and the transpose. Run with the four-lane type of the processor built
// for. The frames alone cannot tell: on ARM they keep their bits with FMAX and FMIN in place
// of Max and Min, because the conversion that follows them there turns a value that is not a
// number into 0 anyway; checked alone, the ops keep the promise for the next code that uses
// them.
#include <cstdint>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "render/raster.h"

#if OMBREL_SSE2
#include "render/lanes_x86.h"
using Lanes = Sse2Lanes;
#elif OMBREL_NEON
#include "render/lanes_neon.h"
using Lanes = NeonLanes;
#endif

#if OMBREL_SSE2 || OMBREL_NEON

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();

std::uint32_t BitsOf(float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

float FromBits(std::uint32_t u)
{
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Two quiet values that are not numbers, told apart by their payloads, so the test sees
// which operand came through.
const float nanA = FromBits(0x7FC00001u);
const float nanB = FromBits(0x7FC00002u);

// Every lane of a vector of floats, as bits.
void ExpectEveryLane(Lanes::F v, float expected, const char* what)
{
    float lanes[Lanes::width];
    Lanes::Store(lanes, v);
    for (int i = 0; i < Lanes::width; i++)
        EXPECT_EQ(BitsOf(lanes[i]), BitsOf(expected)) << what << ", lane " << i;
}

TEST(LaneOps, MaxAndMinAreTheSecondOperandUnlessTheFirstIsStrictlyBeyondIt)
{
    struct Case {
        const char* name;
        float a, b;
        float max, min;
    };
    const Case cases[] = {
        {"ordered pair", 1.0f, 2.0f, 2.0f, 1.0f},
        {"reversed pair", 2.0f, 1.0f, 2.0f, 1.0f},
        {"first not a number", nanA, 1.0f, 1.0f, 1.0f},
        {"second not a number", 1.0f, nanB, nanB, nanB},
        {"both not a number", nanA, nanB, nanB, nanB},
        {"minus zero then zero", -0.0f, 0.0f, 0.0f, 0.0f},
        {"zero then minus zero", 0.0f, -0.0f, -0.0f, -0.0f},
        {"infinities", -inf, inf, inf, -inf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectEveryLane(Lanes::Max(Lanes::Splat(c.a), Lanes::Splat(c.b)), c.max, "max");
        ExpectEveryLane(Lanes::Min(Lanes::Splat(c.a), Lanes::Splat(c.b)), c.min, "min");
    }
}

TEST(LaneOps, GreaterIsFalseWhereEitherSideIsNotANumber)
{
    struct Case {
        const char* name;
        float a, b;
        bool greater;
    };
    const Case cases[] = {
        {"greater", 2.0f, 1.0f, true},
        {"equal", 1.0f, 1.0f, false},
        {"zeros of both signs", 0.0f, -0.0f, false},
        {"first not a number", nanA, 1.0f, false},
        {"second not a number", 1.0f, nanB, false},
        {"infinity over the largest float", inf, std::numeric_limits<float>::max(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Lanes::Bits(Lanes::Greater(Lanes::Splat(c.a), Lanes::Splat(c.b))), c.greater ? 15 : 0);
    }
}

TEST(LaneOps, TruncateGoesTowardZeroInsideTheIntegerRange)
{
    struct Case {
        float value;
        std::int32_t expected;
    };
    const Case cases[] = {{2.9f, 2}, {-2.9f, -2}, {0.5f, 0}, {-0.5f, 0}, {1023.99f, 1023}, {16777215.0f, 16777215}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::uint32_t words[Lanes::width];
        Lanes::StoreWords(words, Lanes::Truncate(Lanes::Splat(c.value)));
        for (std::uint32_t w : words)
            EXPECT_EQ(static_cast<std::int32_t>(w), c.expected);
    }
}

TEST(LaneOps, MasksReadAsOneBitPerLaneInLaneOrder)
{
    for (int n = 0; n <= Lanes::width; n++)
        EXPECT_EQ(Lanes::Bits(Lanes::FirstLanes(n)), (1 << n) - 1) << n << " first lanes";
    const std::uint32_t alternate[4] = {~0u, 0, ~0u, 0};
    EXPECT_EQ(Lanes::Bits(Lanes::LoadWords(alternate)), 5);
    const std::uint32_t lastOnly[4] = {0, 0, 0, ~0u};
    EXPECT_EQ(Lanes::Bits(Lanes::LoadWords(lastOnly)), 8);
}

TEST(LaneOps, BitwiseOpsShiftInZerosAndAndNotClearsTheFirstOperandsBits)
{
    const std::uint32_t top[4] = {0x80000000u, 0xFFFFFFFFu, 0x00FF0000u, 1};
    std::uint32_t out[4];
    Lanes::StoreWords(out, Lanes::ShiftRight<16>(Lanes::LoadWords(top)));
    EXPECT_EQ(out[0], 0x8000u);  // a logical shift: the sign bit is not copied
    EXPECT_EQ(out[1], 0xFFFFu);
    EXPECT_EQ(out[2], 0xFFu);
    EXPECT_EQ(out[3], 0u);
    Lanes::StoreWords(out, Lanes::AndNot(Lanes::SplatInt(0xF0F0), Lanes::SplatInt(0xFF00)));
    EXPECT_EQ(out[0], 0x0F00u);
    const std::uint32_t mask[4] = {~0u, 0, 0, ~0u};
    Lanes::StoreWords(out, Lanes::Select(Lanes::LoadWords(mask), Lanes::SplatInt(7), Lanes::SplatInt(9)));
    EXPECT_EQ(out[0], 7u);
    EXPECT_EQ(out[1], 9u);
    EXPECT_EQ(out[2], 9u);
    EXPECT_EQ(out[3], 7u);
}

TEST(LaneOps, TransposeSwapsRowsAndLanes)
{
    Lanes::F c[Lanes::width];
    for (int i = 0; i < Lanes::width; i++) {
        float row[Lanes::width];
        for (int j = 0; j < Lanes::width; j++)
            row[j] = static_cast<float>(10 * i + j);
        c[i] = Lanes::Load(row);
    }
    Lanes::Transpose(c);
    for (int i = 0; i < Lanes::width; i++) {
        float row[Lanes::width];
        Lanes::Store(row, c[i]);
        for (int j = 0; j < Lanes::width; j++)
            EXPECT_EQ(row[j], static_cast<float>(10 * j + i)) << "vector " << i << ", lane " << j;
    }
}

TEST(LaneOps, GatherFetchesEachLanesOwnWord)
{
    const std::uint32_t words[8] = {100, 101, 102, 103, 104, 105, 106, 107};
    const std::uint32_t index[4] = {7, 0, 3, 3};
    std::uint32_t out[4];
    Lanes::StoreWords(out, Lanes::Gather(words, Lanes::LoadWords(index), Lanes::FirstLanes(4)));
    EXPECT_EQ(out[0], 107u);
    EXPECT_EQ(out[1], 100u);
    EXPECT_EQ(out[2], 103u);
    EXPECT_EQ(out[3], 103u);
}

}  // namespace

#endif
