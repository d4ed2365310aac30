// core/memory.h: the one allocation path of start-up, included by whoever allocates. A size
// that cannot be had stops the program rather than hand back a short block.
// On the ground floor, core/, which every other folder stands on.
#pragma once
#include <cstddef>
#include <cstdint>

// Bytes for count records of recordSize bytes; SIZE_MAX when count is negative or the
// product does not fit, so that such a request fails instead of returning a short block.
std::size_t ArrayBytes(std::int64_t count, std::size_t recordSize);
// A block of the given size, or the program stops with a one-line message and status
// outOfMemoryStatus: 1, unless a program whose refusals all have a status of their own
// (the headless tool's 2) sets it at start-up.
void* AllocateOrStop(std::size_t bytes, const char* what);
extern int outOfMemoryStatus;
// A block of the given size (at least one byte), or nullptr, for callers that refuse
// their own way.
void* TryAllocate(std::size_t bytes);
[[noreturn]] void StopOutOfMemory(const char* what);
