#include "Nimbrel/bdCore/bdMemory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Nimbrel/bdCore/bdMutex.h"
#include "Nimbrel/bdPlatform/bdPlatformLog.h"

static bdMemory::AllocateFunc s_allocate;
static bdMemory::DeallocateFunc s_deallocate;
static bdMemory::ReallocateFunc s_reallocate;
static bdMemory::AlignedAllocateFunc s_alignedAllocate;
static bdMemory::AlignedDeallocateFunc s_alignedDeallocate;
static bdMemory::AlignedReallocateFunc s_alignedReallocate;

// Created before main and destroyed at exit.
static bdMutex s_allocatorLock;

// Set by the default hooks when they refuse a block whose header is damaged: that null is a
// refusal, not a failed allocation. Per thread, as libcurl calls the hooks from its own.
static thread_local bool s_blockRefused;

// The library never goes on with a failed allocation.
static void *bdMemory_CheckAllocation(void *p, uint32_t size)
{
    if (!p) {
        bdLogError("memory", "Allocation of %u bytes failed.", size);
        std::abort();
    }
    return p;
}

void *bdMemory::allocate(uint32_t size)
{
    if (!s_allocate)
        return nullptr;
    std::lock_guard<bdMutex> lock(s_allocatorLock);
    return bdMemory_CheckAllocation(s_allocate(size), size);
}

void bdMemory::deallocate(void *p)
{
    if (!s_deallocate)
        return;
    std::lock_guard<bdMutex> lock(s_allocatorLock);
    s_deallocate(p);
}

void *bdMemory::reallocate(void *p, uint32_t size)
{
    if (!s_reallocate)
        return nullptr;
    std::lock_guard<bdMutex> lock(s_allocatorLock);
    s_blockRefused = false;
    void *moved = s_reallocate(p, size);
    if (!moved && s_blockRefused)
        return nullptr;
    return bdMemory_CheckAllocation(moved, size);
}

void bdMemory::setAllocateFunc(AllocateFunc func)
{
    s_allocate = func;
}

void bdMemory::setDeallocateFunc(DeallocateFunc func)
{
    s_deallocate = func;
}

void bdMemory::setReallocateFunc(ReallocateFunc func)
{
    s_reallocate = func;
}

void bdMemory::setAlignedAllocateFunc(AlignedAllocateFunc func)
{
    s_alignedAllocate = func;
}

void bdMemory::setAlignedDeallocateFunc(AlignedDeallocateFunc func)
{
    s_alignedDeallocate = func;
}

void bdMemory::setAlignedReallocateFunc(AlignedReallocateFunc func)
{
    s_alignedReallocate = func;
}

bdMemory::AllocateFunc bdMemory::getAllocateFunc()
{
    return s_allocate;
}

bdMemory::DeallocateFunc bdMemory::getDeallocateFunc()
{
    return s_deallocate;
}

bdMemory::ReallocateFunc bdMemory::getReallocateFunc()
{
    return s_reallocate;
}

void *bdAllocatable::operator new(size_t size) noexcept
{
    return bdMemory::allocate(static_cast<uint32_t>(size));
}

void bdAllocatable::operator delete(void *p) noexcept
{
    bdMemory::deallocate(p);
}

// The header directly before every block of the default hooks.
struct bdMemoryHeader {
    uint16_t magic;
    uint32_t size;
    uint8_t aligned;
    bdMemoryHeader *newer;
    bdMemoryHeader *older;
};
static_assert(sizeof(bdMemoryHeader) == bdMallocMemory::HEADER_SIZE);

static constexpr uint32_t PLAIN_ALIGNMENT = 8;

// The tracked list, newest first, and its totals; libcurl calls the hooks from the HTTP thread
// without the allocator lock, so they have a lock of their own.
static bdMutex s_trackingLock;
static bdMemoryHeader *s_newestBlock;
static uint32_t s_liveBytes;
static uint32_t s_liveBlocks;

static void bdMallocMemory_Track(bdMemoryHeader *header)
{
    header->older = s_newestBlock;
    header->newer = nullptr;
    if (s_newestBlock)
        s_newestBlock->newer = header;
    s_newestBlock = header;
    s_liveBytes += header->size;
    ++s_liveBlocks;
}

static void bdMallocMemory_Untrack(bdMemoryHeader *header)
{
    if (header->newer)
        header->newer->older = header->older;
    else
        s_newestBlock = header->older;
    if (header->older)
        header->older->newer = header->newer;
    s_liveBytes -= header->size;
    --s_liveBlocks;
}

static void **bdMallocMemory_RawSlot(bdMemoryHeader *header)
{
    return reinterpret_cast<void **>(header) - 1;
}

// A block of size bytes whose user pointer (header + 20) is a multiple of the alignment; the
// pointer the C heap gave is kept just before the header.
static bdMemoryHeader *bdMallocMemory_Reserve(uint32_t size, uint32_t alignment)
{
    if (alignment == 0 || (alignment & (alignment - 1)) != 0)
        return nullptr;
    const uint32_t overhead = alignment + bdMallocMemory::HEADER_SIZE + sizeof(void *);
    if (size > UINT32_MAX - overhead)
        return nullptr;
    void *raw = std::malloc(size + overhead);
    if (!raw)
        return nullptr;
    const uintptr_t user = (reinterpret_cast<uintptr_t>(raw) + overhead) & ~static_cast<uintptr_t>(alignment - 1);
    bdMemoryHeader *header = reinterpret_cast<bdMemoryHeader *>(user - bdMallocMemory::HEADER_SIZE);
    *bdMallocMemory_RawSlot(header) = raw;
    return header;
}

static void *bdMallocMemory_Place(bdMemoryHeader *header, uint32_t size, bool aligned)
{
    header->magic = bdMallocMemory::BD_MEMORY_MAGIC;
    header->size = size;
    header->aligned = aligned ? 1 : 0;
    std::lock_guard<bdMutex> lock(s_trackingLock);
    bdMallocMemory_Track(header);
    return reinterpret_cast<uint8_t *>(header) + bdMallocMemory::HEADER_SIZE;
}

static void *bdMallocMemory_Allocate(uint32_t size, uint32_t alignment, bool aligned)
{
    bdMemoryHeader *header = bdMallocMemory_Reserve(size, alignment);
    return header ? bdMallocMemory_Place(header, size, aligned) : nullptr;
}

// Takes the block off the tracked list; a header with a wrong magic is reported and left alone
// (neither unlinked nor freed, so a reallocate of it gives null), since nothing it links to can
// be trusted.
static bdMemoryHeader *bdMallocMemory_Release(void *p)
{
    bdMemoryHeader *header = reinterpret_cast<bdMemoryHeader *>(static_cast<uint8_t *>(p) - bdMallocMemory::HEADER_SIZE);
    {
        std::lock_guard<bdMutex> lock(s_trackingLock);
        if (header->magic == bdMallocMemory::BD_MEMORY_MAGIC) {
            bdMallocMemory_Untrack(header);
            return header;
        }
    }
    bdLogError("mallocmemory", " BD_MEMORY_MAGIC is incorrect.");
    s_blockRefused = true;
    return nullptr;
}

static void *bdMallocMemory_Move(void *p, uint32_t size, uint32_t alignment, bool aligned)
{
    if (!p)
        return bdMallocMemory_Allocate(size, alignment, aligned);
    bdMemoryHeader *old = bdMallocMemory_Release(p);
    if (!old)
        return nullptr;
    bdMemoryHeader *header = bdMallocMemory_Reserve(size, alignment);
    if (!header) {
        std::lock_guard<bdMutex> lock(s_trackingLock);
        bdMallocMemory_Track(old);
        return nullptr;
    }
    const uint32_t kept = old->size < size ? old->size : size;
    std::memcpy(header, old, kept + bdMallocMemory::HEADER_SIZE);
    std::free(*bdMallocMemory_RawSlot(old));
    return bdMallocMemory_Place(header, size, aligned);
}

void bdMallocMemory::installHooks()
{
    bdMemory::setAllocateFunc(allocate);
    bdMemory::setAlignedAllocateFunc(alignedAllocate);
    bdMemory::setDeallocateFunc(deallocate);
    bdMemory::setAlignedDeallocateFunc(deallocate);
    bdMemory::setReallocateFunc(reallocate);
    bdMemory::setAlignedReallocateFunc(alignedReallocate);
}

void *bdMallocMemory::allocate(uint32_t size)
{
    return bdMallocMemory_Allocate(size, PLAIN_ALIGNMENT, false);
}

void *bdMallocMemory::alignedAllocate(uint32_t size, uint32_t alignment)
{
    return bdMallocMemory_Allocate(size, alignment, true);
}

void bdMallocMemory::deallocate(void *p)
{
    if (!p)
        return;
    if (bdMemoryHeader *header = bdMallocMemory_Release(p))
        std::free(*bdMallocMemory_RawSlot(header));
}

void *bdMallocMemory::reallocate(void *p, uint32_t size)
{
    return bdMallocMemory_Move(p, size, PLAIN_ALIGNMENT, false);
}

void *bdMallocMemory::alignedReallocate(void *p, uint32_t size, uint32_t alignment)
{
    return bdMallocMemory_Move(p, size, alignment, true);
}

uint32_t bdMallocMemory::getLiveBytes()
{
    std::lock_guard<bdMutex> lock(s_trackingLock);
    return s_liveBytes;
}

uint32_t bdMallocMemory::getLiveBlocks()
{
    std::lock_guard<bdMutex> lock(s_trackingLock);
    return s_liveBlocks;
}
