// render/row_scratch.cpp: GrowScratch, the row bands' working memory: one scratch for each
// thread, in one block, each part kept apart from its neighbours. Called by the row bands on
// the main thread, at start-up and between frames.
#include <cstdint>
#include <cstdlib>

#include "core/memory.h"
#include "render/row_groups.h"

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

namespace {

// Grown on the main thread between frames, never while workers run.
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

}  // namespace

RowScratch* GrowScratch(int threads, std::int32_t width)
{
    if (threads <= scratchCount && width <= scratchWidth)
        return scratches;
    int count = threads > scratchCount ? threads : scratchCount;
    std::int32_t rowWidth = width > scratchWidth ? width : scratchWidth;
    DropScratch();
    scratches = static_cast<RowScratch*>(TryAllocate(ArrayBytes(count, sizeof(RowScratch))));
    if (scratches == nullptr)
        return nullptr;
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
        return nullptr;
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
    return scratches;
}
