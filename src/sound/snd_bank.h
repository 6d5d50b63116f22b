#pragma once
// The sound assets as fast files store them (32-bit layouts): a bank with its alias lists,
// reverbs, ducks, asset bank files and loaded-asset block; a patch; the driver's global tables.
#include <cstddef>
#include <cstdint>

struct SndAlias {
    const char *name;
    uint32_t id;
    const char *subtitle;
    const char *secondary;
    uint32_t assetId;
    const char *assetFileName;
    uint8_t settings[72]; // flags, ids and ranges read by the sound system
};
static_assert(sizeof(SndAlias) == 96);
static_assert(offsetof(SndAlias, subtitle) == 8 && offsetof(SndAlias, assetFileName) == 20);

struct SndAliasList {
    const char *name;
    uint32_t id;
    SndAlias *head;
    int32_t count;
    int32_t sequence;
};
static_assert(sizeof(SndAliasList) == 20);
static_assert(offsetof(SndAliasList, head) == 8 && offsetof(SndAliasList, count) == 12);

struct SndAliasIndexEntry {
    uint16_t value;
    uint16_t next;
};
static_assert(sizeof(SndAliasIndexEntry) == 4);

struct SndRadverb {
    char name[32];
    uint32_t id;
    uint8_t settings[64];
};
static_assert(sizeof(SndRadverb) == 100);

enum : int {
    SND_DUCK_GROUPS = 32,
};

struct SndDuck {
    char name[32];
    uint32_t id;
    float fadeIn;
    float fadeOut;
    float startDelay;
    float distance;
    float length;
    uint32_t fadeInCurve;
    uint32_t fadeOutCurve;
    float *attenuation; // one value per duck group
    float *lpf;         // one value per duck group
    uint32_t updateWhilePaused;
};
static_assert(sizeof(SndDuck) == 76);
static_assert(offsetof(SndDuck, attenuation) == 64 && offsetof(SndDuck, lpf) == 68);

// The state of one asset bank file. The record is 2,338 bytes with no padding, so the second of
// the two in a bank begins two bytes past a 4-byte boundary: the declaration is packed, and the
// loaders reach its pointers by copying them (they are not aligned).
struct __attribute__((packed)) SndAssetBankFile {
    const char *zone;
    const char *language;
    int32_t handle;
    uint8_t header[2048];
    int32_t entryPoolIndex;
    uint8_t checksum[16];
    char path[256];
    uint8_t indicesLoaded;
    uint8_t entriesRead;
};
static_assert(sizeof(SndAssetBankFile) == 2338);
static_assert(offsetof(SndAssetBankFile, language) == 4);

struct SndAssetBankEntry {
    uint8_t data[20];
};

struct SndLoadedAssets {
    int32_t loadedCount;
    uint32_t entryCount;
    SndAssetBankEntry *entries;
    uint32_t dataSize;
    uint8_t *data;
};
static_assert(sizeof(SndLoadedAssets) == 20);

struct SndScriptIdLookup {
    uint32_t scriptId;
    uint32_t aliasId;
};
static_assert(sizeof(SndScriptIdLookup) == 8);

struct SndBankAsset {
    const char *name;
    uint32_t aliasCount;
    SndAliasList *alias;
    SndAliasIndexEntry *aliasIndex;
    uint32_t radverbCount;
    SndRadverb *radverbs;
    uint32_t duckCount;
    SndDuck *ducks;
    SndAssetBankFile streamAssetBank;
    SndAssetBankFile loadAssetBank;
    const char *loadedZone;     // two texts the sound system does not read
    const char *loadedLanguage;
    SndLoadedAssets loadedAssets;
    uint32_t scriptIdCount;
    SndScriptIdLookup *scriptIdLookup;
    int32_t state;
    uint32_t streamRequestId;
    uint8_t readPending;
    uint8_t readError;
    uint8_t hasLoadedFile;
    uint8_t pad;
};
static_assert(sizeof(SndBankAsset) == 4756);
static_assert(offsetof(SndBankAsset, streamAssetBank) == 32 && offsetof(SndBankAsset, loadAssetBank) == 2370);
static_assert(offsetof(SndBankAsset, loadedZone) == 4708 && offsetof(SndBankAsset, loadedAssets) == 4716);
static_assert(offsetof(SndBankAsset, scriptIdCount) == 4736 && offsetof(SndBankAsset, scriptIdLookup) == 4740);

struct SndPatch {
    const char *name;
    uint32_t elementCount;
    uint32_t *elements;
};
static_assert(sizeof(SndPatch) == 12);

// A counted table of the driver globals.
struct SndGlobalsTable {
    uint32_t count;
    void *entries;
};
static_assert(sizeof(SndGlobalsTable) == 8);

enum : int {
    SND_GLOBALS_TABLES = 8,
};

struct SndDriverGlobals {
    const char *name;
    SndGlobalsTable tables[SND_GLOBALS_TABLES];
};
static_assert(sizeof(SndDriverGlobals) == 68);
static_assert(offsetof(SndDriverGlobals, tables) == 4);
