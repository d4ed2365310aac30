// render/row_groups.h: the row groups the row bands (DrawFacesAndHalos) draw, and what they
// draw them with: a thread's scratch for one group, the sharing of the groups among the
// threads (group_shares.cpp), the scratch's allocator (row_scratch.cpp) and the table of what
// each lane width runs (span_simd.cpp, where the lane types are instantiated). Shared by
// those files and row_bands.cpp, the band drawing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "render/raster.h"

// Rows are drawn in groups: the running values of a face's spans in a group's rows are
// stepped together, one row per SIMD lane, a tile of columns at a time, and shaded on those
// lanes.
constexpr int rowGroupSize = 8;
constexpr int tileColumns = 64;
constexpr int rowScratchPadding = 16;  // a whole vector may be read or rewritten past a row's end
// The five running values of a group's rows over one tile, each array interleaved as the
// group's scratch is, and a vector's reach past the last.
constexpr int tileFloats = 5 * tileColumns * rowGroupSize + rowScratchPadding;

// Where column x of row r of a group lies in an interleaved array: column after column, each
// column's rows side by side, so that one vector holds a column of as many rows as it has lanes.
inline std::size_t GroupIndex(std::int32_t x, int r)
{
    return static_cast<std::size_t>(x) * rowGroupSize + static_cast<std::size_t>(r);
}

// One thread's room for the row group it is drawing: the group's colour and depth,
// interleaved, as the faces draw them; each row's colour and depth from column 0, as the
// glows and the frame buffers take them; and the five running values of one tile.
struct RowScratch {
    std::uint32_t* groupColour;  // GroupIndex(x, r), x up to the row width and its padding
    float* groupDepth;
    std::uint32_t* colour[rowGroupSize];
    float* depth[rowGroupSize];
    float* tile;  // tileFloats, value after value
    const std::uint32_t* texels;  // this frame's tiled copy of the ring texture
};

// A face's spans in the rows of one group: where each starts, how many columns it has (0 for
// none) and its running values at its first column.
struct GroupSpans {
    std::int32_t first[rowGroupSize];
    std::int32_t count[rowGroupSize];
    SpanValues start[rowGroupSize];
};

// Whether the build has the 32 vector registers AVX-512 gives a 64-bit program, rather than
// the eight of a 32-bit one: the sixteen lanes' stepping inside the fetch pass and their own
// write-out hold more vectors at once than eight registers keep, and there the forms through
// the tile array and the eight-lane write-out are the faster (the 32-bit Windows build under
// Wine took 1.10 times the time with them, 1080p on one thread).
#if defined(__i386__) || defined(_M_IX86)
constexpr bool manyVectorRegisters = false;
#else
constexpr bool manyVectorRegisters = true;
#endif

// What the row bands run at one lane width, every entry with the reference loops' bits. Built
// where the lane types are instantiated (span_simd.cpp); the bands ask for it once a frame and
// never test a width themselves.
struct BandLanes {
    // count words of colour and count floats of depth as a clear leaves them; count a multiple
    // of 16 on 64-byte boundaries (a group's interleaved arrays).
    void (*clear)(std::uint32_t* colour, float* depth, std::int32_t count);
    // One face's spans in the group's rows, drawn into the scratch's interleaved arrays, in
    // columns from .. to - 1 only (from a multiple of 16).
    void (*drawGroup)(const FaceSetup& setup, const AxisLight* axis, const GroupSpans& group, std::int32_t from,
                      std::int32_t to, RowScratch* scratch);
    // The interleaved colour and depth, as the faces left them, into the scratch's rows:
    // columns from .. to - 1 (from a multiple of 16) and on to a whole vector.
    void (*unpackGroup)(RowScratch* scratch, std::int32_t from, std::int32_t to);
    // width columns of one interleaved array, all rowGroupSize rows of them, straight to rows
    // stride words apart from out on; stride a multiple of 16. [1] with streaming stores, [0]
    // with ordinary ones.
    void (*putGroup[2])(const std::uint32_t* group, std::uint32_t* out, std::int32_t width, std::int32_t stride);
    // width words of a scratch row to a row of the frame, [1] streamed and [0] not, as above.
    void (*putRow[2])(std::uint32_t* out, const std::uint32_t* in, std::int32_t width);
    // The whole of row y of a glow's box blended into colour, that row's words from column 0.
    void (*blendHaloRow)(const HaloBox& box, std::int32_t y, std::uint32_t* colour);
};
// The table for lanes, as RenderLanesInUse() gives it (4, 8 or 16).
const BandLanes& BandLanesOf(int lanes);
// Makes the streamed stores of this thread visible, before its job reports done.
void FinishStreams();
// The processor's caches as it reports them (on x86 through CPUID's cache leaves), in bytes:
// the largest, shared by the cores, and the second level, each core's own; 0 where it reports
// none or the build cannot ask.
struct CacheSizes {
    std::uint64_t largest, secondLevel;
};
CacheSizes ProcessorCaches();
// Whether a frame sends its rows to the frame buffers with streaming stores, past the caches,
// rather than ordinary ones, from the bytes of both buffers and of one thread's part of them
// against the caches. An ordinary store first reads its line, from the shared cache at best,
// which takes longer than a streaming store's write as soon as the buffers do not fit there,
// and also where one thread's part is many times its own cache, as its reads then wait on the
// shared cache at the rate one core's misses allow. On the 15-core Zen 5 machine (32 MB
// shared, 1 MB each core's own) streaming took 0.85 of the ordinary stores' frame time at
// 1080p on one thread, the same on two, 1.3 on eight and about the same on 15; at 4K 0.83 to
// 0.93 from one to eight threads and the same on 15. An unknown cache counts as too small.
inline bool RowsBypassCaches(std::uint64_t frameBytes, std::uint64_t threadBytes, CacheSizes caches)
{
    return frameBytes > caches.largest || threadBytes > 4 * caches.secondLevel;
}

// The pieces of one frame's rows the threads take: each row group, or with halves each half of
// a group's columns, group g's halves being pieces 2g and 2g + 1. Whole groups are drawn
// faster, as a half steps its rows' values across the columns before it; halves let the last
// pieces of a frame, taken while other threads wait for them, be half as long.
// Dealt out before the threads start, as many runs of neighbouring pieces as there are
// threads (group_shares.cpp).
void ShareGroups(std::int32_t pieces, int threads, bool halves);
// Thread index's next piece, or -1 when every piece is taken; the threads of the call relieve
// one another of what is left. With halves, both halves of a group at once where the thread
// can take them together: *count is 2 then, and 1 for a piece alone.
std::int32_t NextGroup(int index, int threads, int* count);
// The column where a group of a frame that wide is split into halves: a multiple of 16, so
// that the right half starts on a whole vector and a line of its rows.
inline std::int32_t HalfColumn(std::int32_t width) { return width / 32 * 16; }

// Every thread's scratch at least width columns wide (row_scratch.cpp), grown on the main
// thread between frames, never while workers run: the first of threads records, or null, with
// no scratch at all, when the block cannot be had.
RowScratch* GrowScratch(int threads, std::int32_t width);
