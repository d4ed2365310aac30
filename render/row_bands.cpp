// render/row_bands.cpp: DrawFacesAndHalos, the clear, the face loop and the glows done row by
// row: the frame's faces and glows found once, then the row groups drawn by worker threads
// that start and finish inside the call, each group through the lane width's table
// (BandLanesOf). RenderFrame calls it in place of ClearFrameBuffers, DrawFaces and
// DrawLightHalos; the groups' sharing is group_shares.cpp's and the threads' scratch
// row_scratch.cpp's.
#include <cstdlib>
#include <cstring>

#include "core/display.h"
#include "core/memory.h"
#include "core/platform.h"
#include "render/row_groups.h"
#include "scene/scene.h"

#if OMBREL_SSE2 || OMBREL_NEON

namespace {

// What every thread of one frame reads; nothing in it changes while they run. Read from the
// program-wide state once, by DrawFacesAndHalos, and handed to each thread's job.
struct FrameRows {
    Frame out;  // the frame buffers the rows go to
    const BandLanes* lanes;
    RowScratch* scratches;  // one for each thread
    const FaceSetup* setups;  // the faces seen from their front, in face order
    std::int32_t faceCount;
    const HaloBox* halos;  // the glows that show, in light order
    std::int32_t haloCount;
    int threads;
    bool stream;  // RowsBypassCaches of this frame's buffers
    bool halves;  // the pieces the threads take are halves of groups (ShareGroups)
    BandTimes* times;  // null unless the benchmark asks for the threads' times
    double start;  // the call's start, which times count from
};

// Grown on the main thread between frames, never while workers run.
std::uint32_t* tiledTexels = nullptr;
const std::uint32_t* tiledFrom = nullptr;  // the texture and generation the copy was made from
std::uint32_t tiledGeneration = 0;
FaceSetup* setups = nullptr;
std::int32_t setupCapacity = 0;
HaloBox* halos = nullptr;
std::int32_t haloCapacity = 0;

// An array of at least wanted records, its old contents dropped; false, with nothing held,
// when it cannot be had.
template <class T>
bool Grow(T** records, std::int32_t* capacity, std::int32_t wanted)
{
    if (wanted <= *capacity)
        return true;
    std::free(*records);
    *capacity = 0;
    *records = static_cast<T*>(TryAllocate(ArrayBytes(wanted, sizeof(T))));
    if (*records == nullptr)
        return false;
    *capacity = wanted;
    return true;
}

bool MakeTiledTexels()
{
    if (tiledTexels != nullptr)
        return true;
    std::size_t bytes = ArrayBytes(static_cast<std::int64_t>(ringTextureSize) * ringTextureSize, 4);
    tiledTexels = static_cast<std::uint32_t*>(TryAllocate(bytes));
    if (tiledTexels == nullptr)
        return false;
    std::memset(tiledTexels, 0, bytes);
    return true;
}

void NoJob(int, void*) {}

// Texture rows of the index-th of count shares, a multiple of 4.
std::int32_t TextureShareStart(int index, int count)
{
    constexpr std::int32_t quads = ringTextureSize / 4;
    return 4 * (quads * index / count);
}

void RetileTexture(int index, void* context)
{
    int threads = static_cast<const FrameRows*>(context)->threads;
    TileTextureRows(tiledTexels, TextureShareStart(index, threads), TextureShareStart(index + 1, threads));
}

// One thread's laps through its groups for the benchmark; with no record to fill, nothing is
// read from the clock.
struct Laps {
    BandThreadTimes* times;  // null when untimed
    double start;  // what the times count from
    double mark;  // the last lap's end
};

Laps StartLaps(const FrameRows& frame, int index)
{
    Laps laps = {frame.times != nullptr ? &frame.times->thread[index] : nullptr, frame.start, 0};
    if (laps.times != nullptr) {
        laps.mark = TimingMicroseconds() - laps.start;
        laps.times->start = laps.mark;
    }
    return laps;
}

// The time since the last lap added to one of the thread's sums (none for a lap that only marks).
inline void Lap(Laps* laps, double BandThreadTimes::*sum)
{
    if (laps->times == nullptr)
        return;
    double now = TimingMicroseconds() - laps->start;
    if (sum != nullptr)
        laps->times->*sum += now - laps->mark;
    laps->mark = now;
}

// A group taken: counted, and the time its taking took left out of every sum.
inline void LapGroup(Laps* laps)
{
    if (laps->times != nullptr)
        laps->times->groups++;
    Lap(laps, nullptr);
}

void EndLaps(Laps* laps)
{
    if (laps->times != nullptr)
        laps->times->end = TimingMicroseconds() - laps->start;
}

// A face's spans in the group of rowCount rows from firstRow (at most rowGroupSize), the rows
// past rowCount left empty, on a frame width columns wide; false where no row has one.
bool GroupSpansOf(const FaceSetup& setup, std::int32_t firstRow, int rowCount, std::int32_t width,
                  GroupSpans* group)
{
    bool any = false;
    for (int r = 0; r < rowGroupSize; r++) {
        group->first[r] = 0;
        group->count[r] = 0;
        group->start[r] = {0, 0, 0, 0, 0};
        Span span;
        if (r >= rowCount || !ClipFaceRow(setup, firstRow + r, &span))
            continue;
        std::int32_t end = SpanEndColumn(span);
        // The reference loop never passes the row's end either; this keeps the scratch safe
        // even where a width beyond float precision would make the column test misjudge it.
        if (end > width)
            end = width;
        if (end <= span.firstColumn)
            continue;
        group->first[r] = span.firstColumn;
        group->count[r] = end - span.firstColumn;
        group->start[r] = SpanStartValues(setup, span);
        any = true;
    }
    return any;
}

// Rows first .. last - 1 of the frame, columns from .. to - 1 (from a multiple of 16): cleared,
// every face's spans drawn in face order and every glow blended over them in the scratch, then
// put out to the frame buffers.
void DrawRowGroup(const FrameRows& frame, RowScratch* scratch, std::int32_t first, std::int32_t last,
                  std::int32_t from, std::int32_t to, Laps* laps)
{
    const BandLanes& lanes = *frame.lanes;
    const std::int32_t width = frame.out.width;
    const int rowCount = last - first;
    lanes.clear(scratch->groupColour + GroupIndex(from, 0), scratch->groupDepth + GroupIndex(from, 0),
                (to - from) * rowGroupSize);
    Lap(laps, &BandThreadTimes::clear);
    for (std::int32_t f = 0; f < frame.faceCount; f++) {
        const FaceSetup& setup = frame.setups[f];
        GroupSpans group;
        if (!GroupSpansOf(setup, first, rowCount, width, &group))
            continue;
        AxisLight axisLight;
        lanes.drawGroup(setup, AxisLightOf(setup, &axisLight) ? &axisLight : nullptr, group, from, to, scratch);
    }
    Lap(laps, &BandThreadTimes::faces);
    const std::size_t rowStart = static_cast<std::size_t>(first) * static_cast<std::size_t>(width);
    std::uint32_t* colour = frame.out.colour + rowStart;
    float* depth = frame.out.depth + rowStart;
    // A whole group that no glow reaches goes out as it is; the rest are made rows first.
    bool glows = false;
    for (std::int32_t h = 0; h < frame.haloCount && !glows; h++)
        glows = frame.halos[h].y1 >= first && frame.halos[h].y0 < last;
    if (!glows && rowCount == rowGroupSize && width % 16 == 0) {
        lanes.putGroup[frame.stream](scratch->groupColour + GroupIndex(from, 0), colour + from, to - from, width);
        lanes.putGroup[frame.stream](reinterpret_cast<const std::uint32_t*>(scratch->groupDepth + GroupIndex(from, 0)),
                                     reinterpret_cast<std::uint32_t*>(depth + from), to - from, width);
        return;
    }
    // The glows blend whole rows of the scratch; only the columns drawn go out.
    lanes.unpackGroup(scratch, from, to);
    for (std::int32_t h = 0; h < frame.haloCount; h++) {
        const HaloBox& box = frame.halos[h];
        if (box.py >= first && box.py < last)
            scratch->depth[box.py - first][box.px] = box.centreDepth;
        std::int32_t top = box.y0 > first ? box.y0 : first;
        std::int32_t bottom = box.y1 < last - 1 ? box.y1 : last - 1;
        for (std::int32_t y = top; y <= bottom; y++)
            lanes.blendHaloRow(box, y, scratch->colour[y - first]);
    }
    for (int r = 0; r < rowCount; r++) {
        const std::size_t at = static_cast<std::size_t>(r) * static_cast<std::size_t>(width) + from;
        lanes.putRow[frame.stream](colour + at, scratch->colour[r] + from, to - from);
        lanes.putRow[frame.stream](reinterpret_cast<std::uint32_t*>(depth + at),
                                   reinterpret_cast<const std::uint32_t*>(scratch->depth[r] + from), to - from);
    }
}

void DrawRows(int index, void* context)
{
    const FrameRows& frame = *static_cast<const FrameRows*>(context);
    RowScratch* scratch = &frame.scratches[index];
    const std::int32_t height = frame.out.height;
    Laps laps = StartLaps(frame, index);
    const std::int32_t width = frame.out.width;
    for (;;) {
        int count;
        const std::int32_t piece = NextGroup(index, frame.threads, &count);
        if (piece < 0)
            break;
        const std::int32_t group = frame.halves ? piece / 2 : piece;
        std::int32_t from = 0, to = width;
        if (frame.halves && count == 1)
            (piece % 2 == 0 ? to : from) = HalfColumn(width);
        std::int32_t first = group * rowGroupSize;
        std::int32_t last = height - first < rowGroupSize ? height : first + rowGroupSize;
        LapGroup(&laps);
        DrawRowGroup(frame, scratch, first, last, from, to, &laps);
        Lap(&laps, &BandThreadTimes::out);
    }
    FinishStreams();
    EndLaps(&laps);
}

}  // namespace

void DrawFacesAndHalos()
{
    const Vec3 eyeFromCorner = EyeFromCorner();
    FrameRows frame;
    frame.out = ScreenFrame();
    if (frame.out.width <= 0 || frame.out.height <= 0)
        return;
    frame.times = frameTiming != nullptr ? frameTiming->bands : nullptr;
    frame.start = frame.times != nullptr ? TimingMicroseconds() : 0;

    // Made ahead by PrepareFrames at start-up; grown here only for callers that change
    // the scene, the size or the threads between frames.
    std::int32_t capacity = scene.facePool.capacity;
    if (!Grow(&setups, &setupCapacity, capacity))
        StopOutOfMemory("face setups");
    if (!Grow(&halos, &haloCapacity, scene.lightPool.capacity))
        StopOutOfMemory("halo boxes");
    // Faces seen from behind draw no row at all, so they are left out; the order stays.
    frame.setups = setups;
    frame.faceCount = 0;
    for (std::int32_t i = 0; i < capacity; i++) {
        FaceSetup setup = SetupFace(scene.facePool.records[i], eyeFromCorner);
        if (setup.eyeDot > 0)
            setups[frame.faceCount++] = setup;
    }
    // Whether a glow shows depends only on the depth at its centre pixel, which the faces and
    // the earlier glows' centres leave there; a later glow on the same pixel passes only
    // nearer than the last one that did. Found here, the rows can blend as they are drawn.
    frame.halos = halos;
    frame.haloCount = 0;
    for (std::int32_t i = 0; i < scene.lightPool.capacity; i++) {
        HaloBox box;
        if (!HaloBoxOf(scene.lightPool.records[i], eyeFromCorner, &box))
            continue;
        std::int32_t same = frame.haloCount - 1;
        while (same >= 0 && (halos[same].px != box.px || halos[same].py != box.py))
            same--;
        float centre = same >= 0 ? halos[same].centreDepth : FaceDepthAt(setups, frame.faceCount, box.px, box.py);
        if (box.centreDepth > centre)
            halos[frame.haloCount++] = box;
    }

    const std::int32_t groups = (frame.out.height + rowGroupSize - 1) / rowGroupSize;
    const int threads = RenderThreadsInUse();
    frame.scratches = GrowScratch(threads, frame.out.width);
    if (frame.scratches == nullptr)
        StopOutOfMemory("row scratch");
    if (!MakeTiledTexels())
        StopOutOfMemory("the tiled texture");
    for (int i = 0; i < threads; i++)
        frame.scratches[i].texels = tiledTexels;
    frame.lanes = &BandLanesOf(RenderLanesInUse());
    frame.threads = threads;
    static const CacheSizes caches = ProcessorCaches();
    const std::uint64_t frameBytes = std::uint64_t{8} * static_cast<std::uint64_t>(frame.out.width)
                                   * static_cast<std::uint64_t>(frame.out.height);
    frame.stream = RowsBypassCaches(frameBytes, frameBytes / static_cast<std::uint64_t>(threads), caches);
    // The copy follows the texture whenever it is replaced or rewritten, before any row
    // reads it; between such rewrites it is only read.
    if (tiledFrom != ringTexture.texels || tiledGeneration != ringTexture.generation) {
        PlatformRunParallel(threads, RetileTexture, &frame);
        tiledFrom = ringTexture.texels;
        tiledGeneration = ringTexture.generation;
    }
    // Halves only where a thread has others to wait for it and a half has a few vectors.
    frame.halves = threads > 1 && frame.out.width >= 64;
    ShareGroups(frame.halves ? 2 * groups : groups, threads, frame.halves);
    if (frame.times != nullptr) {
        frame.times->threads = threads;
        for (int i = 0; i < threads; i++)
            frame.times->thread[i] = {};
        frame.times->handOff = TimingMicroseconds() - frame.start;
    }
    // Whichever threads draw, every group is drawn: a thread that starts late only finds its
    // share taken by the others.
    PlatformRunShared(threads, DrawRows, &frame);
    if (frame.times != nullptr)
        frame.times->returned = TimingMicroseconds() - frame.start;
}

bool PrepareFrames()
{
    int threads = RenderThreadsInUse();
    if (!renderPlainPath
        && !(Grow(&setups, &setupCapacity, scene.facePool.capacity)
             && Grow(&halos, &haloCapacity, scene.lightPool.capacity) && GrowScratch(threads, screenWidth) != nullptr
             && MakeTiledTexels()))
        return false;
    // Running nothing on every thread makes the workers now rather than in the first frame.
    // After the blocks: a worker that finds no room for its stack only means fewer workers.
    PlatformRunParallel(threads, NoJob, nullptr);
    return true;
}

#else

// No SIMD shading in this build (render/raster.h): the reference loops, which the bands
// would give the bits of anyway.
void DrawFacesAndHalos()
{
    ClearFrameBuffers();
    DrawFaces();
    DrawLightHalos();
}

// The reference loops need no blocks and no workers.
bool PrepareFrames() { return true; }

#endif
