// render/row_bands.cpp: ClearAndDrawFaces, the clear and the face loop done row by row, the
// rows handed out in chunks to worker threads that start and finish inside the call.
// RenderFrame calls it in place of ClearFrameBuffers and DrawFaces.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "app/display.h"
#include "app/memory.h"
#include "app/platform.h"
#include "render/raster.h"
#include "scene/scene.h"

#if OMBREL_X86
#include <emmintrin.h>
#include <immintrin.h>

namespace {

constexpr std::int32_t rowsPerChunk = rowGroupSize;
constexpr float clearDepth = 0.001f;

// What every thread of one frame reads, and the next row to take, which they share.
struct FrameRows {
    const FaceSetup* setups;  // the faces seen from their front, in face order
    std::int32_t faceCount;
    int threads;
    std::atomic<std::int32_t> nextRow;
};

// Grown on the main thread between frames, never while workers run.
std::uint32_t* tiledTexels = nullptr;
const std::uint32_t* tiledFrom = nullptr;  // the texture and generation the copy was made from
std::uint32_t tiledGeneration = 0;
FaceSetup* setups = nullptr;
std::int32_t setupCapacity = 0;
RowScratch* scratches = nullptr;
int scratchCount = 0;
std::int32_t scratchWidth = 0;

// 64-byte steps keep every array on cache lines of its own.
std::size_t AlignedBytes(std::size_t floats) { return (floats * sizeof(float) + 63) & ~static_cast<std::size_t>(63); }

float* TakeFloats(unsigned char** block, std::size_t floats)
{
    float* array = reinterpret_cast<float*>(*block);
    *block += AlignedBytes(floats);
    return array;
}

void GrowScratch(int threads, std::int32_t width)
{
    if (threads <= scratchCount && width <= scratchWidth)
        return;
    for (int i = 0; i < scratchCount; i++)
        std::free(scratches[i].block);
    std::free(scratches);
    scratchCount = threads > scratchCount ? threads : scratchCount;
    scratchWidth = width > scratchWidth ? width : scratchWidth;
    scratches = static_cast<RowScratch*>(AllocateOrStop(ArrayBytes(scratchCount, sizeof(RowScratch)), "row scratch"));
    std::size_t rowFloats = static_cast<std::size_t>(scratchWidth) + rowScratchPadding;
    std::size_t tileFloats = static_cast<std::size_t>(rowGroupSize) * 5 * tileStride;
    std::size_t bytes = 2 * rowGroupSize * AlignedBytes(rowFloats) + AlignedBytes(tileFloats);
    for (int i = 0; i < scratchCount; i++) {
        // One block per thread, its arrays on 64-byte boundaries (malloc promises less).
        RowScratch& s = scratches[i];
        s.block = AllocateOrStop(bytes + 63, "row scratch");
        auto* block = static_cast<unsigned char*>(s.block);
        block += (64 - reinterpret_cast<std::uintptr_t>(block) % 64) % 64;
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
}

// The scratch rows are padded and start on 64-byte boundaries, so whole vectors clear them.
void ClearRow(std::uint32_t* colour, float* depth, std::int32_t width)
{
    const __m128 far = _mm_set1_ps(clearDepth);
    for (std::int32_t x = 0; x < width; x += 4) {
        _mm_store_si128(reinterpret_cast<__m128i*>(colour + x), _mm_setzero_si128());
        _mm_store_ps(depth + x, far);
    }
}

// The finished row goes to the frame buffers with streaming stores: nothing of it is read
// again this frame but the halo boxes, so it need not be fetched into the cache first.
void StreamRow(void* to, const void* from, std::int32_t width)
{
    auto* out = static_cast<std::uint32_t*>(to);
    const auto* in = static_cast<const std::uint32_t*>(from);
    std::int32_t x = 0;
    while (x < width && (reinterpret_cast<std::uintptr_t>(out + x) & 15) != 0) {
        out[x] = in[x];
        x++;
    }
    for (; x + 4 <= width; x += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + x), _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x)));
    for (; x < width; x++)
        out[x] = in[x];
}

OMBREL_AVX2 void ClearRow8(std::uint32_t* colour, float* depth, std::int32_t width)
{
    const __m256 far = _mm256_set1_ps(clearDepth);
    for (std::int32_t x = 0; x < width; x += 8) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(colour + x), _mm256_setzero_si256());
        _mm256_store_ps(depth + x, far);
    }
}

OMBREL_AVX2 void StreamRow8(void* to, const void* from, std::int32_t width)
{
    auto* out = static_cast<std::uint32_t*>(to);
    const auto* in = static_cast<const std::uint32_t*>(from);
    std::int32_t x = 0;
    while (x < width && (reinterpret_cast<std::uintptr_t>(out + x) & 31) != 0) {
        out[x] = in[x];
        x++;
    }
    for (; x + 8 <= width; x += 8)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x)));
    for (; x < width; x++)
        out[x] = in[x];
}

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
    for (;;) {
        std::int32_t first = frame->nextRow.fetch_add(rowsPerChunk, std::memory_order_relaxed);
        if (first >= screenHeight)
            break;
        std::int32_t last = screenHeight - first < rowsPerChunk ? screenHeight : first + rowsPerChunk;
        int rowCount = last - first;
        bool wide = scratch->lanes == 8;
        for (int r = 0; r < rowCount; r++) {
            if (wide)
                ClearRow8(scratch->colour[r], scratch->depth[r], width);
            else
                ClearRow(scratch->colour[r], scratch->depth[r], width);
        }
        for (std::int32_t f = 0; f < frame->faceCount; f++)
            DrawFaceRowsFast(frame->setups[f], first, rowCount, scratch);
        for (int r = 0; r < rowCount; r++) {
            std::int64_t rowStart = static_cast<std::int64_t>(first + r) * width;
            void (*stream)(void*, const void*, std::int32_t) = wide ? StreamRow8 : StreamRow;
            stream(frameBuffers.colourBuffer + rowStart, scratch->colour[r], width);
            stream(frameBuffers.depthBuffer + rowStart, scratch->depth[r], width);
        }
    }
    // Streaming stores are weakly ordered: out before the caller is told this job is done.
    _mm_sfence();
}

}  // namespace

void ClearAndDrawFaces()
{
    TakeEyeFromCorner();
    if (screenWidth <= 0 || screenHeight <= 0)
        return;

    std::int32_t capacity = scene.facePool.capacity;
    if (capacity > setupCapacity) {
        std::free(setups);
        setups = static_cast<FaceSetup*>(AllocateOrStop(ArrayBytes(capacity, sizeof(FaceSetup)), "face setups"));
        setupCapacity = capacity;
    }
    // Faces seen from behind draw no row at all, so they are left out; the order stays.
    FrameRows frame;
    frame.setups = setups;
    frame.faceCount = 0;
    frame.nextRow.store(0, std::memory_order_relaxed);
    for (std::int32_t i = 0; i < capacity; i++) {
        FaceSetup setup = SetupFace(scene.facePool.records[i]);
        if (setup.eyeDot > 0)
            setups[frame.faceCount++] = setup;
    }

    std::int32_t chunks = (screenHeight + rowsPerChunk - 1) / rowsPerChunk;
    int threads = RenderThreadsInUse();
    if (threads > chunks)
        threads = chunks;
    GrowScratch(threads, screenWidth);
    if (tiledTexels == nullptr) {
        std::size_t bytes = ArrayBytes(static_cast<std::int64_t>(ringTextureSize) * ringTextureSize, 4);
        tiledTexels = static_cast<std::uint32_t*>(AllocateOrStop(bytes, "the tiled texture"));
        std::memset(tiledTexels, 0, bytes);
    }
    int lanes = RenderLanesInUse();
    for (int i = 0; i < threads; i++) {
        scratches[i].lanes = lanes;
        scratches[i].texels = tiledTexels;
    }
    frame.threads = threads;
    // The copy follows the texture whenever it is replaced or rewritten, before any row
    // reads it; between such rewrites it is only read.
    if (tiledFrom != ringTexture.texels || tiledGeneration != ringTexture.generation) {
        PlatformRunParallel(threads, RetileTexture, &frame);
        tiledFrom = ringTexture.texels;
        tiledGeneration = ringTexture.generation;
    }
    PlatformRunParallel(threads, DrawRows, &frame);
}

#else

// No SIMD shading in this build (render/raster.h): the reference loops, which the bands
// would give the bits of anyway.
void ClearAndDrawFaces()
{
    ClearFrameBuffers();
    DrawFaces();
}

#endif
