// The zone stream, as the blocks of a fast file inflate to it:
//   XFile       stream size, external size, the size of each of the eight zone blocks
//   XAssetList  its script strings, dependencies and assets as pointer codes, then what they
//               point to, in the order the load functions walk the records
// Each record is copied into the block the current stream position names (DB_PushStreamPos), in
// its 32-bit layout. A pointer field holds 0 (null), XFILE_PTR_FOLLOWS (the data comes next in
// the stream), XFILE_PTR_INSERT (the same, and an alias slot is kept for it) or an offset to data
// loaded before: block number in the top 3 bits of (code - 1), position in the low 29. Offsets
// come from the file, so each is checked against its block before it becomes a pointer.
#include "database/db_stream.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "clientscript/scr_stringlist.h"
#include "database/db_assettypes.h"
#include "database/db_file_load.h"
#include "database/db_load.h"
#include "database/db_gump.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "universal/assertive.h"
#include "universal/memtrack.h"
#include "universal/physicalmemory.h"

const char *const g_blockNames[MAX_XFILE_COUNT] = {
    "temp", "runtime_virtual", "runtime_physical", "delay_virtual", "delay_physical", "virtual", "physical",
    "streamer_reserve",
};

static const int s_blockLocation[MAX_XFILE_COUNT] = {0, 0, 1, 0, 1, 0, 1, 2};

XZoneMemory *g_streamBlocks;
uint8_t *g_streamPos;
int g_streamPosIndex;
uint8_t *g_streamPosArray[MAX_XFILE_COUNT];
XStreamPos g_streamPosStack[DB_STREAM_POS_STACK_SIZE];
int g_streamPosStackIndex;
XStreamDelay g_streamDelayArray[DB_STREAM_DELAY_SIZE];
int g_streamDelayIndex;
XAssetList *varXAssetList;

static uint8_t *s_ffotdRegion;
static int s_ffotdUsed;
// Block memory by zone class (flags & 0x3BF, & 0xFF800, & 0x100000, the rest) and location.
static int s_classTotals[4][3];
static int s_factionTotal;

static uint8_t *const s_noMemoryMarker = reinterpret_cast<uint8_t *>(0x88888888u);

void DB_Drop(const char *format, ...)
{
    char text[sizeof(com_errorMessage)];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    Com_Error(ERR_DROP, "%s", text);
    throw ComErrorUnwind{-1};
}

void DB_ZoneCorrupt()
{
    DB_Drop("\x15" "Fastfile for zone '%s' is corrupt or unreadable.", DB_GetLoadingFileName());
}

static uint8_t *DB_BlockEnd(int index)
{
    const XBlock &block = g_streamBlocks->blocks[index];
    return block.data + block.size;
}

void DB_InitStreams(XZoneMemory *mem)
{
    g_streamBlocks = mem;
    g_streamPos = mem->blocks[0].data;
    g_streamPosIndex = 0;
    g_streamDelayIndex = 0;
    g_streamPosArray[0] = nullptr;
    for (int i = 1; i < MAX_XFILE_COUNT; ++i)
        g_streamPosArray[i] = mem->blocks[i].data;
    g_streamPosStackIndex = 0;
}

// Block indexes and the depth of the stack follow the zone's data: a bad one is a corrupt zone.
void DB_PushStreamPos(unsigned int index)
{
    if (index >= MAX_XFILE_COUNT || g_streamPosStackIndex >= DB_STREAM_POS_STACK_SIZE)
        DB_ZoneCorrupt();
    XStreamPos *entry = &g_streamPosStack[g_streamPosStackIndex++];
    entry->index = g_streamPosIndex;
    if (static_cast<int>(index) != g_streamPosIndex) {
        g_streamPosArray[g_streamPosIndex] = g_streamPos;
        g_streamPos = g_streamPosArray[index];
        g_streamPosArray[index] = nullptr;
        g_streamPosIndex = static_cast<int>(index);
    }
    entry->pos = g_streamPos;
}

void DB_PopStreamPos()
{
    if (g_streamPosStackIndex <= 0)
        DB_ZoneCorrupt();
    const XStreamPos *entry = &g_streamPosStack[--g_streamPosStackIndex];
    if (g_streamPosIndex == XFILE_BLOCK_TEMP)
        g_streamPos = entry->pos;
    if (entry->index != g_streamPosIndex) {
        g_streamPosArray[g_streamPosIndex] = g_streamPos;
        g_streamPos = g_streamPosArray[entry->index];
        g_streamPosArray[entry->index] = nullptr;
        g_streamPosIndex = entry->index;
    }
}

uint8_t *DB_GetStreamPos()
{
    return g_streamPos;
}

uint8_t *DB_AllocStreamPos(int alignMask)
{
    const uintptr_t pos = reinterpret_cast<uintptr_t>(g_streamPos);
    const uintptr_t aligned = (pos + static_cast<uintptr_t>(alignMask)) & ~static_cast<uintptr_t>(alignMask);
    // Alignments the zone's data chooses must keep the position inside its block.
    if (aligned < pos || aligned > reinterpret_cast<uintptr_t>(DB_BlockEnd(g_streamPosIndex)))
        DB_ZoneCorrupt();
    g_streamPos = reinterpret_cast<uint8_t *>(aligned);
    return g_streamPos;
}

void DB_IncStreamPos(int size)
{
    const uint8_t *end = DB_BlockEnd(g_streamPosIndex);
    if (size < 0 || g_streamPos > end || static_cast<uint32_t>(size) > static_cast<uint32_t>(end - g_streamPos))
        DB_ZoneCorrupt();
    g_streamPos += size;
}

void **DB_InsertPointer()
{
    DB_PushStreamPos(XFILE_BLOCK_VIRTUAL);
    void **slot = reinterpret_cast<void **>(DB_AllocStreamPos(3));
    DB_IncStreamPos(4);
    DB_PopStreamPos();
    return slot;
}

bool Load_Stream(bool atStreamStart, void *ptr, int size)
{
    ASSERT(atStreamStart == (ptr == DB_GetStreamPos()));
    if (!atStreamStart || !size)
        return true;
    switch (g_streamPosIndex) {
    case XFILE_BLOCK_RUNTIME_VIRTUAL:
    case XFILE_BLOCK_RUNTIME_PHYSICAL:
        DB_IncStreamPos(size);
        memset(ptr, 0, static_cast<size_t>(size));
        return false;
    case XFILE_BLOCK_DELAY_VIRTUAL:
    case XFILE_BLOCK_DELAY_PHYSICAL:
        if (g_streamDelayIndex >= DB_STREAM_DELAY_SIZE)
            DB_ZoneCorrupt();
        DB_IncStreamPos(size);
        g_streamDelayArray[g_streamDelayIndex].ptr = ptr;
        g_streamDelayArray[g_streamDelayIndex].size = size;
        ++g_streamDelayIndex;
        return false;
    case XFILE_BLOCK_STREAMER_RESERVE:
        return false;
    case XFILE_BLOCK_TEMP:
    case XFILE_BLOCK_VIRTUAL:
    case XFILE_BLOCK_PHYSICAL:
        // The size is checked against the block before any byte is written.
        DB_IncStreamPos(size);
        DB_LoadXFileData(ptr, size);
        return true;
    default:
        ASSERT_MSG(0, "%s", "unhandled xfile block type in case statement");
        DB_IncStreamPos(size);
        return true;
    }
}

void DB_LoadDelayedStreams()
{
    for (int i = 0; i < g_streamDelayIndex; ++i)
        DB_LoadXFileData(g_streamDelayArray[i].ptr, g_streamDelayArray[i].size);
}

// The address of an offset code, checked to lie inside an allocated block with room for bytes.
static uint8_t *DB_OffsetAddress(uint32_t value, uint32_t bytes)
{
    const uint32_t block = (value - 1) >> 29;
    const uint32_t pos = (value - 1) & 0x1FFFFFFF;
    const XBlock &b = g_streamBlocks->blocks[block];
    if (!b.data || pos > b.size || bytes > b.size - pos)
        DB_ZoneCorrupt();
    return b.data + pos;
}

// An offset for a field that is read: the streamer reserve has no memory to read.
static uint8_t *DB_ReadableOffsetAddress(uint32_t value, uint32_t bytes)
{
    if (((value - 1) >> 29) == XFILE_BLOCK_STREAMER_RESERVE)
        DB_ZoneCorrupt();
    return DB_OffsetAddress(value, bytes);
}

void DB_ConvertOffsetToPointer(void **field)
{
    const uint32_t value = reinterpret_cast<uint32_t>(*field);
    *field = DB_OffsetAddress(value, 0);
}

void DB_ConvertOffsetToData(void **field, uint32_t bytes)
{
    const uint32_t value = reinterpret_cast<uint32_t>(*field);
    *field = DB_ReadableOffsetAddress(value, bytes);
}

void DB_ConvertOffsetToString(const char **field)
{
    const uint32_t value = reinterpret_cast<uint32_t>(*field);
    const uint8_t *text = DB_ReadableOffsetAddress(value, 1);
    const uint32_t block = (value - 1) >> 29;
    if (!memchr(text, 0, static_cast<size_t>(DB_BlockEnd(static_cast<int>(block)) - text)))
        DB_ZoneCorrupt();
    *field = reinterpret_cast<const char *>(text);
}

void DB_ConvertOffsetToAlias(void **field)
{
    const uint32_t value = reinterpret_cast<uint32_t>(*field);
    if (value == 0 || value == 0xFFFFFFFFu || value == 0xFFFFFFFEu)
        DB_ZoneCorrupt();
    const uint8_t *slot = DB_ReadableOffsetAddress(value, sizeof(void *));
    memcpy(field, slot, sizeof(void *));
}

void Load_XString(char **field)
{
    char *text = *field;
    // Only the room left in the current block may receive the string.
    const uint8_t *end = DB_BlockEnd(g_streamPosIndex);
    if (reinterpret_cast<uint8_t *>(text) != g_streamPos || g_streamPos >= end)
        DB_ZoneCorrupt();
    const int len = DB_LoadXFileStringBounded(text, static_cast<int>(end - g_streamPos));
    if (len <= 0)
        DB_ZoneCorrupt();
    DB_IncStreamPos(len);
}

void Load_ScriptString(uint32_t *field)
{
    Load_XString(reinterpret_cast<char **>(field));
    if (*field)
        *field = SL_GetString(reinterpret_cast<const char *>(*field), 4);
}

void Load_ScriptStringRemap(uint16_t *field)
{
    ASSERT(varXAssetList);
    if (*field >= varXAssetList->stringList.count)
        DB_ZoneCorrupt();
    *field = static_cast<uint16_t>(reinterpret_cast<uint32_t>(varXAssetList->stringList.strings[*field]));
}

void Mark_ScriptString(uint16_t *field)
{
    if (*field)
        SL_AddUser(*field, 4);
}

int DB_ArrayBytes(int32_t count, int elementSize)
{
    const int64_t bytes = static_cast<int64_t>(count) * elementSize;
    if (count < 0 || bytes > 0x7FFFFFFF)
        DB_ZoneCorrupt();
    return static_cast<int>(bytes);
}

void DB_LoadXAssetList(const XFile *file, const char *zoneName, XZoneMemory *mem, int allocType, int zoneFlags,
                       XAssetList *list)
{
    DB_AllocXZoneMemory(file->blockSize, zoneName, mem, allocType, zoneFlags);
    DB_InitStreams(mem);
    DB_ResetLoadTracking();
    DB_PushStreamPos(XFILE_BLOCK_VIRTUAL);
    DB_LoadXFileData(list, sizeof(*list));
    varXAssetList = list;
    DB_PushStreamPos(XFILE_BLOCK_VIRTUAL);
    varScriptStringList = &list->stringList;
    Load_ScriptStringList(false);
    DB_PopStreamPos();

    if (list->depends) {
        list->depends = reinterpret_cast<const char **>(DB_AllocStreamPos(3));
        varXString = list->depends;
        Load_XStringPtrArray(true, list->dependCount);
    } else {
        list->dependCount = 0;
    }

    if (list->assets) {
        list->assets = reinterpret_cast<XAsset *>(DB_AllocStreamPos(3));
        Load_Stream(true, list->assets, DB_ArrayBytes(list->assetCount, sizeof(XAsset)));
        for (int i = 0; i < list->assetCount; ++i) {
            varXAsset = &list->assets[i];
            Load_XAsset(false);
        }
    } else {
        list->assetCount = 0;
    }
    DB_PopStreamPos();
    DB_LoadDelayedStreams();
    DB_ResetLoadTracking();
    varXAssetList = nullptr;
}

// ---- zone memory ------------------------------------------------------------------------------

static int DB_ZoneClass(int zoneFlags)
{
    if (zoneFlags & 0x3BF)
        return 0;
    if (zoneFlags & 0xFF800)
        return 1;
    if (zoneFlags & 0x100000)
        return 2;
    return 3;
}

static bool DB_IsFactionZone(const char *zoneName)
{
    return !strncmp(zoneName, "faction_", 8) && !Com_SessionMode_IsZombiesGame();
}

void DB_InitFFOTDMemory()
{
    if (s_ffotdRegion)
        return; // allocated once for the life of the process
    s_ffotdRegion = static_cast<uint8_t *>(
        PMem_Alloc(DB_FFOTD_REGION_SIZE, 8192, 4, PHYS_ALLOC_LOW, "FFOTD", TRACK_FASTFILE, __FILE__, __LINE__));
    s_ffotdUsed = 0;
}

int DB_GetFFOTDMemoryUsed()
{
    return s_ffotdUsed;
}

void DB_ResetFFOTDMemory()
{
    s_ffotdUsed = 0;
}

// Bytes an FFOTD block takes of the region: its size plus 15, in 8 KiB steps.
static int64_t DB_FFOTDBlockBytes(int64_t size)
{
    return (size + 8206) & ~static_cast<int64_t>(8191);
}

void *DB_AllocZoneBlockMemory(int size, int location, int allocType, const char *name, int zoneFlags)
{
    if (zoneFlags & DB_ZONE_FFOTD) {
        DB_InitFFOTDMemory();
        const int64_t used = s_ffotdUsed + DB_FFOTDBlockBytes(size);
        if (!s_ffotdRegion || size < 0 || used > DB_FFOTD_REGION_SIZE)
            Sys_OutOfMemError(__FILE__, __LINE__);
        uint8_t *data = s_ffotdRegion + s_ffotdUsed;
        s_ffotdUsed = static_cast<int>(used);
        return data;
    }
    switch (location) {
    case 0:
        return PMem_Alloc(size + 15, 4096, 4, allocType, name, TRACK_FASTFILE, __FILE__, __LINE__);
    case 1:
        // DM_VIDEO_MEMORY: served from system memory here, counted apart by its location.
        return PMem_Alloc(size, 4096, static_cast<int>(0x80000004u), allocType, name, TRACK_FASTFILE, __FILE__,
                          __LINE__);
    default:
        return s_noMemoryMarker;
    }
}

int64_t DB_ZoneBlockBytes(int64_t size, int location, int zoneFlags)
{
    if (zoneFlags & DB_ZONE_FFOTD)
        return DB_FFOTDBlockBytes(size);
    if (location == 2)
        return 0;
    // The block's own bytes, the 15 the system blocks add and the worst 4 KiB alignment.
    return size + (location == 0 ? 15 : 0) + 4095;
}

int64_t DB_ZoneMemoryLeft(int zoneFlags)
{
    if (zoneFlags & DB_ZONE_FFOTD)
        return DB_FFOTD_REGION_SIZE - s_ffotdUsed;
    return static_cast<int64_t>(g_physicalMemory.prim[PHYS_ALLOC_HIGH].pos) - g_physicalMemory.prim[PHYS_ALLOC_LOW].pos;
}

// Block sizes come from the zone's header: a zone that cannot fit is refused before any block is
// taken, instead of ending the process in the memory layer.
static void DB_CheckZoneFits(const uint32_t blockSize[MAX_XFILE_COUNT], const char *zoneName, int zoneFlags)
{
    const int64_t left = DB_ZoneMemoryLeft(zoneFlags);
    int64_t needed = 0;
    for (int i = 0; i < MAX_XFILE_COUNT; ++i) {
        if (!blockSize[i])
            continue;
        needed += DB_ZoneBlockBytes(blockSize[i], s_blockLocation[i], zoneFlags);
        if (needed > left)
            DB_Drop("\x15" "Could not allocate %.2f MB of type '%s' for zone '%s' needed an additional %.2f MB",
                    blockSize[i] / 1048576.0, g_blockNames[i], zoneName, (needed - left) / 1048576.0);
    }
}

// A gump zone's block comes from its gump slot; the block's size is the slot's.
static void DB_AllocGumpBlock(int block, uint32_t size, const char *zoneName, XZoneMemory *mem, int allocType,
                              int zoneFlags)
{
    if (block == XFILE_BLOCK_TEMP && size < DB_GUMP_MIN_TEMP_SIZE)
        size = DB_GUMP_MIN_TEMP_SIZE;
    if (!size)
        return;
    if (size > DB_ZoneMemoryLeft(zoneFlags))
        DB_Drop("\x15" "Could not allocate %.2f MB gump memory of type '%s' for zone '%s' needed an additional %.2f MB",
                size / 1048576.0, g_blockNames[block], zoneName, (size - DB_ZoneMemoryLeft(zoneFlags)) / 1048576.0);
    void *data = DB_AllocGumpMemory(static_cast<int>(size), block, s_blockLocation[block], allocType, zoneName, zoneFlags);
    if (!data)
        DB_Drop("\x15" "Could not allocate %.2f MB gump memory of type '%s' for zone '%s' needed an additional %.2f MB",
                size / 1048576.0, g_blockNames[block], zoneName, PMem_GetOverAllocation() / 1048576.0);
    mem->blocks[block].data = static_cast<uint8_t *>(data);
    mem->blocks[block].size = DB_GetGumpSlotSize(block);
}

void DB_AllocXZoneMemory(const uint32_t blockSize[MAX_XFILE_COUNT], const char *zoneName, XZoneMemory *mem,
                         int allocType, int zoneFlags)
{
    for (int i = 0; i < MAX_XFILE_COUNT; ++i) {
        mem->blocks[i].data = nullptr;
        mem->blocks[i].size = 0;
    }
    const bool gump = (zoneFlags & DB_ZONE_GUMP) != 0;
    if (!gump)
        DB_CheckZoneFits(blockSize, zoneName, zoneFlags);
    uint32_t total = 0;
    for (int i = 0; i < MAX_XFILE_COUNT; ++i) {
        const uint32_t n = blockSize[i];
        if (gump) {
            DB_AllocGumpBlock(i, n, zoneName, mem, allocType, zoneFlags);
            continue;
        }
        if (!n)
            continue;
        void *data = DB_AllocZoneBlockMemory(static_cast<int>(n), s_blockLocation[i], allocType, zoneName, zoneFlags);
        if (!data)
            DB_Drop("\x15" "Could not allocate %.2f MB of type '%s' for zone '%s' needed an additional %.2f MB",
                    n / 1048576.0, g_blockNames[i], zoneName, PMem_GetOverAllocation() / 1048576.0);
        mem->blocks[i].data = static_cast<uint8_t *>(data);
        mem->blocks[i].size = n;
        total += n;
    }
    Com_Printf(CON_CHANNEL_SYSTEM, "used %0.2f MB memory in DB alloc\n", total / 1048576.0);
    const int zoneClass = DB_ZoneClass(zoneFlags);
    for (int i = 0; i < MAX_XFILE_COUNT; ++i) {
        if (DB_IsFactionZone(zoneName))
            s_factionTotal += static_cast<int>(mem->blocks[i].size);
        s_classTotals[zoneClass][s_blockLocation[i]] += static_cast<int>(mem->blocks[i].size);
    }
}

void DB_FreeXZoneMemory(const char *zoneName, XZoneMemory *mem, int zoneFlags)
{
    const int zoneClass = DB_ZoneClass(zoneFlags);
    for (int i = 0; i < MAX_XFILE_COUNT; ++i) {
        if (DB_IsFactionZone(zoneName))
            s_factionTotal -= static_cast<int>(mem->blocks[i].size);
        s_classTotals[zoneClass][s_blockLocation[i]] -= static_cast<int>(mem->blocks[i].size);
        if ((zoneFlags & DB_ZONE_GUMP) && mem->blocks[i].data)
            DB_FreeGumpMemory(mem->blocks[i].data, i, zoneFlags);
        mem->blocks[i].data = nullptr;
        mem->blocks[i].size = 0;
    }
    // The fast file of the day is the region's only zone.
    if (zoneFlags & DB_ZONE_FFOTD)
        s_ffotdUsed = 0;
}

int DB_GetFreePhysicalMemory()
{
    int budget = 0x5F00000;
    if (Com_SessionMode_IsZombiesGame()) {
        // The zombies budget carries an allowance for the gump heaps.
        const int allowance = 0x1200000;
        const int slots = DB_GetGumpSlotCount();
        const int slotBytes = DB_GetGumpSlotSizeTotal();
        budget = 0xAABB800;
        if (slots > 2)
            budget += allowance - slots * slotBytes;
        else if (slots < 2)
            budget += allowance / 2 - slots * slotBytes;
    }
    return budget - s_classTotals[1][0] - s_classTotals[1][1] - s_classTotals[1][2];
}

int DB_GetFreeFactionMemory()
{
    return 0xA00000 - s_factionTotal;
}
