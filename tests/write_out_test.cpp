// tests/write_out_test.cpp: the row bands' write-out to the frame buffers, both forms (streaming
// stores and ordinary ones) of each lane width the processor has, whichever a frame would
// choose on this machine: a group's interleaved words to its rows, and a finished row, at
// widths and starting words that leave heads and tails for the word-by-word loops, and not a
// word written outside the rows.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "core/platform.h"
#include "render/raster.h"
#include "render/row_groups.h"

#if OMBREL_SSE2 || OMBREL_NEON

namespace {

constexpr std::uint32_t untouched = 0xDEADBEEF;

// The lane widths the processor runs.
std::vector<int> LaneWidths()
{
    std::vector<int> widths;
    for (int lanes : {4, 8, 16}) {
        renderVectorLanes = lanes;
        if (RenderLanesInUse() == lanes)
            widths.push_back(lanes);
        else
            std::printf("[ SKIPPED  ] %d lanes: not in this build or not on this processor\n", lanes);
    }
    renderVectorLanes = 0;
    return widths;
}

// A block whose word at start is start words past a 64-byte boundary, guarded on both sides.
struct Guarded {
    std::vector<std::uint32_t> words;
    std::uint32_t* at;
    std::size_t count;
};

Guarded MakeGuarded(std::size_t count, std::size_t start)
{
    Guarded g;
    g.words.assign(count + start + 64, untouched);
    std::size_t lead = (64 - reinterpret_cast<std::uintptr_t>(g.words.data()) % 64) % 64 / 4;
    g.at = g.words.data() + lead + 16 + start;
    g.count = count;
    return g;
}

// Every word outside the count words from at still untouched.
bool GuardsKept(const Guarded& g)
{
    for (const std::uint32_t* p = g.words.data(); p < g.words.data() + g.words.size(); p++)
        if ((p < g.at || p >= g.at + g.count) && *p != untouched)
            return false;
    return true;
}

// A group's columns from column from on (a half's, where from is not 0) to rows stride words
// apart; every other word of the rows is left as it was.
TEST(WriteOut, GroupToRows)
{
    struct Case {
        std::int32_t stride, from;
    };
    const Case cases[] = {{16, 0}, {48, 0}, {48, 16}, {1936, 0}, {1936, 960}};
    for (int lanes : LaneWidths()) {
        const BandLanes& band = BandLanesOf(lanes);
        for (const Case& c : cases) {
            std::vector<std::uint32_t> group(static_cast<std::size_t>(c.stride) * rowGroupSize);
            for (std::int32_t x = 0; x < c.stride; x++)
                for (int r = 0; r < rowGroupSize; r++)
                    group[GroupIndex(x, r)] = static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(x);
            for (std::size_t start : {0, 1, 5, 15}) {
                for (int stream = 0; stream < 2; stream++) {
                    Guarded out = MakeGuarded(group.size(), start);
                    band.putGroup[stream](group.data() + GroupIndex(c.from, 0), out.at + c.from, c.stride - c.from,
                                          c.stride);
                    FinishStreams();
                    SCOPED_TRACE(testing::Message() << lanes << " lanes, stride " << c.stride << ", from " << c.from
                                                    << ", start " << start << (stream ? ", streamed" : ", ordinary"));
                    EXPECT_TRUE(GuardsKept(out));
                    bool same = true;
                    for (int r = 0; r < rowGroupSize && same; r++)
                        for (std::int32_t x = 0; x < c.stride && same; x++) {
                            const std::uint32_t want = x < c.from ? untouched : group[GroupIndex(x, r)];
                            same = out.at[static_cast<std::size_t>(r) * c.stride + x] == want;
                            if (!same)
                                ADD_FAILURE() << "row " << r << " column " << x;
                        }
                }
            }
        }
    }
}

TEST(WriteOut, RowToFrame)
{
    for (int lanes : LaneWidths()) {
        const BandLanes& band = BandLanesOf(lanes);
        for (std::int32_t width : {1, 7, 33, 100}) {
            std::vector<std::uint32_t> row(static_cast<std::size_t>(width) + rowScratchPadding);
            for (std::size_t x = 0; x < row.size(); x++)
                row[x] = 0x01000000u | static_cast<std::uint32_t>(x);
            for (std::size_t start : {0, 3, 13}) {
                for (int stream = 0; stream < 2; stream++) {
                    Guarded out = MakeGuarded(static_cast<std::size_t>(width), start);
                    band.putRow[stream](out.at, row.data(), width);
                    FinishStreams();
                    SCOPED_TRACE(testing::Message() << lanes << " lanes, width " << width << ", start " << start
                                                    << (stream ? ", streamed" : ", ordinary"));
                    EXPECT_TRUE(GuardsKept(out));
                    EXPECT_TRUE(std::equal(row.begin(), row.begin() + width, out.at));
                }
            }
        }
    }
}

}  // namespace

#endif
