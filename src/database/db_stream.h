#pragma once
// Zone memory and the zone stream: the eight blocks of a zone, the stream position that places
// each record of the stream into its block, pointer codes, delayed blocks and the inline
// strings and script strings of the stream.
#include <cstdint>

enum XFILE_BLOCK_TYPES : int {
    XFILE_BLOCK_TEMP = 0,
    XFILE_BLOCK_RUNTIME_VIRTUAL = 1,
    XFILE_BLOCK_RUNTIME_PHYSICAL = 2,
    XFILE_BLOCK_DELAY_VIRTUAL = 3,
    XFILE_BLOCK_DELAY_PHYSICAL = 4,
    XFILE_BLOCK_VIRTUAL = 5,
    XFILE_BLOCK_PHYSICAL = 6,
    XFILE_BLOCK_STREAMER_RESERVE = 7,
    MAX_XFILE_COUNT = 8,
};

enum : int {
    DB_STREAM_POS_STACK_SIZE = 64,
    DB_STREAM_DELAY_SIZE = 4096,
    DB_FFOTD_REGION_SIZE = 524288,
    DB_ZONE_FFOTD = 0x20000000,
    DB_ZONE_GUMP = 0x200000,
};

// Pointer codes of the zone stream besides 0 (null) and offsets to loaded data: the data
// follows, or follows and an alias slot is reserved for it (asset references).
enum : uint32_t {
    XFILE_PTR_FOLLOWS = 0xFFFFFFFFu,
    XFILE_PTR_INSERT = 0xFFFFFFFEu,
};

struct XBlock {
    uint8_t *data;
    uint32_t size;
};
static_assert(sizeof(XBlock) == 8);

struct XZoneMemory {
    XBlock blocks[MAX_XFILE_COUNT];
};
static_assert(sizeof(XZoneMemory) == 64);

struct XFile {
    uint32_t size;
    uint32_t externalSize;
    uint32_t blockSize[MAX_XFILE_COUNT];
};
static_assert(sizeof(XFile) == 40);

struct XAsset;
// The zone's script strings: while the zone loads each entry becomes a script-string handle.
struct ScriptStringList {
    int32_t count;
    const char **strings;
};
static_assert(sizeof(ScriptStringList) == 8);

struct XAssetList {
    ScriptStringList stringList;
    int32_t dependCount;
    const char **depends;
    int32_t assetCount;
    XAsset *assets;
};
static_assert(sizeof(XAssetList) == 24);

struct XStreamPos {
    uint8_t *pos;
    int32_t index;
};
static_assert(sizeof(XStreamPos) == 8);

struct XStreamDelay {
    void *ptr;
    int32_t size;
};
static_assert(sizeof(XStreamDelay) == 8);

extern const char *const g_blockNames[MAX_XFILE_COUNT];
extern XZoneMemory *g_streamBlocks;
extern uint8_t *g_streamPos;
extern int g_streamPosIndex;
extern uint8_t *g_streamPosArray[MAX_XFILE_COUNT];
extern XStreamPos g_streamPosStack[DB_STREAM_POS_STACK_SIZE];
extern int g_streamPosStackIndex;
extern XStreamDelay g_streamDelayArray[DB_STREAM_DELAY_SIZE];
extern int g_streamDelayIndex;
// The asset list of the zone being walked (for the script-string remap).
extern XAssetList *varXAssetList;

// A drop error the asset database cannot go past: it unwinds to the recovery point also where
// Com_Error only prints and returns (while paths are being connected).
[[noreturn]] void DB_Drop(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The zone being loaded breaks the stream's rules: the drop error "Fastfile for zone '%s' is
// corrupt or unreadable." naming it.
[[noreturn]] void DB_ZoneCorrupt();

void DB_InitStreams(XZoneMemory *mem);
void DB_PushStreamPos(unsigned int index);
void DB_PopStreamPos();
uint8_t *DB_GetStreamPos();
uint8_t *DB_AllocStreamPos(int alignMask);
void DB_IncStreamPos(int size);
void **DB_InsertPointer();
bool Load_Stream(bool atStreamStart, void *ptr, int size);
void DB_LoadDelayedStreams();
void DB_ConvertOffsetToPointer(void **field);
// The same for a field whose data is read: bytes of it must lie in a block that holds data.
void DB_ConvertOffsetToData(void **field, uint32_t bytes);
// The same for a string field: its text must end before its block does.
void DB_ConvertOffsetToString(const char **field);
void DB_ConvertOffsetToAlias(void **field);
void Load_XString(char **field);
void Load_ScriptString(uint32_t *field);
void Load_ScriptStringRemap(uint16_t *field);
void Mark_ScriptString(uint16_t *field);
// Bytes of count records of elementSize; a negative count or one past 2 GiB is a corrupt zone.
int DB_ArrayBytes(int32_t count, int elementSize);

// Walks one zone's stream after its XFile header was read: allocates the blocks, loads the asset
// list's script strings, dependencies and assets, then the delayed data. list receives the
// asset list (its arrays live in the zone's blocks).
void DB_LoadXAssetList(const XFile *file, const char *zoneName, XZoneMemory *mem, int allocType, int zoneFlags,
                       XAssetList *list);

void DB_AllocXZoneMemory(const uint32_t blockSize[MAX_XFILE_COUNT], const char *zoneName, XZoneMemory *mem,
                         int allocType, int zoneFlags);
void DB_FreeXZoneMemory(const char *zoneName, XZoneMemory *mem, int zoneFlags);
void *DB_AllocZoneBlockMemory(int size, int location, int allocType, const char *name, int zoneFlags);
// Memory a block of size bytes at a location takes from its source at most, and what is left there.
int64_t DB_ZoneBlockBytes(int64_t size, int location, int zoneFlags);
int64_t DB_ZoneMemoryLeft(int zoneFlags);
void DB_InitFFOTDMemory();
// Bytes of the FFOTD region taken so far; frees it all when the last FFOTD zone goes.
int DB_GetFFOTDMemoryUsed();
void DB_ResetFFOTDMemory();
int DB_GetFreePhysicalMemory();
int DB_GetFreeFactionMemory();
