// tests/fuzz/guarded_copy.h: read-only copies of a block between 8 GiB of inaccessible pages
// on either side, so that any read outside it faults at once however far out it lands. Used
// by the font fuzz target and the soak for the glyph strip and the ring texture.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

struct GuardedBlock {
    void* mapping;
    std::size_t mappingBytes;
    void* data;
};

// Any 32-bit index times a 4-byte word stays inside this much guard.
constexpr std::size_t guardBytes = (std::size_t{1} << 33) + 65536;

// alignEnd puts the last byte at the end of its page, so a read one byte past the end
// faults; otherwise the first byte starts a page, so a read one byte before it faults.
inline GuardedBlock GuardedCopy(const void* source, std::size_t bytes, bool alignEnd)
{
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t body = (bytes + page - 1) / page * page;
    GuardedBlock block;
    block.mappingBytes = guardBytes + body + guardBytes;
    block.mapping = mmap(nullptr, block.mappingBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    char* bodyStart = static_cast<char*>(block.mapping) + guardBytes;
    if (block.mapping == MAP_FAILED || mprotect(bodyStart, body, PROT_READ | PROT_WRITE) != 0) {
        std::fprintf(stderr, "guarded copy: cannot map %zu bytes between guard pages\n", bytes);
        std::abort();
    }
    char* data = alignEnd ? bodyStart + body - bytes : bodyStart;
    std::memcpy(data, source, bytes);
    // Read-only: a write into the copy faults as well.
    if (mprotect(bodyStart, body, PROT_READ) != 0) {
        std::fprintf(stderr, "guarded copy: cannot make the copy read-only\n");
        std::abort();
    }
    block.data = data;
    return block;
}

inline void ReleaseGuarded(const GuardedBlock& block) { munmap(block.mapping, block.mappingBytes); }
