#pragma once
// Memory for glass shards: a pool of equal blocks, and a heap of movable blocks of any size whose
// owners can be asked to move into a hole so that free space gathers at the end.
#include <cstddef>
#include <cstdint>

// The glass work memory: zone blocks under the glass memory-tracking category, each labelled with
// its size and the source place that took it.
void *GlassWork_Alloc(int size, const char *file, int line);
void GlassWork_Free(void *ptr);

class GlassBlockPool {
public:
    void Init(void *buffer, size_t blockSize, size_t count);
    void *Alloc(size_t size);
    void Free(void *ptr, size_t num);
    size_t NumUsed() const { return m_numUsed; }
    bool HasFree() const { return m_freeHead != nullptr; }
    size_t MaxUsed() const { return m_maxUsed; }

private:
    bool IsValidPointer(const void *ptr) const;

    uint8_t *m_buffer = nullptr;
    void *m_freeHead = nullptr;
    size_t m_blockSize = 0;
    size_t m_count = 0;
    size_t m_numUsed = 0;
    size_t m_maxUsed = 0;
};

class GlassShardHeap {
public:
    // Moves the owner's data: the owner reallocates (landing in the hole) and frees its old block.
    using MoveCallback = void (*)(void *owner);

    void Init(void *buffer, size_t length);
    void *Alloc(size_t size, void *owner);
    void Free(void *ptr);
    // The block size with its header; -1 for null.
    int GetSize(const void *ptr) const;
    size_t TotalFree() const;
    size_t LargestFree() const;
    size_t MaxUsed() const { return m_maxUsed; }
    // Returns the steps left.
    int Defragment(MoveCallback move, int steps);

    struct Block;

private:
    size_t UsedBytes() const;
    Block *BestFit(size_t needed) const;
    void Split(Block *mem, size_t size);
    void Merge(Block *mem1, Block *mem2);
    void LinkFree(Block *mem);
    void UnlinkFree(Block *mem);

    uint8_t *m_raw = nullptr;
    Block *m_begin = nullptr;
    Block *m_end = nullptr;
    Block *m_freeHead = nullptr;
    size_t m_maxUsed = 0;
};

// The in-place header of a heap block: five 32-bit links on the 32-bit target.
struct GlassShardHeap::Block {
    Block *next;
    Block *prev;
    void *owner;
    Block *nextFree;
    Block *prevFree;

    size_t GetSize() const;
    bool IsFree() const { return nextFree != nullptr; }
    void *GetPtr() { return reinterpret_cast<uint8_t *>(this) + sizeof(Block); }
};

enum : int {
    GLASS_HEAP_ALIGN = 16,
    GLASS_HEAP_HEADER = sizeof(GlassShardHeap::Block),
    // A hole larger than the request by more than this is split.
    GLASS_HEAP_SPLIT_SLACK = 32,
};
