/*
 * Keeps gump zones in equally sized slots, with one heap per memory block holding every slot side
 * by side. A public slot maps to an internal slot through a one-bit mask, and several public slots
 * may share one internal slot. DB_LoadGump picks the slot, flushes what it held, sets
 * g_currentWorkLoadSlot and queues the zone; DB_AllocGumpMemory then turns that slot into
 * addresses. The first gump allocated fixes the slot count and, block by block, the slot size.
 * Unloading runs through s_freeSlotBits, and the heaps go back only when no slot uses any block
 * and no gump load is pending.
 */
#include "database/db_gump.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "database/db_file_load.h"
#include "database/db_registry.h"
#include "database/db_zones.h"
#include "database/db_stream.h"
#include "DynEntity/dynent_client.h"
#include "qcommon/com_error.h"
#include "qcommon/com_levelzones.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/memtrack.h"
#include "universal/physicalmemory.h"
#include "universal/q_shared.h"
#include "win32/win_threads.h"

// PMem_BeginAlloc, PMem_EndAlloc and PMem_Free must all be given this same name, since the heaps
// are released by it.
static const char s_gumpAllocName[] = "g_gumpMemory";

// 0 until the first gump allocation, which sets it to its own slot index plus one: a first load
// into slot 3 gives four slots. It stays fixed until all gump memory is freed, and 0 also means
// that no heap exists.
static int g_gumpSlotCount;
// The gump loaded in each internal slot.
static char s_slotGumpNames[DB_GUMP_INTERNAL_SLOTS][ZONE_NAME_LENGTH];
// The internal slot bit each public slot uses, 0 for none.
static int s_publicSlotBits[DB_GUMP_PUBLIC_SLOTS];
// Base of each block's heap, null until a gump first needs that block. Slot n starts n *
// g_gumpSlotSize[block] bytes in.
static uint8_t *g_gumpMemory[MAX_XFILE_COUNT];
static uint32_t g_gumpSlotSize[MAX_XFILE_COUNT];
static bool s_slotBlockInUse[DB_GUMP_INTERNAL_SLOTS][MAX_XFILE_COUNT];
// The slot the next gump allocation fills, and the slot whose zones an unload frees (-1: none).
static int g_currentWorkLoadSlot = -1;
// While this is -1, DB_FreeGumpMemory does nothing, so it must be set around any free that is
// meant to give up a slot.
static int s_freeSlotBits = -1;
static bool s_gumpFlush;
static bool s_gumpAllocOpen;
static int s_gumpAllocType;
static const dvar_t *s_gumpNameDvars[DB_GUMP_PUBLIC_SLOTS];

// Gives the index of the lowest set bit, so 4 gives 2. A mask of 0 asserts, so callers test for an
// unmapped slot first.
static int DB_GumpSlotIndex(int bits)
{
    for (int i = 0; i < DB_GUMP_INTERNAL_SLOTS; ++i) {
        if (bits & (1 << i))
            return i;
    }
    ASSERT_MSG(0, "%s", "(0 && \"Invalid gump slot selected\")");
    return 0;
}

// "gump_name%u" with the public slot number.
static const char *const s_gumpNameDvarNames[DB_GUMP_PUBLIC_SLOTS] = {"gump_name0", "gump_name1", "gump_name2",
                                                                    "gump_name3"};

void DB_RegisterGumpDvars()
{
    for (int i = 0; i < DB_GUMP_PUBLIC_SLOTS; ++i)
        s_gumpNameDvars[i] = Dvar_RegisterString(s_gumpNameDvarNames[i], "", DVAR_NOFLAG, "");
    Dvar_RegisterString("restore_gump_name", "", DVAR_NOFLAG, "");
}

// Does nothing before DB_RegisterGumpDvars has filled the table.
static void DB_SetGumpNameDvar(int publicSlot, const char *name)
{
    if (s_gumpNameDvars[publicSlot])
        Dvar_SetString(s_gumpNameDvars[publicSlot], name);
}

void DB_GumpPrint(const char *format, ...)
{
    const dvar_t *verbose = Dvar_FindByName("gump_verbose");
    if (!verbose || !Dvar_GetBool(verbose))
        return;
    char text[512];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    Com_Printf(CON_CHANNEL_FILES, "GUMPDB(%s): %s\n", Sys_GetCurrentThreadName(), text);
}

bool DB_IsGumpLoading()
{
    return Sys_IsGumpLoadPending();
}

bool DB_IsGumpFlushing()
{
    return s_gumpFlush;
}

int DB_GetGumpSlotCount()
{
    return g_gumpSlotCount;
}

// Adds up one slot's size over all blocks, which is the room for a single gump; the heaps together
// take this times the slot count.
int DB_GetGumpSlotSizeTotal()
{
    int total = 0;
    for (uint32_t size : g_gumpSlotSize)
        total += static_cast<int>(size);
    return total;
}

uint32_t DB_GetGumpSlotSize(int block)
{
    return g_gumpSlotSize[block];
}

const char *DB_GetGumpNameForSlotBits(int bits)
{
    return s_slotGumpNames[DB_GumpSlotIndex(bits)];
}

// Keeps the current mapping unless another public slot shares it, because loading there would
// replace the other's gump. With four slots and masks 1, 1, 4, 8, public slot 1 sees counts 2, 0,
// 1, 1, moves to internal slot 1 and returns mask 2. An unmapped public slot starts from the
// internal slot of its own number.
int DB_ChooseGumpSlot(int publicSlot)
{
    const int mapped = s_publicSlotBits[publicSlot];
    int idx = mapped ? DB_GumpSlotIndex(mapped) : publicSlot;
    int counts[DB_GUMP_INTERNAL_SLOTS] = {};
    for (int p = 0; p < g_gumpSlotCount; ++p) {
        if (s_publicSlotBits[p])
            ++counts[DB_GumpSlotIndex(s_publicSlotBits[p])];
    }
    if (counts[idx] > 1) {
        int chosen = -1;
        for (int i = 0; i < g_gumpSlotCount && chosen < 0; ++i) {
            if (!counts[i])
                chosen = i;
        }
        ASSERT_MSG(chosen >= 0, "%s", "(found && \"there seem to be too many slots in use\")");
        for (int i = 0; i < g_gumpSlotCount && chosen < 0; ++i) {
            if (counts[i] == 1)
                chosen = i;
        }
        ASSERT_MSG(chosen >= 0, "%s", "(0&&\"All internal gump slots have at least two references\")");
        if (chosen >= 0)
            idx = chosen;
    }
    s_publicSlotBits[publicSlot] = 1 << idx;
    return s_publicSlotBits[publicSlot];
}

// Another public slot already has the gump: this one shares its internal slot.
static bool DB_ShareLoadedGump(const char *name, int publicSlot)
{
    for (int p = 0; p < DB_GUMP_PUBLIC_SLOTS; ++p) {
        const int bits = s_publicSlotBits[p];
        if (p == publicSlot || !bits || I_stricmp(s_slotGumpNames[DB_GumpSlotIndex(bits)], name))
            continue;
        // Replaces the mask DB_ChooseGumpSlot has just stored, leaving the slot it picked without
        // this reference.
        s_publicSlotBits[publicSlot] = bits;
        Sys_GumpLoaded();
        return true;
    }
    return false;
}

static bool DB_IsGumpInAnySlot(const char *name)
{
    for (const char *slotName : s_slotGumpNames) {
        if (!strncmp(slotName, name, ZONE_NAME_LENGTH))
            return true;
    }
    return false;
}

void DB_LoadGump(const char *name, int publicSlot, bool sync)
{
    if (!name || !*name) {
        Sys_GumpPrint("DB_LoadGump called with NULL as gump name\n");
        return;
    }
    ASSERT_MSG(publicSlot >= 0 && publicSlot < DB_GUMP_PUBLIC_SLOTS, "%s", "(slot >= 0 && slot <4)");
    Sys_GumpPrint("DB_LoadGump %s %s\n", sync ? "sync" : "async", name);
    DB_SetGumpNameDvar(publicSlot, name);
    // Comes before the flush below: while a gump load is pending, DB_FlushGump leaves the name
    // dvar alone and DB_FreeGumpMemory keeps the heaps for the incoming gump. The exits below that
    // load nothing call Sys_GumpLoaded to balance it.
    Sys_BeginGumpLoad();

    const int bits = DB_ChooseGumpSlot(publicSlot);
    const char *slotName = s_slotGumpNames[DB_GumpSlotIndex(bits)];
    if (slotName[0]) {
        Sys_GumpPrint("DB_LoadGump gump file %s is loaded\n", slotName);
        if (!I_stricmp(slotName, name)) {
            Sys_GumpLoaded();
            return;
        }
        DB_FlushGump(publicSlot);
        // DB_FlushGump cleared the mapping, so the chosen mask is put back for the new gump.
        s_publicSlotBits[publicSlot] = bits;
    }
    if (DB_ShareLoadedGump(name, publicSlot))
        return;
    if (IsFastFileLoad())
        DB_BeginLoadProgress(false);
    if (DB_IsGumpInAnySlot(name)) {
        Sys_GumpPrint("DB_LoadGump no zone to load\n");
        Sys_GumpLoaded();
        Sys_GumpPrint("DB_LoadGump end\n");
        return;
    }
    // Must be set before the zone is queued, as DB_AllocGumpMemory reads it to place the gump. It
    // stays set after this returns, which an async load relies on.
    g_currentWorkLoadSlot = bits;
    Sys_GumpPrint("DB_LoadGump calling DB_LoadXAssets\n");
    if (sync)
        Com_SyncThreads();
    const XZoneInfo info = {name, DB_ZONE_GUMP, DB_ZONE_FREE_MASK};
    DB_LoadXAssets(&info, 1, sync);
    Sys_GumpPrint("DB_LoadGump end\n");
}

void DB_FlushGump(int publicSlot)
{
    ASSERT_MSG(publicSlot >= 0 && publicSlot < DB_GUMP_PUBLIC_SLOTS, "%s", "(slot >= 0 && slot <4)");
    if (!IsFastFileLoad())
        return;
    DB_BeginLoadProgress(false);
    Sys_GumpPrint("DB_FlushGump %u\n", publicSlot);
    const int bits = s_publicSlotBits[publicSlot];
    // Cleared before the scan so that this slot does not count itself as a sharer. When another
    // public slot still has the mask, only the mapping goes and the gump stays in memory.
    s_publicSlotBits[publicSlot] = 0;
    bool shared = false;
    for (int p = 0; p < g_gumpSlotCount; ++p)
        shared |= bits && s_publicSlotBits[p] == bits;
    if (!Sys_IsGumpLoadPending())
        DB_SetGumpNameDvar(publicSlot, "");
    if (bits && !shared) {
        s_freeSlotBits = bits;
        Com_SyncThreads();
        s_gumpFlush = true;
        // With no name there is no zone to load; the request serves only to free, adding
        // DB_ZONE_GUMP to the mask that DB_LoadGump passes alone.
        const XZoneInfo info = {nullptr, 0, static_cast<int32_t>(static_cast<uint32_t>(DB_ZONE_FREE_MASK) | DB_ZONE_GUMP)};
        // Synchronous, so the zone is gone before s_gumpFlush and s_freeSlotBits are reset below.
        DB_LoadXAssets(&info, 1, true);
        s_gumpFlush = false;
        s_freeSlotBits = -1;
    }
    Sys_GumpFlushed();
    DynEntCl_OnModelsFlushed();
}

void DB_FlushAllGumps()
{
    for (int slot = 0; slot < DB_GUMP_PUBLIC_SLOTS; ++slot)
        DB_FlushGump(slot);
}

void DB_BeginGumpAlloc(const char *zoneName, int allocType)
{
    // Once a slot count is set, later gumps go into the existing heaps and need no new physical
    // allocation.
    if (g_gumpSlotCount)
        return;
    PMem_BeginAlloc(s_gumpAllocName, allocType, TRACK_FASTFILE);
    s_gumpAllocOpen = true;
    s_gumpAllocType = allocType;
}

void DB_EndGumpAlloc()
{
    // Tests the flag, not g_gumpSlotCount, because the allocations made since DB_BeginGumpAlloc
    // have already raised the count.
    if (!s_gumpAllocOpen)
        return;
    s_gumpAllocOpen = false;
    PMem_EndAlloc(s_gumpAllocName, s_gumpAllocType);
}

// The first gump allocation of a block creates its heap for all internal slots.
static void DB_CreateGumpHeap(int size, int block, int location, int allocType, const char *zoneName)
{
    // Rounds to a multiple of 1024 with at least 15 bytes to spare: 1009 gives 1024, but 1010
    // gives 2048.
    const int64_t slotSize = (static_cast<int64_t>(size) + 1038) & ~static_cast<int64_t>(1023);
    for (bool(&inUse)[MAX_XFILE_COUNT] : s_slotBlockInUse)
        inUse[block] = false;
    DB_GumpPrint("Allocating block %u\n", block);
    const int64_t heapSize = slotSize * g_gumpSlotCount;
    const int64_t needed = DB_ZoneBlockBytes(heapSize, location, DB_ZONE_GUMP);
    const int64_t left = DB_ZoneMemoryLeft(DB_ZONE_GUMP);
    void *heap = needed <= left ? DB_AllocZoneBlockMemory(static_cast<int>(heapSize), location, allocType,
                                                          s_gumpAllocName, DB_ZONE_GUMP)
                                : nullptr;
    // Reached either when the zone budget is too small, without trying to allocate, or when the
    // allocation itself fails; the reported shortfall is taken from whichever applies.
    if (!heap)
        DB_Drop("\x15" "Could not allocate %.2f MB for gump heap for zone '%s' needed an additional %.2f MB",
                heapSize / 1048576.0, zoneName,
                (needed > left ? needed - left : PMem_GetOverAllocation()) / 1048576.0);
    g_gumpMemory[block] = static_cast<uint8_t *>(heap);
    g_gumpSlotSize[block] = static_cast<uint32_t>(slotSize);
}

void *DB_AllocGumpMemory(int size, int block, int location, int allocType, const char *zoneName, int zoneFlags)
{
    ASSERT_MSG(g_currentWorkLoadSlot != -1, "%s", "(g_currentWorkLoadSlot != -1)");
    const int slot = DB_GumpSlotIndex(g_currentWorkLoadSlot);
    I_strlcpy(s_slotGumpNames[slot], zoneName, sizeof(s_slotGumpNames[slot]));
    DB_GumpPrint("loading %s in slot %u\n", zoneName, slot);
    // Must precede DB_CreateGumpHeap, which multiplies the slot size by this count.
    if (!g_gumpSlotCount)
        g_gumpSlotCount = slot + 1;
    if (!g_gumpMemory[block])
        DB_CreateGumpHeap(size, block, location, allocType, zoneName);
    ASSERT_MSG(slot < g_gumpSlotCount, "%s", "(slot < g_gumpSlotCount)");
    // Later gumps must fit, block by block, in the rounded size set by the gump that created the
    // heap, as slots never grow.
    if (static_cast<uint32_t>(size) > g_gumpSlotSize[block])
        DB_Drop(
                  "\x15" "Attempted to load gump %s which is larger (%u) than the slot size set by the first loaded gump (%u)\n",
                  zoneName, static_cast<unsigned>(size), g_gumpSlotSize[block]);
    if (s_slotBlockInUse[slot][block])
        DB_Drop("\x15" "Gump slot %u was reallocated without being freed\n", slot);
    s_slotBlockInUse[slot][block] = true;
    return g_gumpMemory[block] + static_cast<size_t>(g_gumpSlotSize[block]) * slot;
}

static bool DB_IsAnyGumpMemoryInUse()
{
    for (const bool(&inUse)[MAX_XFILE_COUNT] : s_slotBlockInUse) {
        for (bool used : inUse) {
            if (used)
                return true;
        }
    }
    return false;
}

// One PMem_Free releases the heaps of all blocks, so every pointer, size and in-use flag is reset
// with it. Resetting s_freeSlotBits makes further DB_FreeGumpMemory calls of the same unload
// return at once.
static void DB_FreeAllGumpMemory()
{
    DB_GumpPrint("Freeing all gump memory\n");
    PMem_Free(s_gumpAllocName);
    memset(g_gumpMemory, 0, sizeof(g_gumpMemory));
    memset(g_gumpSlotSize, 0, sizeof(g_gumpSlotSize));
    memset(s_slotBlockInUse, 0, sizeof(s_slotBlockInUse));
    g_gumpSlotCount = 0;
    g_currentWorkLoadSlot = -1;
    s_freeSlotBits = -1;
}

// Called per block. The name is blanked at the first one, so the slot counts as empty from then
// on, while each block's in-use flag is dropped separately.
void DB_FreeGumpMemory(void *data, int block, int zoneFlags)
{
    if (s_freeSlotBits == -1)
        return;
    const int slot = DB_GumpSlotIndex(s_freeSlotBits);
    DB_GumpPrint("unloading %s in slot %u\n", s_slotGumpNames[slot], slot);
    s_slotGumpNames[slot][0] = 0;
    ASSERT(data == g_gumpMemory[block] + static_cast<size_t>(g_gumpSlotSize[block]) * slot);
    s_slotBlockInUse[slot][block] = false;
    if (!Sys_IsGumpLoadPending() && !DB_IsAnyGumpMemoryInUse())
        DB_FreeAllGumpMemory();
}

// The internal slot whose place in the heaps a zone's first block takes, -1 for none.
static int DB_GumpSlotOfZone(const XZoneMemory *mem)
{
    for (int block = 0; block < MAX_XFILE_COUNT; ++block) {
        if (!mem->blocks[block].data)
            continue;
        for (int slot = 0; slot < g_gumpSlotCount; ++slot) {
            if (mem->blocks[block].data == g_gumpMemory[block] + static_cast<size_t>(g_gumpSlotSize[block]) * slot)
                return slot;
        }
        return -1;
    }
    return -1;
}

bool DB_IsGumpZoneInCurrentSlot(const XZoneMemory *mem)
{
    // An unload in progress wins over the load slot, since a flush can run inside DB_LoadGump
    // while g_currentWorkLoadSlot still holds an earlier load's slot.
    const int bits = s_freeSlotBits != -1 ? s_freeSlotBits : g_currentWorkLoadSlot;
    if (bits == -1)
        return false;
    const int slot = DB_GumpSlotOfZone(mem);
    return slot >= 0 && (1 << slot) == bits;
}

void DB_FreeGumpZoneMemory(const char *zoneName, XZoneMemory *mem, int zoneFlags)
{
    // Finds the slot from the zone's addresses, so it must run before the memory is freed. This
    // lets a zone be freed outside DB_FlushGump; a zone that lies in no slot gets -1, and
    // DB_FreeGumpMemory then skips it.
    const int slot = DB_GumpSlotOfZone(mem);
    const int saved = s_freeSlotBits;
    s_freeSlotBits = slot >= 0 ? 1 << slot : -1;
    DB_FreeXZoneMemory(zoneName, mem, zoneFlags);
    // Freeing the last block frees everything and forgets the slots.
    if (g_gumpSlotCount)
        s_freeSlotBits = saved;
}
