/*
 * Hands out blocks sized as the base block times a power of two, splitting larger free blocks on
 * demand and merging them again on free. Level 0 holds the smallest cells and the top level is one
 * cell spanning the heap; cell i of a level covers cells 2i and 2i+1 of the level below. A block
 * that has been split has its bit set in neither map, so free space is found only through the
 * pieces. Init must run before anything else, and allocate and free pair every lock entry with
 * jqAtomicHeapLeave on each return path.
 */
#include "zk/jobqueue/jobqueue_atomic_heap.h"

#include <cstring>
#include <new>

#include "zk/zk_system.h"

static uint64_t jqCellBit(uint32_t cell)
{
    return 1ull << (cell & 63);
}

// The caller must own the lock. Only the outermost leave clears the owner, and the count drops
// first because it is a plain field that the next owner may touch once the release store is seen.
static void jqAtomicHeapLeave(jqAtomicHeap *heap)
{
    if (--heap->Lock.recursionCount == 0) {
        ZK_HAPPENS_BEFORE(&heap->Lock);
        heap->Lock.ownerThreadId.store(0, std::memory_order_release);
    }
}

// Bytes of one bitmap of a level: whole 128-byte runs of 1,024 cells.
static uint32_t jqBitmapBytes(uint32_t cells)
{
    return (cells + 1023) / 1024 * 128;
}

// Takes no lock, so no other thread may use the heap yet.
void jqAtomicHeapInit(jqAtomicHeap *heap, void *memory, uint32_t size, uint32_t blockSize)
{
    heap->Memory = static_cast<uint8_t *>(memory);
    heap->HeapSize = size;
    heap->BlockSize = blockSize;
    heap->AllocatedBlocks.store(0);
    heap->AllocatedBytes.store(0);
    heap->Lock.ownerThreadId.store(0);
    heap->Lock.recursionCount = 0;
    heap->Bitmaps = nullptr;
    std::memset(heap->Levels, 0, sizeof(heap->Levels));

    int levels = 1;
    // Widened to 64 bits so the shift can't wrap. With 256-byte blocks and a 4096-byte heap this
    // stops at 5 levels, since 256 << 4 is 4096.
    while (blockSize && (static_cast<uint64_t>(blockSize) << (levels - 1)) < size && levels <= 32)
        ++levels;
    heap->NLevels = levels;
    const bool exact = blockSize && (static_cast<uint64_t>(blockSize) << (levels - 1)) == size;
    ZK_ASSERT_MSG(exact, "(BlockSize << (NLevels-1)) == HeapSize", "Heap size must be the block size times a power of two.");
    ZK_ASSERT_MSG(levels <= JQ_ATOMIC_HEAP_MAX_LEVELS, "NLevels <= JQ_ATOMIC_HEAP_MAX_LEVELS", "Too many heap levels.");
    if (!exact || levels > JQ_ATOMIC_HEAP_MAX_LEVELS) {
        heap->NLevels = 0; // unusable: every allocation returns null
        return;
    }

    uint32_t total = 0;
    for (int i = 0; i < levels; ++i) {
        jqAtomicHeapLevel &level = heap->Levels[i];
        level.BlockSize = blockSize << i;
        level.NumCells = 1u << (levels - i - 1);
        level.NumWords = (level.NumCells + 63) / 64;
        total += 2 * jqBitmapBytes(level.NumCells);
    }
    uint8_t *maps = static_cast<uint8_t *>(zkAlloc(total, 128, 0));
    heap->Bitmaps = maps;
    uint32_t offset = 0;
    for (int i = 0; i < levels; ++i) {
        jqAtomicHeapLevel &level = heap->Levels[i];
        const uint32_t bytes = jqBitmapBytes(level.NumCells);
        level.CellAvailable = reinterpret_cast<std::atomic<uint64_t> *>(maps + offset);
        level.CellAllocated = reinterpret_cast<std::atomic<uint64_t> *>(maps + offset + bytes);
        for (uint32_t w = 0; w < bytes / 8; ++w) {
            new (&level.CellAvailable[w]) std::atomic<uint64_t>(0);
            new (&level.CellAllocated[w]) std::atomic<uint64_t>(0);
        }
        offset += 2 * bytes;
    }
    // The heap starts as a single free block at the top level; smaller cells appear only when an
    // allocation splits it.
    heap->Levels[levels - 1].CellAvailable[0].store(1);
}

// Takes no lock, so all other use must have ended. With no levels left, later allocations return
// null.
void jqAtomicHeapRelease(jqAtomicHeap *heap)
{
    if (heap->Bitmaps)
        zkFree(heap->Bitmaps);
    heap->Bitmaps = nullptr;
    heap->NLevels = 0;
}

void *jqAtomicHeapAllocate(jqAtomicHeap *heap, uint32_t size, uint32_t minSize)
{
    RecursiveSpinLock_Enter(&heap->Lock);
    if (size < minSize)
        size = minSize;
    if (size > heap->HeapSize) {
        zkPrint("Size (%d) > HeapSize (%d), return NULL\n", static_cast<int>(size), static_cast<int>(heap->HeapSize));
        jqAtomicHeapLeave(heap);
        return nullptr;
    }

    // Counts the levels whose blocks are too small, which gives the smallest that fits: 300 bytes
    // with 256-byte blocks gives level 1, and size 0 gives level 0.
    int fitLevel = 0;
    for (int k = 0; k < JQ_ATOMIC_HEAP_MAX_LEVELS; ++k) {
        if ((static_cast<uint64_t>(heap->BlockSize) << k) < size)
            ++fitLevel;
    }

    int level = fitLevel;
    int64_t cell = -1;
    for (; level < heap->NLevels; ++level) {
        jqAtomicHeapLevel &l = heap->Levels[level];
        for (uint32_t w = 0; w < l.NumWords; ++w) {
            uint64_t bits = l.CellAvailable[w].load();
            if (!bits)
                continue;
            // Picks the highest-numbered free cell in the word.
            const int bit = 63 - __builtin_clzll(bits);
            if (l.CellAvailable[w].compare_exchange_strong(bits, bits & ~(1ull << bit)))
                cell = static_cast<int64_t>(w) * 64 + bit;
            break; // only the first non-zero word of a level is tried
        }
        if (cell >= 0)
            break;
    }
    if (cell < 0) {
        jqAtomicHeapLeave(heap);
        return nullptr;
    }

    uint32_t index = static_cast<uint32_t>(cell);
    // Each step down keeps the left half and marks the right half free. Taking level 4's cell 0
    // for a level 1 request frees cell 1 on levels 3, 2 and 1 and returns cell 0.
    while (level > fitLevel) {
        --level;
        index *= 2;
        const uint32_t buddy = index + 1;
        zkAtomicOr64(&heap->Levels[level].CellAvailable[buddy / 64], jqCellBit(buddy));
    }
    jqAtomicHeapLevel &fit = heap->Levels[fitLevel];
    zkAtomicOr64(&fit.CellAllocated[index / 64], jqCellBit(index));
    heap->AllocatedBlocks.fetch_add(1);
    // Counts the whole block, not the requested size, so that free can subtract the same amount
    // from the level alone.
    heap->AllocatedBytes.fetch_add(static_cast<int32_t>(fit.BlockSize));
    jqAtomicHeapLeave(heap);
    return heap->Memory + static_cast<size_t>(index) * fit.BlockSize;
}

void jqAtomicHeapFree(jqAtomicHeap *heap, void *address)
{
    if (!address)
        return;
    RecursiveSpinLock_Enter(&heap->Lock);
    const uintptr_t offset = static_cast<uint8_t *>(address) - heap->Memory;
    int level = 0;
    uint32_t index = 0;
    if (static_cast<uint8_t *>(address) >= heap->Memory && offset < heap->HeapSize) {
        // The address carries no size, and offset 0 is aligned for every level, so the allocated
        // bit decides which level the block came from.
        for (; level < heap->NLevels; ++level) {
            const jqAtomicHeapLevel &l = heap->Levels[level];
            if (offset % l.BlockSize)
                continue;
            index = static_cast<uint32_t>(offset / l.BlockSize);
            if (l.CellAllocated[index / 64].load() & jqCellBit(index))
                break;
        }
    } else {
        level = heap->NLevels;
    }
    ZK_ASSERT_MSG(level < heap->NLevels, "FitLevel < Levels+NLevels", "Address was not allocated from this heap.");
    if (level >= heap->NLevels) {
        jqAtomicHeapLeave(heap);
        return;
    }

    zkAtomicAnd64(&heap->Levels[level].CellAllocated[index / 64], ~jqCellBit(index));
    heap->AllocatedBlocks.fetch_sub(1);
    heap->AllocatedBytes.fetch_sub(static_cast<int32_t>(heap->Levels[level].BlockSize));

    // Merges while the other half is free: cell 5 pairs with cell 4 and becomes cell 2 one level
    // up. The buddy's bit is cleared first, or its memory could be handed out twice. The top level
    // has no buddy.
    while (level < heap->NLevels - 1) {
        const uint32_t buddy = index ^ 1;
        std::atomic<uint64_t> &word = heap->Levels[level].CellAvailable[buddy / 64];
        uint64_t bits = word.load();
        if (!(bits & jqCellBit(buddy)))
            break;
        while (!word.compare_exchange_weak(bits, bits & ~jqCellBit(buddy)))
            ;
        ++level;
        index /= 2;
    }
    std::atomic<uint64_t> &word = heap->Levels[level].CellAvailable[index / 64];
    ZK_ASSERT_MSG(!(word.load() & jqCellBit(index)), "!(Level->CellAvailable[Cell] & Bit)", "Block is already free.");
    zkAtomicOr64(&word, jqCellBit(index));
    jqAtomicHeapLeave(heap);
}
