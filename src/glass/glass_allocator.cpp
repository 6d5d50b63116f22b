/*
 * Hands out glass memory in three ways: labelled zone blocks, a pool of equal blocks, and a
 * best-fit heap whose blocks carry their header in place. Heap blocks form an address-ordered
 * chain from m_begin to the sentinel m_end, and the free ones are also linked in a second list in
 * the same order. Alloc cuts from the smallest hole that fits, and Free merges neighbouring holes
 * at once, which Defragment relies on. Init must run before the first Alloc of a pool or heap.
 */
#include "glass/glass_allocator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "universal/assertive.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"

static_assert(GLASS_HEAP_HEADER == 20, "the heap header is five 32-bit links");

// Work memory

void *GlassWork_Alloc(int size, const char *file, int line)
{
    // The label keeps the file name without its directory; a path with no slash is used whole.
    const char *slash = std::strrchr(file, '/');
    char label[128];
    std::snprintf(label, sizeof(label), "Glass work memory %d %s(%d)", size, slash ? slash + 1 : file, line);
    return Z_Malloc(size, label, TRACK_GLASS);
}

void GlassWork_Free(void *ptr)
{
    Z_Free(ptr, TRACK_GLASS);
}

// Block pool

void GlassBlockPool::Init(void *buffer, size_t blockSize, size_t count)
{
    m_buffer = static_cast<uint8_t *>(buffer);
    m_blockSize = blockSize;
    m_count = count;
    m_numUsed = 0;
    m_maxUsed = 0;
    m_freeHead = count ? m_buffer : nullptr;
    // Each free block holds the link to the next one in its own first bytes, so blockSize must be
    // at least the size of a pointer.
    for (size_t i = 0; i < count; ++i) {
        void *next = i + 1 < count ? m_buffer + (i + 1) * blockSize : nullptr;
        std::memcpy(m_buffer + i * blockSize, &next, sizeof(next));
    }
}

bool GlassBlockPool::IsValidPointer(const void *ptr) const
{
    const uint8_t *p = static_cast<const uint8_t *>(ptr);
    // Accepts only the first byte of a block: with 64-byte blocks offset 128 passes and 130 does
    // not.
    if (p < m_buffer || p >= m_buffer + m_blockSize * m_count)
        return false;
    return static_cast<size_t>(p - m_buffer) % m_blockSize == 0;
}

// Pops the list head, so the block freed last is reused first. The pool must not be empty; HasFree
// tells.
void *GlassBlockPool::Alloc(size_t size)
{
    ASSERT(size <= m_blockSize);
    ASSERT(m_freeHead);
    void *block = m_freeHead;
    std::memcpy(&m_freeHead, block, sizeof(m_freeHead));
    ++m_numUsed;
    m_maxUsed = std::max(m_maxUsed, m_numUsed);
    return block;
}

void GlassBlockPool::Free(void *ptr, size_t num)
{
    ASSERT(num == 1);
    ASSERT(IsValidPointer(ptr));
    ASSERT(m_numUsed > 0);
    std::memcpy(ptr, &m_freeHead, sizeof(m_freeHead));
    m_freeHead = ptr;
    --m_numUsed;
}

// Shard heap

size_t GlassShardHeap::Block::GetSize() const
{
    // The end sentinel has no next block, and its size of 0 lets the free-space sums walk over it.
    if (!next)
        return 0;
    return static_cast<size_t>(reinterpret_cast<const uint8_t *>(next) - reinterpret_cast<const uint8_t *>(this));
}

static uint8_t *Glass_AlignUp(uint8_t *p)
{
    return reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(p) + GLASS_HEAP_ALIGN - 1) &
                                       ~static_cast<uintptr_t>(GLASS_HEAP_ALIGN - 1));
}

static uint8_t *Glass_AlignDown(uint8_t *p)
{
    return reinterpret_cast<uint8_t *>(reinterpret_cast<uintptr_t>(p) & ~static_cast<uintptr_t>(GLASS_HEAP_ALIGN - 1));
}

void GlassShardHeap::Init(void *buffer, size_t length)
{
    m_raw = static_cast<uint8_t *>(buffer);
    m_begin = reinterpret_cast<Block *>(Glass_AlignUp(m_raw));
    // The sentinel needs room for its own header, so it starts at least 21 bytes before the end of
    // the buffer.
    m_end = reinterpret_cast<Block *>(Glass_AlignDown(m_raw + length - (GLASS_HEAP_HEADER + 1)));
    std::memset(m_begin, 0, sizeof(Block));
    std::memset(m_end, 0, sizeof(Block));
    // One hole spans the whole buffer. The free list ends in m_end, whose own nextFree stays null,
    // so IsFree is false for it.
    m_begin->next = m_end;
    m_begin->nextFree = m_end;
    m_end->prev = m_begin;
    m_end->prevFree = m_begin;
    m_freeHead = m_begin;
    m_maxUsed = UsedBytes();
}

// Headers and rounding count as used, because this is the whole span less the holes.
size_t GlassShardHeap::UsedBytes() const
{
    const size_t span = static_cast<size_t>(reinterpret_cast<uint8_t *>(m_end) - reinterpret_cast<uint8_t *>(m_begin));
    return span - TotalFree();
}

GlassShardHeap::Block *GlassShardHeap::BestFit(size_t needed) const
{
    Block *best = nullptr;
    for (Block *mem = m_freeHead; mem && mem != m_end; mem = mem->nextFree) {
        const size_t size = mem->GetSize();
        // The strict comparison keeps the lowest address among holes of equal size.
        if (size >= needed && (!best || size < best->GetSize()))
            best = mem;
    }
    return best;
}

// The size includes the header and must be a multiple of GLASS_HEAP_ALIGN, or the rest would start
// unaligned.
void GlassShardHeap::Split(Block *mem, size_t size)
{
    ASSERT(mem->IsFree());
    ASSERT(mem->GetSize() > size);
    Block *rest = reinterpret_cast<Block *>(reinterpret_cast<uint8_t *>(mem) + size);
    rest->owner = nullptr;
    rest->next = mem->next;
    rest->prev = mem;
    mem->next->prev = rest;
    mem->next = rest;
    // The rest takes the block's place in the free list, just after it.
    rest->prevFree = mem;
    rest->nextFree = mem->nextFree;
    mem->nextFree->prevFree = rest;
    mem->nextFree = rest;
}

void GlassShardHeap::UnlinkFree(Block *mem)
{
    if (mem->prevFree) {
        mem->prevFree->nextFree = mem->nextFree;
    } else {
        ASSERT(m_freeHead == mem);
        m_freeHead = mem->nextFree;
    }
    // The list ends in m_end, so a free block has a successor here. Clearing nextFree below is
    // what marks the block as used.
    mem->nextFree->prevFree = mem->prevFree;
    mem->nextFree = nullptr;
    mem->prevFree = nullptr;
}

void *GlassShardHeap::Alloc(size_t size, void *owner)
{
    // A request of 100 bytes becomes 120 with the header and rounds up to 128.
    const size_t needed = (size + GLASS_HEAP_HEADER + GLASS_HEAP_ALIGN - 1) & ~static_cast<size_t>(GLASS_HEAP_ALIGN - 1);
    Block *best = BestFit(needed);
    if (!best)
        return nullptr;
    // For 128 bytes a hole of 176 is split and leaves 48, while a hole of 160 is given out whole.
    if (best->GetSize() > needed + GLASS_HEAP_SPLIT_SLACK)
        Split(best, needed);
    best->owner = owner;
    // Comes after Split, which needs the block still in the free list to link the rest behind it.
    UnlinkFree(best);
    m_maxUsed = std::max(m_maxUsed, UsedBytes());
    return best->GetPtr();
}

// Links a used block into the free list in address order.
void GlassShardHeap::LinkFree(Block *mem)
{
    // Stops at the next hole or at m_end, whose prevFree is the last hole, or null when the heap
    // is full.
    Block *after = mem->next;
    while (after && !after->IsFree() && after != m_end)
        after = after->next;
    if (after) {
        mem->nextFree = after;
        mem->prevFree = after->prevFree;
        if (after->prevFree)
            after->prevFree->nextFree = mem;
        else
            m_freeHead = mem;
        after->prevFree = mem;
        return;
    }
    Block *before = mem->prev;
    while (before && !before->IsFree())
        before = before->prev;
    ASSERT_MSG(before, "couldn't find a free Memory block!?!?!?");
    mem->prevFree = before;
    mem->nextFree = before->nextFree;
    before->nextFree->prevFree = mem;
    before->nextFree = mem;
}

void GlassShardHeap::Merge(Block *mem1, Block *mem2)
{
    ASSERT(mem1->IsFree());
    ASSERT(mem2->IsFree());
    ASSERT(mem1->GetPtr() < mem2->GetPtr());
    ASSERT(mem1->next == mem2);
    mem1->next = mem2->next;
    mem2->next->prev = mem1;
    mem1->nextFree = mem2->nextFree;
    mem2->nextFree->prevFree = mem1;
}

void GlassShardHeap::Free(void *ptr)
{
    if (!ptr)
        return;
    Block *mem = reinterpret_cast<Block *>(static_cast<uint8_t *>(ptr) - GLASS_HEAP_HEADER);
    ASSERT(!mem->IsFree());
    mem->owner = nullptr;
    LinkFree(mem);
    // Blocks adjacent both in memory and in the free list become one hole, first downwards, then
    // upwards.
    while (mem->prev && mem->prev->IsFree() && mem->prev->nextFree == mem) {
        mem = mem->prev;
        Merge(mem, mem->next);
    }
    // m_end must stay apart, as it has no successor for Merge to relink.
    while (mem->next != m_end && mem->next == mem->nextFree)
        Merge(mem, mem->next);
}

int GlassShardHeap::GetSize(const void *ptr) const
{
    if (!ptr)
        return -1;
    const Block *mem = reinterpret_cast<const Block *>(static_cast<const uint8_t *>(ptr) - GLASS_HEAP_HEADER);
    return static_cast<int>(mem->GetSize());
}

size_t GlassShardHeap::TotalFree() const
{
    size_t total = 0;
    for (const Block *mem = m_freeHead; mem; mem = mem->nextFree)
        total += mem->GetSize();
    return total;
}

size_t GlassShardHeap::LargestFree() const
{
    size_t largest = 0;
    for (const Block *mem = m_freeHead; mem; mem = mem->nextFree)
        largest = std::max(largest, mem->GetSize());
    return largest;
}

// Each step asks the owner of the used block just above the lowest hole to move. The callback must
// free that old block, or the next step picks it again. It stops early when the heap is full or
// the lowest hole reaches m_end, which means that no used block lies above a hole.
int GlassShardHeap::Defragment(MoveCallback move, int steps)
{
    for (; steps > 0; --steps) {
        if (m_freeHead == m_end || m_freeHead->next == m_end)
            break;
        ASSERT(!m_freeHead->next->IsFree());
        move(m_freeHead->next->owner);
    }
    return steps;
}
