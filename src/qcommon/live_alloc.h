#pragma once
// A general-purpose heap for code that expects the C allocation calls but must not use the
// process heap (the cryptography library's allocation hooks): one first-fit user hunk in a
// static 512 KiB buffer, created on first use. It takes no lock: one thread at a time.
#include <cstddef>
#include <cstdint>

#define LIVE_ALLOCATOR_SIZE 0x80000

// Registered with memory tracking at start-up under this name.
extern uint8_t s_liveAllocatorMem[LIVE_ALLOCATOR_SIZE];

void *LiveAllocator_Alloc(size_t size);
void *LiveAllocator_Calloc(size_t count, size_t size);
void *LiveAllocator_Realloc(void *ptr, size_t size);
void LiveAllocator_Free(void *ptr);
