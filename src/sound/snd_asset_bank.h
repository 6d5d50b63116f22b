#pragma once
// Sound asset bank files: the streamed ("sabs") and loaded ("sabl") files of a bank, each a
// 2048-byte header, a table of 20-byte entries and the sound data. Headers and entries are
// checked, entry tables live in one shared pool, assets are found by id, and a bank's loaded
// assets are read into its memory with at most 16 reads in flight.
#include <cstddef>
#include <cstdint>

#include "sound/snd_bank.h"

enum : uint32_t {
    SND_BANK_MAX = 32,
    SND_PATCH_MAX = 8,
    SND_ASSET_BANK_MAGIC = 0x23585532,
    SND_ASSET_BANK_INCOMPLETE = 0xDEADBEEF,
    SND_ASSET_BANK_VERSION = 14,
    SND_ASSET_BANK_HEADER_SIZE = 2048,
    SND_ENTRY_POOL_SIZE = 16384,
    SND_ENTRY_POOL_SLACK = 2048,
    SND_BANK_ENTRY_MAGIC = 0x12233445,
    SND_ASSET_QUEUE_SIZE = 2048,
    SND_ASSET_READ_SLOTS = 16,
    SND_ALIAS_CACHE_SIZE = 1024,
    SND_ENTRY_UNUSED = 0xFFFFFFFF,
    SND_BANK_PATH_SIZE = 256,
};

struct SndAssetBankHeader {
    uint32_t magic;
    uint32_t version;
    uint32_t entrySize;
    uint32_t reserved0[2];
    uint32_t entryCount;
    uint32_t reserved1[2];
    uint64_t fileSize;
    uint64_t entryOffset;
    uint64_t checksumOffset;
    uint8_t checksum[16];
    uint8_t reserved2[1976];
};
static_assert(sizeof(SndAssetBankHeader) == SND_ASSET_BANK_HEADER_SIZE);
static_assert(offsetof(SndAssetBankHeader, entryCount) == 20 && offsetof(SndAssetBankHeader, fileSize) == 32);
static_assert(offsetof(SndAssetBankHeader, checksum) == 56);

// Load states of a queued asset read.
enum : int32_t {
    SND_ASSET_READ_FINISHED = 0,
    SND_ASSET_READ_DONE = 1,
    SND_ASSET_READ_READING = 2,
    SND_ASSET_READ_QUEUED = 3,
};

struct SndAssetToLoad {
    int32_t handle;
    uint32_t fileOffset;
    uint32_t size;
    uint8_t *destination;
    uint32_t dataOffset;
    int32_t state; // written by the stream thread while reading
    uint32_t id;
    SndBankAsset *bank;
    int32_t streamRequestId;
    uint32_t serial;
    uint8_t readFailed; // the bytes did not arrive: the asset stays unloaded
};

struct SndAliasCacheEntry {
    uint32_t id;
    SndAliasList *list;
};

struct SndBankGlobals {
    uint32_t bankCount;
    SndBankAsset *banks[SND_BANK_MAX]; // registration order
    uint32_t patchCount;
    SndPatch *patches[SND_PATCH_MAX];
    uint8_t bankAdded;
    uint32_t assetLoadIndex;
    uint32_t assetLoadSerial;
    SndAssetToLoad assetLoadQueue[SND_ASSET_QUEUE_SIZE];
    SndAssetToLoad readSlots[SND_ASSET_READ_SLOTS];
    SndBankAsset *sequentialReadInProgress;
    alignas(64) uint8_t headerBuffer[SND_ASSET_BANK_HEADER_SIZE];
    SndAliasCacheEntry aliasCache[SND_ALIAS_CACHE_SIZE];
    uint32_t missingCache[SND_ALIAS_CACHE_SIZE];
    uint32_t cacheHits;
    uint32_t cacheMisses;
    uint32_t cacheCollisions;
    float loadProgress;
    alignas(64) SndAssetBankEntry entryPool[SND_ENTRY_POOL_SIZE];
    uint8_t entryPoolSlack[SND_ENTRY_POOL_SLACK];
    uint32_t bankEntryMagic;
};

extern SndBankGlobals g_sb;

// Clears the bank globals and sets the pool guard (start-up).
void SND_InitBankGlobals();

// "%s.%s.%s" of zone, language and "sabs" or "sabl", as a path below the developer folders
// (fs_usedevdir) or the executable's "sound" folder; false (path empty) without both names.
bool SND_AssetBankBuildPath(const char *zone, const char *language, bool streamed, char *path, int pathSize);
// The checks of a header against the file's actual size (0: unknown) and the checksum the bank
// was linked with (null: none); each failure prints its line.
bool SND_AssetBankValidateHeader(const char *path, const SndAssetBankHeader *header, uint64_t actualSize,
                                 const uint8_t *expectedChecksum);
bool SND_AssetBankValidateEntry(const char *path, const SndAssetBankHeader *header, const SndAssetBankEntry *entry);
// The first pool slot for a table of entryCount entries, -1 when the pool is full.
int SND_AssetBankAllocEntries(const char *path, uint32_t entryCount);

bool SND_AssetBankFindEntry(uint32_t id, bool streamed, SndAssetBankEntry *entry, int *handle);
bool SND_AssetBankFindStreamedEntry(uint32_t id, SndAssetBankEntry *entry, int *handle);
bool SND_AssetBankFindLoaded(uint32_t id, SndAssetBankEntry *entry, const uint8_t **data);

uint32_t SND_AssetBankEntryRate(const SndAssetBankEntry *entry);
uint32_t SND_AssetBankEntryLengthMs(const SndAssetBankEntry *entry);
uint32_t SND_AssetBankEntryFrameCount(const SndAssetBankEntry *entry);
uint32_t SND_AssetBankEntryChannelCount(const SndAssetBankEntry *entry);
bool SND_AssetBankEntryLooping(const SndAssetBankEntry *entry);

// The steps the bank state machine takes on one of its files. Open and the two requests issue
// asynchronous reads that clear the bank's readPending (or set readError) when they end.
bool SND_AssetBankOpenFile(SndBankAsset *bank, SndAssetBankFile *file, bool streamed);
bool SND_AssetBankCheckHeader(SndAssetBankFile *file);
bool SND_AssetBankRequestEntries(SndBankAsset *bank, SndAssetBankFile *file);
bool SND_AssetBankCheckEntries(SndAssetBankFile *file);
void SND_AssetBankCloseFile(SndAssetBankFile *file);
// Waits for the bank's header or entry-table read and for its asset reads, cancelling them,
// and drops its queued reads, so that nothing writes into the bank once it is gone.
void SND_AssetBankAbandonReads(SndBankAsset *bank);

// Lists the bank's loaded assets and queues their reads.
void SND_AssetBankBuildLoadedList(SndBankAsset *bank);
// Moves the asset reads on; false once none is in flight.
bool SND_AssetBankPumpReads();
