#pragma once
// All memory of the online library comes from six process-wide hooks, installed once at
// start-up and called under one lock. bdMallocMemory is the default set: every block carries
// a header on a tracked list, so the live bytes and blocks are always known.
#include <cstddef>
#include <cstdint>

class bdMemory {
public:
    using AllocateFunc = void *(*)(uint32_t size);
    using DeallocateFunc = void (*)(void *p);
    using ReallocateFunc = void *(*)(void *p, uint32_t size);
    using AlignedAllocateFunc = void *(*)(uint32_t size, uint32_t alignment);
    using AlignedDeallocateFunc = void (*)(void *p);
    using AlignedReallocateFunc = void *(*)(void *p, uint32_t size, uint32_t alignment);

    // Null without a hook; a hook that returns null ends the process, except a reallocate the
    // default hooks refuse for a damaged block header (null, logged).
    static void *allocate(uint32_t size);
    static void deallocate(void *p);
    static void *reallocate(void *p, uint32_t size);

    static void setAllocateFunc(AllocateFunc func);
    static void setDeallocateFunc(DeallocateFunc func);
    static void setReallocateFunc(ReallocateFunc func);
    static void setAlignedAllocateFunc(AlignedAllocateFunc func);
    static void setAlignedDeallocateFunc(AlignedDeallocateFunc func);
    static void setAlignedReallocateFunc(AlignedReallocateFunc func);
    static AllocateFunc getAllocateFunc();
    static DeallocateFunc getDeallocateFunc();
    static ReallocateFunc getReallocateFunc();
};

class bdMallocMemory {
public:
    static constexpr uint16_t BD_MEMORY_MAGIC = 0xBDBD;
    static constexpr uint32_t HEADER_SIZE = 20;

    // Installs these functions as the six hooks.
    static void installHooks();

    static void *allocate(uint32_t size);
    static void *alignedAllocate(uint32_t size, uint32_t alignment);
    // The deallocate hook of both the plain and the aligned blocks.
    static void deallocate(void *p);
    static void *reallocate(void *p, uint32_t size);
    static void *alignedReallocate(void *p, uint32_t size, uint32_t alignment);

    static uint32_t getLiveBytes();
    static uint32_t getLiveBlocks();
};

// Base of the library's heap objects: `new` takes their memory from the hooks and gives null
// when no hook is installed.
class bdAllocatable {
public:
    static void *operator new(size_t size) noexcept;
    static void operator delete(void *p) noexcept;
    static void *operator new(size_t size, void *place) noexcept { return place; }
    static void operator delete(void *, void *) noexcept {}
};
