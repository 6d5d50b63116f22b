/*
 * Hands out one 256 MB block from both ends: the low end's offset rises, the high end's falls, and
 * a request fails when the two would cross. PMem_BeginAlloc opens a named scope and records the
 * end's offset, PMem_Alloc moves that offset, and PMem_EndAlloc closes the scope. PMem_Free puts
 * the recorded offset back, which releases everything taken since the scope was opened in one
 * step. Scopes on one end must be freed newest first, and PMem_Init has to run before the rest.
 */
#include "universal/physicalmemory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_quit.h"
#include "universal/assertive.h"
#include "universal/blackbox.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"

PhysicalMemory g_physicalMemory;
static int g_physicalMemoryInit;
// Size of the latest overlap between the two ends: positive is the shortage in bytes, zero or less
// means the request fitted.
static int g_allocation;
// Stays -1 until the first PMem_EndAlloc registers the counter.
static int s_physMemHighWater = -1;
static thread_local int s_currentPhysicalAllocType;

static bool PMem_AllocTypeValid(int allocType)
{
    ASSERT_MSG((unsigned)(allocType) < (unsigned)(PHYS_ALLOC_COUNT), "allocType doesn't index PHYS_ALLOC_COUNT\n\t%i not in [0, %i)",
               allocType, static_cast<int>(PHYS_ALLOC_COUNT));
    return static_cast<unsigned>(allocType) < static_cast<unsigned>(PHYS_ALLOC_COUNT);
}

void PMem_Init()
{
    ASSERT(g_physicalMemoryInit == 0);
    if (g_physicalMemoryInit)
        return;
    // MAP_NORESERVE only sets the address range aside; the system supplies zeroed pages as they
    // are first touched.
    void *buf = mmap(nullptr, PHYS_MEMORY_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                     -1, 0);
    if (buf == MAP_FAILED)
        Sys_OutOfMemError(__FILE__, __LINE__);
    memset(&g_physicalMemory, 0, sizeof(g_physicalMemory));
    g_physicalMemory.name = "main";
    g_physicalMemory.buf = static_cast<char *>(buf);
    g_physicalMemory.size = PHYS_MEMORY_SIZE;
    g_physicalMemory.prim[PHYS_ALLOC_LOW].pos = 0;
    // The high end starts one past the last byte, since its offset marks the first used byte.
    g_physicalMemory.prim[PHYS_ALLOC_HIGH].pos = PHYS_MEMORY_SIZE;
    g_physicalMemoryInit = 1;
}

void PMem_BeginAlloc(const char *name, int allocType, int type)
{
    s_currentPhysicalAllocType = allocType;
    if (!PMem_AllocTypeValid(allocType))
        return;
    PhysicalMemoryPrim *prim = &g_physicalMemory.prim[allocType];
    // One scope at a time may be open on each end; the other end can have its own.
    ASSERT(!prim->allocName);
    ASSERT(prim->allocListCount < 80);
    if (prim->allocListCount >= PHYS_ALLOC_LIST_MAX)
        return;
    prim->type = type;
    // Only the pointer is kept, so the name must stay valid until PMem_Free has released the
    // scope.
    prim->allocName = name;
    PhysicalMemoryAllocation *entry = &prim->allocList[prim->allocListCount++];
    entry->name = name;
    entry->pos = prim->pos;
}

void PMem_EndAlloc(const char *name, int allocType)
{
    if (!PMem_AllocTypeValid(allocType))
        return;
    PhysicalMemoryPrim *prim = &g_physicalMemory.prim[allocType];
    if (!prim->allocName || I_stricmp(prim->allocName, name) != 0) {
        if (!Assert_ReportFailure(__FILE__, __LINE__, 0, "(I_stricmp( prim->allocName, name ) == 0)", "%s", ""))
            Assert_Break();
    }
    prim->allocName = nullptr;

    if (s_physMemHighWater < 0)
        s_physMemHighWater = Blackbox_RegisterHighWater("phys_mem");
    // Used bytes are the low part plus the high part: with low at 0x1000 and high 0x1000 below the
    // block's size, the sum is 0x2000.
    const int used = g_physicalMemory.prim[PHYS_ALLOC_LOW].pos + g_physicalMemory.size -
                     g_physicalMemory.prim[PHYS_ALLOC_HIGH].pos;
    Blackbox_UpdateHighWater(s_physMemHighWater, static_cast<uint32_t>(used));

    s_currentPhysicalAllocType = allocType == PHYS_ALLOC_HIGH ? PHYS_ALLOC_LOW : PHYS_ALLOC_HIGH;
}

void *PMem_Alloc(int size, int alignment, int protect, int allocType, const char *name, int type, const char *file,
                 int line)
{
    ASSERT(size);
    ASSERT(alignment);
    if (!PMem_AllocTypeValid(allocType) || alignment <= 0)
        return nullptr;

    PhysicalMemoryPrim *low = &g_physicalMemory.prim[PHYS_ALLOC_LOW];
    PhysicalMemoryPrim *high = &g_physicalMemory.prim[PHYS_ALLOC_HIGH];
    // Each end has its own critical section, numbered from CRITSECT_PMEM_LOW.
    const int critSect = CRITSECT_PMEM_LOW + allocType;
    Sys_EnterCriticalSection(critSect);

    int start;
    int taken;
    if (allocType == PHYS_ALLOC_LOW) {
        // Rounds up by division: offset 100 with alignment 16 starts at 112, and 50 bytes end at
        // 162. The amount tracked is then 62, padding included.
        start = (low->pos + alignment - 1) / alignment * alignment;
        const int end = start + size;
        g_allocation = end - high->pos;
        if (g_allocation > 0) {
            // The lock is given up before reporting, so the error path doesn't run while holding
            // it.
            Sys_LeaveCriticalSection(critSect);
            Com_PrintError(CON_CHANNEL_SYSTEM, "Need %i more bytes of '%s' physical ram for alloc to succeed\n",
                           g_allocation, g_physicalMemory.name);
            Sys_OutOfMemError(file, line);
        }
        taken = end - low->pos;
        low->pos = end;
    } else {
        // Rounds down with a mask, so this end needs a power-of-two alignment: 1000 less 100 is
        // 900, which alignment 64 lowers to 896, taking 104 bytes.
        start = (high->pos - size) & ~(alignment - 1);
        g_allocation = low->pos - start;
        if (g_allocation > 0) {
            Sys_LeaveCriticalSection(critSect);
            Com_PrintError(CON_CHANNEL_SYSTEM, "requested size:  %d  over allocation:  %d\n", size, g_allocation);
            Sys_OutOfMemError(file, line);
        }
        taken = high->pos - start;
        high->pos = start;
    }

    Sys_LeaveCriticalSection(critSect);
    track_physical_alloc(taken, name, type, protect < 0 ? TRACK_LOCATION_LRAM : TRACK_LOCATION_MRAM);
    return g_physicalMemory.buf + start;
}

void *PMem_AllocNamed(int size, int alignment, int protect, int allocType, int type, const char *file, int line)
{
    const char *allocName = "";
    if (PMem_AllocTypeValid(allocType)) {
        allocName = g_physicalMemory.prim[allocType].allocName;
        ASSERT(allocName);
        if (!allocName)
            allocName = "";
    }
    char name[256];
    // Labels the block with the open scope, source file and line, in the form "scope::file 120".
    I_snprintf(name, sizeof(name), "%s::%s %d", allocName, file, line);
    return PMem_Alloc(size, alignment, protect, allocType, name, type, file, line);
}

static void PMem_FreeIndex(PhysicalMemoryPrim *prim, int index)
{
    PhysicalMemoryAllocation *entry = &prim->allocList[index];
    ASSERT(!prim->allocName);
    ASSERT(entry->name);
    const char *name = entry->name;
    entry->name = nullptr;
    track_fold_physical(name, prim->type);

    // Only the newest entry can be released, because moving the offset back past a newer one would
    // give its memory away.
    if (index != prim->allocListCount - 1) {
        track_PrintInfo();
        Com_Error(ERR_FATAL, "free does not match allocation");
        return;
    }

    // The offset fell or rose depending on the end, hence abs: 5000 back to 3000 and 3000 back to
    // 5000 both release 2000, tracked as -2000.
    const int released = abs(prim->pos - entry->pos);
    track_physical_alloc(-released, name, prim->type, TRACK_LOCATION_MRAM);
    prim->pos = entry->pos;
    --prim->allocListCount;
    // Also drops entries below whose names were already cleared, so that the top of the list is a
    // live one.
    while (prim->allocListCount > 0 && !prim->allocList[prim->allocListCount - 1].name)
        --prim->allocListCount;
}

void PMem_Free(const char *name)
{
    if (com_quitting)
        return;
    static const char *const s_endNames[PHYS_ALLOC_COUNT] = {"Low", "High"};
    for (int allocType = 0; allocType < PHYS_ALLOC_COUNT; ++allocType) {
        Com_Printf(CON_CHANNEL_SYSTEM, "PMem_Free( %s, %s )\n", name, s_endNames[allocType]);
        PhysicalMemoryPrim *prim = &g_physicalMemory.prim[allocType];
        for (int i = 0; i < prim->allocListCount; ++i) {
            // The match is case-sensitive, unlike the check in PMem_EndAlloc.
            if (prim->allocList[i].name && !strcmp(prim->allocList[i].name, name)) {
                PMem_FreeIndex(prim, i);
                // At most one entry per end is freed in a call; the search must stop here because
                // the list has just been shortened.
                break;
            }
        }
    }
}

int PMem_GetOverAllocation()
{
    return g_allocation;
}
