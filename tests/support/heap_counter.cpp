/*
 * Replaces the global operator new and delete for the whole program and counts allocations while a
 * flag is set. Every form of new ends in one allocating function, which does the counting, and the
 * throwing forms add a check for null. Every form of delete ends in std::free, and frees are not
 * counted. The flag and counter are shared by all threads.
 */
#include "support/heap_counter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

// Both atomics are initialised at compile time, so allocations made by other static constructors
// before main can already read them.
static std::atomic<bool> s_armed{false};
static std::atomic<int64_t> s_count{0};

void HeapCounter_Arm()
{
    // Reset before arming: the other way round, an allocation by another thread in between would
    // be wiped. Arming again restarts the count at zero.
    s_count.store(0);
    s_armed.store(true);
}

int64_t HeapCounter_Disarm()
{
    s_armed.store(false);
    return s_count.load();
}

static void *HeapCounter_Allocate(std::size_t size, std::size_t alignment)
{
    // Relaxed order is enough, since the counter guards no other data. The request is counted
    // before it is tried, so failed ones count too. Nothing here may use operator new, which would
    // call back into this function.
    if (s_armed.load(std::memory_order_relaxed))
        s_count.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which the throwing forms would take for a failure.
    if (size == 0)
        size = 1;
    // The plain forms pass an alignment of 0 and so take this path.
    if (alignment <= alignof(std::max_align_t))
        return std::malloc(size);
    // The size is rounded up to a multiple of the alignment, as aligned_alloc has traditionally
    // required: 100 bytes at alignment 64 become 128.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

static void *HeapCounter_AllocateOrThrow(std::size_t size, std::size_t alignment)
{
    void *ptr = HeapCounter_Allocate(size, alignment);
    if (!ptr)
        throw std::bad_alloc();
    return ptr;
}

void *operator new(std::size_t size)
{
    return HeapCounter_AllocateOrThrow(size, 0);
}
void *operator new[](std::size_t size)
{
    return HeapCounter_AllocateOrThrow(size, 0);
}
void *operator new(std::size_t size, std::align_val_t alignment)
{
    return HeapCounter_AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void *operator new[](std::size_t size, std::align_val_t alignment)
{
    return HeapCounter_AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    // The nothrow forms skip the check, so a failure reaches the caller as null.
    return HeapCounter_Allocate(size, 0);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return HeapCounter_Allocate(size, 0);
}
void *operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept
{
    return HeapCounter_Allocate(size, static_cast<std::size_t>(alignment));
}
void *operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept
{
    return HeapCounter_Allocate(size, static_cast<std::size_t>(alignment));
}

void operator delete(void *ptr) noexcept
{
    // Memory from both malloc and aligned_alloc is released by free, so all the forms below can
    // ignore size and alignment. A null pointer does nothing.
    std::free(ptr);
}
void operator delete[](void *ptr) noexcept
{
    std::free(ptr);
}
void operator delete(void *ptr, std::size_t) noexcept
{
    std::free(ptr);
}
void operator delete[](void *ptr, std::size_t) noexcept
{
    std::free(ptr);
}
void operator delete(void *ptr, std::align_val_t) noexcept
{
    std::free(ptr);
}
void operator delete[](void *ptr, std::align_val_t) noexcept
{
    std::free(ptr);
}
void operator delete(void *ptr, std::size_t, std::align_val_t) noexcept
{
    std::free(ptr);
}
void operator delete[](void *ptr, std::size_t, std::align_val_t) noexcept
{
    std::free(ptr);
}
void operator delete(void *ptr, const std::nothrow_t &) noexcept
{
    std::free(ptr);
}
void operator delete[](void *ptr, const std::nothrow_t &) noexcept
{
    std::free(ptr);
}
