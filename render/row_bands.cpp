// render/row_bands.cpp: DrawFacesAndHalos, the clear, the face loop and the glows done row by
// row, the row groups shared out to worker threads that start and finish inside the call.
// RenderFrame calls it in place of ClearFrameBuffers, DrawFaces and DrawLightHalos.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "core/display.h"
#include "core/memory.h"
#include "core/platform.h"
#include "render/raster.h"
#include "scene/scene.h"

#if defined(__SANITIZE_ADDRESS__)
#define OMBREL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OMBREL_ASAN 1
#endif
#endif
#if OMBREL_ASAN
#include <sanitizer/asan_interface.h>
#endif

#if OMBREL_SSE2 || OMBREL_NEON

namespace {

// What every thread of one frame reads; nothing in it changes while they run.
struct FrameRows {
    const FaceSetup* setups;  // the faces seen from their front, in face order
    std::int32_t faceCount;
    const HaloBox* halos;  // the glows that show, in light order
    std::int32_t haloCount;
    int threads;
    bool stream;  // RowsBypassCaches(threads)
};

// One thread's share of a frame's row groups: the next group to draw in the low half of the
// word and the end of the share in the high half, so that the owner's take from the front
// and another thread's take from the back each change the one word. A share is a run of
// neighbouring groups: a thread drawing groups one after another reads the texels of
// neighbouring rows, which its own caches still hold, where groups dealt out in turn left it
// rows 15 groups apart at 15 threads. Each share is on a line of its own, since its owner
// changes it at every group.
struct alignas(64) GroupShare {
    std::atomic<std::uint64_t> word;
};
GroupShare shares[maxRenderThreads];

std::uint64_t ShareWord(std::uint32_t front, std::uint32_t end) { return std::uint64_t{end} << 32 | front; }

// Deals the groups out in as many runs as there are threads, before they start.
void ShareGroups(std::int32_t groups, int threads)
{
    for (int i = 0; i < threads; i++) {
        auto from = static_cast<std::uint32_t>(std::int64_t{groups} * i / threads);
        auto to = static_cast<std::uint32_t>(std::int64_t{groups} * (i + 1) / threads);
        shares[i].word.store(ShareWord(from, to), std::memory_order_relaxed);
    }
}

// Thread index's next group, or -1 when every group is taken. A thread draws its own share
// from the top down; when it has none left it takes the lower half of what is left of the
// fullest share, so a thread held up (by another program on its processor, say) is relieved
// by the others, who still draw runs of neighbouring groups. Only the owner refills an empty
// share and no other thread changes one, since each takes only from a share it saw holding
// groups, by a compare-and-swap of the word it saw.
std::int32_t NextGroup(int index, int threads)
{
    std::uint64_t word = shares[index].word.fetch_add(1, std::memory_order_relaxed);
    if (static_cast<std::uint32_t>(word) < static_cast<std::uint32_t>(word >> 32))
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(word));
    for (;;) {
        int fullest = -1;
        std::uint32_t most = 0;
        for (int i = 0; i < threads; i++) {
            std::uint64_t seen = shares[i].word.load(std::memory_order_relaxed);
            auto front = static_cast<std::uint32_t>(seen);
            auto end = static_cast<std::uint32_t>(seen >> 32);
            if (front < end && end - front > most) {
                most = end - front;
                fullest = i;
                word = seen;
            }
        }
        if (fullest < 0)
            return -1;
        auto front = static_cast<std::uint32_t>(word);
        auto end = static_cast<std::uint32_t>(word >> 32);
        std::uint32_t taken = end - (most + 1) / 2;
        if (shares[fullest].word.compare_exchange_weak(word, ShareWord(front, taken), std::memory_order_relaxed)) {
            shares[index].word.store(ShareWord(taken + 1, end), std::memory_order_relaxed);
            return static_cast<std::int32_t>(taken);
        }
    }
}

// Grown on the main thread between frames, never while workers run.
std::uint32_t* tiledTexels = nullptr;
const std::uint32_t* tiledFrom = nullptr;  // the texture and generation the copy was made from
std::uint32_t tiledGeneration = 0;
FaceSetup* setups = nullptr;
std::int32_t setupCapacity = 0;
HaloBox* halos = nullptr;
std::int32_t haloCapacity = 0;
RowScratch* scratches = nullptr;
int scratchCount = 0;
std::int32_t scratchWidth = 0;
void* scratchBlock = nullptr;  // every thread's scratch, in one allocation
std::uint64_t scratchBytes = 0;

// 64-byte steps keep every array on cache lines of its own.
std::size_t AlignedBytes(std::size_t floats) { return (floats * sizeof(float) + 63) & ~static_cast<std::size_t>(63); }

float* TakeFloats(unsigned char** block, std::size_t floats)
{
    float* array = reinterpret_cast<float*>(*block);
    *block += AlignedBytes(floats);
    return array;
}

// The scratch block's margins lie inside one allocation, where a read or write past a part
// would go unseen; under AddressSanitizer they are marked unusable, as the gap between two
// allocations would be.
void MarkScratch(const void* from, std::uint64_t bytes, bool usable)
{
#if OMBREL_ASAN
    if (usable)
        ASAN_UNPOISON_MEMORY_REGION(from, static_cast<std::size_t>(bytes));
    else
        ASAN_POISON_MEMORY_REGION(from, static_cast<std::size_t>(bytes));
#else
    (void)from;
    (void)bytes;
    (void)usable;
#endif
}

void DropScratch()
{
    if (scratchBlock != nullptr)
        MarkScratch(scratchBlock, scratchBytes, true);
    std::free(scratchBlock);
    std::free(scratches);
    scratchBlock = nullptr;
    scratches = nullptr;
    scratchCount = 0;
    scratchWidth = 0;
}

// Each thread's scratch has this many bytes on either side that no thread writes during a
// frame. The transposes out of the interleaved arrays and the glows visit a group's rows one
// after another at the same columns, a fixed stride apart, and the processor's prefetcher,
// following that stride, runs on past the last row: into the next thread's rows where the two
// lie side by side, whose lines then sit in two cores' caches, so every store the owner makes
// to them has to take them back first. On a 15-core AMD EPYC (Zen 3) virtual machine a thread's clear took two to
// five times as long with another thread's scratch just below its own, and as long as alone
// with 256 KB or more between them; the margin is twice that, and never less than sixteen
// strides, since the reach grows with the stride. The margins are never touched, so the
// system need not back them with memory.
std::uint64_t ScratchMargin(std::uint64_t rowBytes)
{
    const std::uint64_t strides = 16 * 2 * rowBytes;
    return strides > (std::uint64_t{512} << 10) ? strides : std::uint64_t{512} << 10;
}

// False, with no scratch at all, when the block cannot be had.
bool GrowScratch(int threads, std::int32_t width)
{
    if (threads <= scratchCount && width <= scratchWidth)
        return true;
    int count = threads > scratchCount ? threads : scratchCount;
    std::int32_t rowWidth = width > scratchWidth ? width : scratchWidth;
    DropScratch();
    scratches = static_cast<RowScratch*>(TryAllocate(ArrayBytes(count, sizeof(RowScratch))));
    if (scratches == nullptr)
        return false;
    std::size_t rowFloats = static_cast<std::size_t>(rowWidth) + rowScratchPadding;
    std::size_t groupFloats = rowFloats * rowGroupSize;
    // Counted in 64 bits: on a 32-bit system a wide enough screen would wrap the size (a width
    // below 2^31 keeps a part below 2^40 bytes, so the product cannot wrap). Each thread's part
    // starts on a page of its own, after a margin.
    constexpr std::uint64_t page = 4096;
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(rowFloats) * sizeof(float) + 63) & ~std::uint64_t{63};
    const std::uint64_t used = 4 * rowGroupSize * rowBytes + AlignedBytes(tileFloats);
    const std::uint64_t margin = ScratchMargin(rowBytes);
    const std::uint64_t part = (margin + used + page - 1) / page * page;
    const std::uint64_t wanted = static_cast<std::uint64_t>(count) * part + margin + page;
    scratchBlock = wanted < SIZE_MAX ? TryAllocate(static_cast<std::size_t>(wanted)) : nullptr;
    if (scratchBlock == nullptr) {
        DropScratch();
        return false;
    }
    scratchBytes = wanted;
    MarkScratch(scratchBlock, wanted, false);
    auto* start = static_cast<unsigned char*>(scratchBlock);
    start += (page - reinterpret_cast<std::uintptr_t>(start) % page) % page;
    for (int i = 0; i < count; i++) {
        RowScratch& s = scratches[i];
        auto* block = start + static_cast<std::size_t>(i * part + margin);
        MarkScratch(block, used, true);
        s.groupColour = reinterpret_cast<std::uint32_t*>(TakeFloats(&block, groupFloats));
        s.groupDepth = TakeFloats(&block, groupFloats);
        for (std::size_t n = 0; n < groupFloats; n++) {
            s.groupColour[n] = 0;
            s.groupDepth[n] = clearDepth;
        }
        for (int r = 0; r < rowGroupSize; r++) {
            s.colour[r] = reinterpret_cast<std::uint32_t*>(TakeFloats(&block, rowFloats));
            s.depth[r] = TakeFloats(&block, rowFloats);
            // The padding is read by the last vector of a span; keep it a plain number.
            for (std::size_t n = 0; n < rowFloats; n++) {
                s.colour[r][n] = 0;
                s.depth[r][n] = clearDepth;
            }
        }
        s.tile = TakeFloats(&block, tileFloats);
        for (std::size_t n = 0; n < tileFloats; n++)
            s.tile[n] = 0;
    }
    scratchCount = count;
    scratchWidth = rowWidth;
    return true;
}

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

// The start of this call of DrawFacesAndHalos, which bandTimes counts from.
std::chrono::steady_clock::time_point callStart;

double Microseconds()
{
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - callStart).count();
}

#if OMBREL_X86
// A whole vector of pixels at a time, eight or sixteen; BlendHaloRun takes the last few.
template <std::int32_t (*columns)(const HaloBox&, float, std::uint32_t*)>
void BlendHaloRunLanes(const HaloBox& box, std::int32_t y, std::uint32_t* colour)
{
    float dy = box.yf - static_cast<float>(y);
    HaloBox rest = box;
    rest.x0 = columns(box, dy * dy, colour);
    BlendHaloRun(rest, y, colour);
}

template <std::int32_t (*columns)(const HaloBox&, float, std::uint32_t*)>
void BlendHaloRowLanes(const HaloBox& box, std::int32_t y, std::uint32_t* colour)
{
    BlendHaloRowWith(box, y, colour, BlendHaloRunLanes<columns>);
}
#endif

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

void DrawRows(int index, void* context)
{
    FrameRows* frame = static_cast<FrameRows*>(context);
    RowScratch* scratch = &scratches[index];
    const std::int32_t width = screenWidth;
    void (*clear)(std::uint32_t*, float*, std::int32_t) = ClearRow4;
    void (*out)(void*, const void*, std::int32_t, bool) = StreamRow4;
    void (*blend)(const HaloBox&, std::int32_t, std::uint32_t*) = BlendHaloRow;
#if OMBREL_X86
    if (scratch->lanes == 8) {
        clear = ClearRow8;
        out = StreamRow8;
        blend = BlendHaloRowLanes<BlendHaloColumns8>;
    } else if (scratch->lanes == 16) {
        clear = ClearRow16;
        out = StreamRow16;
        blend = BlendHaloRowLanes<BlendHaloColumns16>;
    }
#endif
    // The caller has cleared this thread's slot; a lap adds the time since the last to one
    // of its sums (none for a lap that only marks).
    BandThreadTimes* times = bandTimes != nullptr ? &bandTimes->thread[index] : nullptr;
    double mark = times != nullptr ? Microseconds() : 0;
    auto lap = [&](double BandThreadTimes::*sum) {
        if (times == nullptr)
            return;
        double now = Microseconds();
        if (sum != nullptr)
            times->*sum += now - mark;
        mark = now;
    };
    if (times != nullptr)
        times->start = mark;
    for (;;) {
        lap(&BandThreadTimes::out);
        std::int32_t group = NextGroup(index, frame->threads);
        if (group < 0)
            break;
        std::int32_t first = group * rowGroupSize;
        std::int32_t last = screenHeight - first < rowGroupSize ? screenHeight : first + rowGroupSize;
        int rowCount = last - first;
        if (times != nullptr)
            times->groups++;
        lap(nullptr);
        clear(scratch->groupColour, scratch->groupDepth, width * rowGroupSize);
        lap(&BandThreadTimes::clear);
        for (std::int32_t f = 0; f < frame->faceCount; f++)
            DrawFaceRowsFast(frame->setups[f], first, rowCount, scratch);
        lap(&BandThreadTimes::faces);
        // A whole group that no glow reaches goes out as it is; the rest are made rows first.
        bool glows = false;
        for (std::int32_t h = 0; h < frame->haloCount && !glows; h++)
            glows = frame->halos[h].y1 >= first && frame->halos[h].y0 < last;
        if (!glows && rowCount == rowGroupSize && width % 16 == 0) {
            StreamGroup(scratch, width, first, frame->stream);
            continue;
        }
        UnpackGroup(scratch, width);
        for (std::int32_t h = 0; h < frame->haloCount; h++) {
            const HaloBox& box = frame->halos[h];
            if (box.py >= first && box.py < last)
                scratch->depth[box.py - first][box.px] = box.centreDepth;
            std::int32_t from = box.y0 > first ? box.y0 : first;
            std::int32_t to = box.y1 < last - 1 ? box.y1 : last - 1;
            for (std::int32_t y = from; y <= to; y++)
                blend(box, y, scratch->colour[y - first]);
        }
        for (int r = 0; r < rowCount; r++) {
            std::int64_t rowStart = static_cast<std::int64_t>(first + r) * width;
            out(frameBuffers.colourBuffer + rowStart, scratch->colour[r], width, frame->stream);
            out(frameBuffers.depthBuffer + rowStart, scratch->depth[r], width, frame->stream);
        }
    }
    FinishStreams();
    if (times != nullptr)
        times->end = Microseconds();
}

}  // namespace

void DrawFacesAndHalos(Vec3 eyeFromCorner)
{
    if (screenWidth <= 0 || screenHeight <= 0)
        return;
    if (bandTimes != nullptr)
        callStart = std::chrono::steady_clock::now();

    // Made ahead by PrepareFrames at start-up; grown here only for callers that change
    // the scene, the size or the threads between frames.
    std::int32_t capacity = scene.facePool.capacity;
    if (!Grow(&setups, &setupCapacity, capacity))
        StopOutOfMemory("face setups");
    if (!Grow(&halos, &haloCapacity, scene.lightPool.capacity))
        StopOutOfMemory("halo boxes");
    // Faces seen from behind draw no row at all, so they are left out; the order stays.
    FrameRows frame;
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

    std::int32_t groups = (screenHeight + rowGroupSize - 1) / rowGroupSize;
    const int threads = RenderThreadsInUse();
    if (!GrowScratch(threads, screenWidth))
        StopOutOfMemory("row scratch");
    if (!MakeTiledTexels())
        StopOutOfMemory("the tiled texture");
    int lanes = RenderLanesInUse();
    for (int i = 0; i < threads; i++) {
        scratches[i].lanes = lanes;
        scratches[i].texels = tiledTexels;
    }
    frame.threads = threads;
    frame.stream = RowsBypassCaches(threads);
    // The copy follows the texture whenever it is replaced or rewritten, before any row
    // reads it; between such rewrites it is only read.
    if (tiledFrom != ringTexture.texels || tiledGeneration != ringTexture.generation) {
        PlatformRunParallel(threads, RetileTexture, &frame);
        tiledFrom = ringTexture.texels;
        tiledGeneration = ringTexture.generation;
    }
    ShareGroups(groups, threads);
    if (bandTimes != nullptr) {
        bandTimes->threads = threads;
        for (int i = 0; i < threads; i++)
            bandTimes->thread[i] = {};
        bandTimes->handOff = Microseconds();
    }
    // Whichever threads draw, every group is drawn: a thread that starts late only finds its
    // share taken by the others.
    PlatformRunShared(threads, DrawRows, &frame);
    if (bandTimes != nullptr)
        bandTimes->returned = Microseconds();
}

bool PrepareFrames()
{
    int threads = RenderThreadsInUse();
    if (!renderPlainPath
        && !(Grow(&setups, &setupCapacity, scene.facePool.capacity)
             && Grow(&halos, &haloCapacity, scene.lightPool.capacity) && GrowScratch(threads, screenWidth)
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
void DrawFacesAndHalos(Vec3 eyeFromCorner)
{
    ClearFrameBuffers();
    DrawFaces(eyeFromCorner);
    DrawLightHalos(eyeFromCorner);
}

// The reference loops need no blocks and no workers.
bool PrepareFrames() { return true; }

#endif
