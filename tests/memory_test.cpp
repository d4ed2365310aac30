// tests/memory_test.cpp: sizes that cannot be allocated never wrap, and asking for one stops
// the program with one line.
#include <cstdint>

#include <gtest/gtest.h>

#include "core/memory.h"

namespace {

struct BytesCase {
    const char* name;
    std::int64_t count;
    std::size_t recordSize;
    // SIZE_MAX is the answer for a negative count or a product too big for size_t.
    std::size_t expected;
};

TEST(ArrayBytesTest, SizesThatCannotBeRepresentedNeverWrap)
{
    // With a 64-bit size_t, both 2^61 * 8 and 2^32 * 2^32 are 2^64, which plain multiplication
    // would wrap to 0.
    const BytesCase cases[] = {
        {"demo vertices", 25, 28, 700},
        {"empty pool", 0, 28, 0},
        {"negative count", -1, 4, SIZE_MAX},
        {"largest that fits", static_cast<std::int64_t>(SIZE_MAX / 8), 8, SIZE_MAX / 8 * 8},
        {"one more wraps", static_cast<std::int64_t>(SIZE_MAX / 8) + 1, 8, SIZE_MAX},
        {"2^32 records of 2^32 bytes", std::int64_t{1} << 32, std::size_t{1} << 32, SIZE_MAX},
    };
    for (const BytesCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ArrayBytes(c.count, c.recordSize), c.expected);
    }
}

TEST(AllocateOrStopDeathTest, AnUnrepresentableSizeStopsWithOneLine)
{
    // The call runs in a child process, so its exit does not end the tests; ^ and $ pin the whole
    // error output.
    EXPECT_EXIT(AllocateOrStop(SIZE_MAX, "the test pool"), testing::ExitedWithCode(1),
                "^ombrel: out of memory: cannot allocate the test pool\n$");
    // 2^62 * 28 is 7 * 2^64, so a wrapped product would request 0 bytes.
    EXPECT_EXIT(AllocateOrStop(ArrayBytes(std::int64_t{1} << 62, 28), "the vertices"), testing::ExitedWithCode(1),
                "cannot allocate the vertices");
}

}  // namespace
