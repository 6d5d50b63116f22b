#include "qcommon/live_alloc.h"

#include <climits>
#include <cstddef>
#include <cstring>

#include "universal/hunk_user.h"
#include "universal/mem_heap.h"

alignas(16) uint8_t s_liveAllocatorMem[LIVE_ALLOCATOR_SIZE];

static HunkUser *s_liveAllocator;

static HunkUser *LiveAllocator_Get()
{
    if (!s_liveAllocator)
        s_liveAllocator = Hunk_UserCreateInBuffer(s_liveAllocatorMem, LIVE_ALLOCATOR_SIZE, HU_SCHEME_FIRSTFIT, 0,
                                                  nullptr, "LiveAllocator", 0);
    return s_liveAllocator;
}

void *LiveAllocator_Alloc(size_t size)
{
    HunkUser *hunk = LiveAllocator_Get();
    if (size > INT_MAX)
        return nullptr;
    return Hunk_UserAllocByScheme(hunk, static_cast<int>(size), 4, nullptr);
}

void *LiveAllocator_Calloc(size_t count, size_t size)
{
    LiveAllocator_Get();
    // A product that wraps would hand out a block smaller than the caller believes.
    if (size && count > SIZE_MAX / size)
        return nullptr;
    void *ptr = LiveAllocator_Alloc(count * size);
    if (ptr)
        std::memset(ptr, 0, count * size);
    return ptr;
}

// Bytes the caller may use in a block: the node (word aligned, its address just before the
// caller's bytes) records the block's size from the node's start.
static size_t LiveAllocator_UsableSize(void *ptr)
{
    const FIRSTFIT_HEAPNODE *node = reinterpret_cast<FIRSTFIT_HEAPNODE *const *>(ptr)[-1];
    return static_cast<size_t>(node->size) -
           static_cast<size_t>(static_cast<uint8_t *>(ptr) - reinterpret_cast<const uint8_t *>(node));
}

void *LiveAllocator_Realloc(void *ptr, size_t size)
{
    if (!size && ptr) {
        LiveAllocator_Free(ptr);
        return nullptr;
    }
    void *block = LiveAllocator_Alloc(size);
    if (block && ptr) {
        const size_t usable = LiveAllocator_UsableSize(ptr);
        std::memcpy(block, ptr, size < usable ? size : usable);
        LiveAllocator_Free(ptr);
    }
    return block;
}

void LiveAllocator_Free(void *ptr)
{
    if (!ptr)
        return;
    Hunk_UserFreeByScheme(LiveAllocator_Get(), ptr);
}
