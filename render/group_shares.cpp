// render/group_shares.cpp: the row groups of one frame shared out among the threads that
// draw it, ShareGroups before they start and NextGroup as each goes on. Called by the row
// bands (row_bands.cpp).
#include <atomic>

#include "render/row_groups.h"

namespace {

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
bool halvesDealt = false;  // set before the threads start, only read while they run

std::uint64_t ShareWord(std::uint32_t front, std::uint32_t end) { return std::uint64_t{end} << 32 | front; }

}  // namespace

// Deals the pieces out in as many runs as there are threads, before they start.
void ShareGroups(std::int32_t groups, int threads, bool halves)
{
    halvesDealt = halves;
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
// With halves, a thread takes a group's two halves together when the first is next in its
// share and the second is still there; the owner alone moves the front of its share, so the
// front it reads is the one its take starts from.
std::int32_t NextGroup(int index, int threads, int* count)
{
    const auto seenFront = static_cast<std::uint32_t>(shares[index].word.load(std::memory_order_relaxed));
    const std::uint32_t step = halvesDealt && seenFront % 2 == 0 ? 2 : 1;
    std::uint64_t word = shares[index].word.fetch_add(step, std::memory_order_relaxed);
    if (static_cast<std::uint32_t>(word) < static_cast<std::uint32_t>(word >> 32)) {
        *count = step == 2 && static_cast<std::uint32_t>(word) + 1 < static_cast<std::uint32_t>(word >> 32) ? 2 : 1;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(word));
    }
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
            *count = halvesDealt && taken % 2 == 0 && taken + 1 < end ? 2 : 1;
            shares[index].word.store(ShareWord(taken + static_cast<std::uint32_t>(*count), end),
                                     std::memory_order_relaxed);
            return static_cast<std::int32_t>(taken);
        }
    }
}
