// core/memory.cpp: sizes that never wrap, and allocation that stops the program on failure.
#include "core/memory.h"

#include <cstdio>
#include <cstdlib>

std::size_t ArrayBytes(std::int64_t count, std::size_t recordSize)
{
    if (count < 0)
        return SIZE_MAX;
    std::uint64_t n = static_cast<std::uint64_t>(count);
    if (recordSize != 0 && n > SIZE_MAX / recordSize)
        return SIZE_MAX;
    return static_cast<std::size_t>(n * recordSize);
}

int outOfMemoryStatus = 1;

void* TryAllocate(std::size_t bytes)
{
    // SIZE_MAX stands for a size that could not be represented; never ask for it.
    return bytes == SIZE_MAX ? nullptr : std::malloc(bytes == 0 ? 1 : bytes);
}

void* AllocateOrStop(std::size_t bytes, const char* what)
{
    void* block = TryAllocate(bytes);
    if (block == nullptr)
        StopOutOfMemory(what);
    return block;
}

void StopOutOfMemory(const char* what)
{
    std::fprintf(stderr, "ombrel: out of memory: cannot allocate %s\n", what);
    std::exit(outOfMemoryStatus);
}
