#pragma once
// A buddy allocator over one block of memory: the job queue's batch pool. Free and handed-out
// blocks of each level are bitmaps of 64-bit words changed by compare-and-swap; allocate and free
// also hold the heap's recursive spin lock so that one thread at a time walks the levels.
#include <atomic>
#include <cstdint>

#include "sound/snd_spinlock.h"

#define JQ_ATOMIC_HEAP_MAX_LEVELS 11

struct jqAtomicHeapLevel {
    uint32_t BlockSize;
    uint32_t NumCells;
    uint32_t NumWords;
    std::atomic<uint64_t> *CellAvailable; // a set bit is a free block of this level
    std::atomic<uint64_t> *CellAllocated; // a set bit is a block handed out at this level
};

struct jqAtomicHeap {
    uint8_t *Memory;
    uint32_t HeapSize;
    uint32_t BlockSize;
    int32_t NLevels;
    jqAtomicHeapLevel Levels[JQ_ATOMIC_HEAP_MAX_LEVELS];
    void *Bitmaps; // every level's two maps in one allocation
    std::atomic<int32_t> AllocatedBlocks;
    std::atomic<int32_t> AllocatedBytes;
    RecursiveSpinLock Lock;
};

void jqAtomicHeapInit(jqAtomicHeap *heap, void *memory, uint32_t size, uint32_t blockSize);
// Frees the bitmaps; the heap memory stays the caller's.
void jqAtomicHeapRelease(jqAtomicHeap *heap);
void *jqAtomicHeapAllocate(jqAtomicHeap *heap, uint32_t size, uint32_t minSize);
void jqAtomicHeapFree(jqAtomicHeap *heap, void *address);
