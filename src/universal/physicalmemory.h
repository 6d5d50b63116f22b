#pragma once
// Physical memory: one committed block handed out from both ends in named, nested allocations,
// freed last-in first-out per end.
#include <cstdint>

enum PhysicalMemoryAllocType : int32_t {
    PHYS_ALLOC_LOW = 0,  // grows upward
    PHYS_ALLOC_HIGH = 1, // grows downward
    PHYS_ALLOC_COUNT = 2,
};

enum : int32_t {
    PHYS_MEMORY_SIZE = 0x10000000,
    PHYS_ALLOC_LIST_MAX = 80,
};

struct PhysicalMemoryAllocation {
    const char *name;
    int32_t pos; // the end's offset when the allocation was opened
};

struct PhysicalMemoryPrim {
    const char *allocName; // the open allocation, null when none is open
    int32_t allocListCount;
    int32_t pos; // low: first free byte; high: first used byte
    PhysicalMemoryAllocation allocList[PHYS_ALLOC_LIST_MAX];
    int32_t type; // memory-tracking category of the most recent PMem_BeginAlloc
};

struct PhysicalMemory {
    const char *name;
    char *buf;
    PhysicalMemoryPrim prim[PHYS_ALLOC_COUNT];
    int32_t size;
};

extern PhysicalMemory g_physicalMemory;

void PMem_Init();
void PMem_BeginAlloc(const char *name, int allocType, int type);
void PMem_EndAlloc(const char *name, int allocType);
// protect: the page-protection word of the request; its sign bit selects tracking location 1.
void *PMem_Alloc(int size, int alignment, int protect, int allocType, const char *name, int type, const char *file,
                 int line);
void *PMem_AllocNamed(int size, int alignment, int protect, int allocType, int type, const char *file, int line);
void PMem_Free(const char *name);
int PMem_GetOverAllocation();
