// tests/lane_ops_test.cpp: the lane ops the shading is written over give SSE's result in the
// cases where instruction sets disagree: a maximum or minimum with a value that is not a
// number or with zeros of both signs, a comparison with a value that is not a number, lane
// masks read as bits and combined (AVX-512 keeps them in mask registers, the others in
// vectors), and the transpose. Run with every lane type the processor has: the four-lane type
// of the processor built for, and on x86 AVX2 and AVX-512 where they are there (a type that
// is not is skipped, with a line saying so). The frames alone cannot tell: on ARM they keep
// their bits with FMAX and FMIN in place of Max and Min, because the conversion that follows
// them there turns a value that is not a number into 0 anyway; checked alone, the ops keep
// the promise for the next code that uses them.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "render/raster.h"

#if OMBREL_SSE2
#include "render/lanes_x86.h"
#elif OMBREL_NEON
#include "render/lanes_neon.h"
#endif

#if OMBREL_SSE2 || OMBREL_NEON

namespace {

struct LaneProbes {
    int width;
    void (*maxMin)(float a, float b, float* max, float* min);
    int (*greaterBits)(float a, float b);
    void (*truncate)(float value, std::uint32_t* out);
    int (*maskBits)(const std::uint32_t* words);
    void (*maskOps)(const std::uint32_t* i, const std::uint32_t* j, int* bits);
    void (*shiftRight16)(const std::uint32_t* in, std::uint32_t* out);
    void (*andNot)(std::uint32_t i, std::uint32_t j, std::uint32_t* out);
    void (*select)(const std::uint32_t* mask, std::uint32_t yes, std::uint32_t no, std::uint32_t* out);
    void (*transpose)(float* square);  // null for a type whose rows another type steps
    void (*gather)(const std::uint32_t* base, const std::uint32_t* index, const std::uint32_t* mask,
                   std::uint32_t* out);
};

namespace baseline {
#define OMBREL_LANES_TARGET
#include "lane_probes.h"
#undef OMBREL_LANES_TARGET
}  // namespace baseline

#if OMBREL_X86
namespace avx2 {
#define OMBREL_LANES_TARGET OMBREL_AVX2
#include "lane_probes.h"
#undef OMBREL_LANES_TARGET
}  // namespace avx2

namespace avx512 {
#define OMBREL_LANES_TARGET OMBREL_AVX512
#include "lane_probes.h"
#undef OMBREL_LANES_TARGET
}  // namespace avx512
#endif

constexpr int widest = 16;

struct LaneType {
    const char* name;
    LaneProbes probes;
};

// Every lane type this processor runs; one it lacks is said on a line of its own.
std::vector<LaneType> LaneTypes()
{
#if OMBREL_SSE2
    std::vector<LaneType> types = {{"SSE2", baseline::ProbesOf<Sse2Lanes>()}};
#else
    std::vector<LaneType> types = {{"NEON", baseline::ProbesOf<NeonLanes>()}};
#endif
#if OMBREL_X86
    const LaneType wider[] = {{"AVX2", avx2::ProbesOf<Avx2Lanes>()}, {"AVX-512", avx512::ProbesOf<Avx512Lanes>()}};
    for (const LaneType& type : wider) {
        renderVectorLanes = type.probes.width;
        bool runs = RenderLanesInUse() == type.probes.width;
        renderVectorLanes = 0;
        if (runs)
            types.push_back(type);
        else
            std::printf("[ SKIPPED  ] %s lanes: not on this processor\n", type.name);
    }
#endif
    return types;
}

int AllLanes(int width) { return (1 << width) - 1; }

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

// Words of a repeating pattern of four, over the widest type's lanes.
struct Words {
    std::uint32_t w[widest];
};

Words Repeat(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    Words words;
    for (int i = 0; i < widest; i += 4) {
        words.w[i] = a;
        words.w[i + 1] = b;
        words.w[i + 2] = c;
        words.w[i + 3] = d;
    }
    return words;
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
    for (const LaneType& type : LaneTypes()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(type.name) + ", " + c.name);
            float max[widest], min[widest];
            type.probes.maxMin(c.a, c.b, max, min);
            for (int i = 0; i < type.probes.width; i++) {
                EXPECT_EQ(BitsOf(max[i]), BitsOf(c.max)) << "max, lane " << i;
                EXPECT_EQ(BitsOf(min[i]), BitsOf(c.min)) << "min, lane " << i;
            }
        }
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
    for (const LaneType& type : LaneTypes()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(type.name) + ", " + c.name);
            EXPECT_EQ(type.probes.greaterBits(c.a, c.b), c.greater ? AllLanes(type.probes.width) : 0);
        }
    }
}

TEST(LaneOps, TruncateGoesTowardZeroInsideTheIntegerRange)
{
    struct Case {
        float value;
        std::int32_t expected;
    };
    const Case cases[] = {{2.9f, 2}, {-2.9f, -2}, {0.5f, 0}, {-0.5f, 0}, {1023.99f, 1023}, {16777215.0f, 16777215}};
    for (const LaneType& type : LaneTypes()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(type.name) + ", " + std::to_string(c.value));
            std::uint32_t words[widest];
            type.probes.truncate(c.value, words);
            for (int i = 0; i < type.probes.width; i++)
                EXPECT_EQ(static_cast<std::int32_t>(words[i]), c.expected) << "lane " << i;
        }
    }
}

TEST(LaneOps, MasksReadAsOneBitPerLaneInLaneOrder)
{
    const Words alternate = Repeat(~0u, 0, ~0u, 0);
    const Words firstOfFour = Repeat(~0u, 0, 0, 0);
    std::uint32_t lastOnly[widest] = {};
    for (const LaneType& type : LaneTypes()) {
        SCOPED_TRACE(type.name);
        const int width = type.probes.width;
        EXPECT_EQ(type.probes.maskBits(alternate.w), 0x5555 & AllLanes(width));
        lastOnly[width - 1] = ~0u;
        EXPECT_EQ(type.probes.maskBits(lastOnly), 1 << (width - 1));
        lastOnly[width - 1] = 0;
        // And, Or, AndNot: lanes 0, 4, .. set in both; 0, 2, 4, .. in either; 2, 6, .. in the
        // second alone.
        int bits[3];
        type.probes.maskOps(firstOfFour.w, alternate.w, bits);
        EXPECT_EQ(bits[0], 0x1111 & AllLanes(width));
        EXPECT_EQ(bits[1], 0x5555 & AllLanes(width));
        EXPECT_EQ(bits[2], 0x4444 & AllLanes(width));
    }
}

TEST(LaneOps, BitwiseOpsShiftInZerosAndAndNotClearsTheFirstOperandsBits)
{
    const Words top = Repeat(0x80000000u, 0xFFFFFFFFu, 0x00FF0000u, 1);
    const std::uint32_t shifted[4] = {0x8000u, 0xFFFFu, 0xFFu, 0};  // logical: the sign bit is not copied
    const Words mask = Repeat(~0u, 0, 0, ~0u);
    for (const LaneType& type : LaneTypes()) {
        SCOPED_TRACE(type.name);
        std::uint32_t out[widest];
        type.probes.shiftRight16(top.w, out);
        for (int i = 0; i < type.probes.width; i++)
            EXPECT_EQ(out[i], shifted[i % 4]) << "shift, lane " << i;
        type.probes.andNot(0xF0F0, 0xFF00, out);
        for (int i = 0; i < type.probes.width; i++)
            EXPECT_EQ(out[i], 0x0F00u) << "and-not, lane " << i;
        type.probes.select(mask.w, 7, 9, out);
        for (int i = 0; i < type.probes.width; i++)
            EXPECT_EQ(out[i], i % 4 == 0 || i % 4 == 3 ? 7u : 9u) << "select, lane " << i;
    }
}

TEST(LaneOps, TransposeSwapsRowsAndLanes)
{
    for (const LaneType& type : LaneTypes()) {
        SCOPED_TRACE(type.name);
        // AVX-512 steps its rows with the AVX2 type, checked on its own.
        if (type.probes.transpose == nullptr)
            continue;
        const int width = type.probes.width;
        std::vector<float> square(static_cast<std::size_t>(width) * width);
        for (int i = 0; i < width; i++)
            for (int j = 0; j < width; j++)
                square[i * width + j] = static_cast<float>(100 * i + j);
        type.probes.transpose(square.data());
        for (int i = 0; i < width; i++)
            for (int j = 0; j < width; j++)
                EXPECT_EQ(square[i * width + j], static_cast<float>(100 * j + i)) << "vector " << i << ", lane " << j;
    }
}

TEST(LaneOps, GatherFetchesEachLanesOwnWordInTheMasksLanes)
{
    std::uint32_t words[2 * widest];
    for (int i = 0; i < 2 * widest; i++)
        words[i] = 100 + i;
    std::uint32_t index[widest];
    for (int i = 0; i < widest; i++)
        index[i] = (7 * i + 31) % (2 * widest);
    for (const LaneType& type : LaneTypes()) {
        SCOPED_TRACE(type.name);
        const Words every = Repeat(~0u, ~0u, ~0u, ~0u), firstThree = Repeat(~0u, ~0u, ~0u, 0);
        for (const Words* mask : {&every, &firstThree}) {
            std::uint32_t out[widest];
            type.probes.gather(words, index, mask->w, out);
            for (int i = 0; i < type.probes.width; i++) {
                if (mask->w[i] != 0) {
                    EXPECT_EQ(out[i], words[index[i]]) << "lane " << i;
                }
            }
        }
    }
}

}  // namespace

#endif
