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
    uint32_t assetId; // 0: no sound data
    const char *assetFileName;
    uint32_t flags0; // SND_ALIAS_FLAGS0_* fields
    uint32_t flags1; // SND_ALIAS_FLAGS1_* fields
    uint32_t duck;
    uint32_t contextType;
    uint32_t contextValue;
    uint32_t stopOnPlay;
    uint32_t futzPatch;
    uint16_t fluxTime;
    uint16_t startDelay;
    uint16_t reverbSend;
    uint16_t centerSend;
    uint16_t volMin;
    uint16_t volMax;
    uint16_t pitchMin;
    uint16_t pitchMax;
    uint16_t distMin;
    uint16_t distMaxDry;
    uint16_t distMaxWet;
    uint16_t envelopMin;
    uint16_t envelopMax;
    uint16_t envelopPercent;
    int16_t fadeIn;
    int16_t fadeOut;
    int16_t dopplerScale;
    uint8_t priorityThresholdMin;
    uint8_t priorityThresholdMax;
    uint8_t probability;
    uint8_t occlusionLevel;
    uint8_t minPriority;
    uint8_t maxPriority;
    uint8_t pan;
    uint8_t limitCount;
    uint8_t entityLimitCount;
    uint8_t snapshotGroup;
};
static_assert(sizeof(SndAlias) == 96);
static_assert(offsetof(SndAlias, subtitle) == 8 && offsetof(SndAlias, assetFileName) == 20);
static_assert(offsetof(SndAlias, fluxTime) == 52 && offsetof(SndAlias, fadeIn) == 80);
static_assert(offsetof(SndAlias, priorityThresholdMin) == 86 && offsetof(SndAlias, snapshotGroup) == 95);

// Bit fields of the alias words: {shift, width}.
enum : uint32_t {
    SND_ALIAS_LOOPING_SHIFT = 0,
    SND_ALIAS_PAN_TYPE_SHIFT = 1,
    SND_ALIAS_STORAGE_SHIFT = 15,
    SND_ALIAS_STORAGE_WIDTH = 2,
    SND_ALIAS_VOLUME_GROUP_SHIFT = 17,
    SND_ALIAS_VOLUME_GROUP_WIDTH = 5,
    SND_ALIAS_PLAYED_SHIFT = 1, // flags1
};

enum SndStorage : uint32_t {
    SND_STORAGE_UNKNOWN = 0,
    SND_STORAGE_LOADED = 1,
    SND_STORAGE_STREAMED = 2,
    SND_STORAGE_PRIMED = 3,
};

inline uint32_t SND_AliasStorage(const SndAlias *alias)
{
    return (alias->flags0 >> SND_ALIAS_STORAGE_SHIFT) & ((1u << SND_ALIAS_STORAGE_WIDTH) - 1u);
}

inline bool SND_AliasIsLooping(const SndAlias *alias)
{
    return (alias->flags0 >> SND_ALIAS_LOOPING_SHIFT) & 1u;
}

inline uint32_t SND_AliasBits(uint32_t word, uint32_t shift, uint32_t width)
{
    return (word >> shift) & ((1u << width) - 1u);
}

// The fields of flags0 and flags1 the sound core reads.
inline bool SND_AliasIsSpatial(const SndAlias *alias)
{
    return SND_AliasBits(alias->flags0, 1, 1) != 0;
}
inline bool SND_AliasHasDistanceLpf(const SndAlias *alias)
{
    return SND_AliasBits(alias->flags0, 2, 1) != 0;
}
inline bool SND_AliasHasDoppler(const SndAlias *alias)
{
    return SND_AliasBits(alias->flags0, 3, 1) != 0;
}
inline bool SND_AliasIsBig(const SndAlias *alias)
{
    return SND_AliasBits(alias->flags0, 4, 1) != 0;
}
inline bool SND_AliasIsPauseable(const SndAlias *alias)
{
    return SND_AliasBits(alias->flags0, 5, 1) != 0;
}
inline bool SND_AliasIsMusic(const SndAlias *alias)
{
    return SND_AliasBits(alias->flags0, 6, 1) != 0;
}
inline bool SND_AliasStopsOnEntDeath(const SndAlias *alias)
{
    return SND_AliasBits(alias->flags0, 7, 1) != 0;
}
inline bool SND_AliasHasTimescale(const SndAlias *alias)
{
    return SND_AliasBits(alias->flags0, 8, 1) != 0;
}
inline bool SND_AliasHasVoiceLimit(const SndAlias *alias)
{
    return SND_AliasBits(alias->flags0, 9, 1) != 0;
}
inline bool SND_AliasIgnoresMaxDist(const SndAlias *alias)
{
    return SND_AliasBits(alias->flags0, 10, 1) != 0;
}
inline uint32_t SND_AliasVolumeGroup(const SndAlias *alias)
{
    return SND_AliasBits(alias->flags0, SND_ALIAS_VOLUME_GROUP_SHIFT, SND_ALIAS_VOLUME_GROUP_WIDTH);
}
inline uint32_t SND_AliasFluxType(const SndAlias *alias)
{
    return SND_AliasBits(alias->flags0, 22, 3);
}
inline uint32_t SND_AliasLimitType(const SndAlias *alias)
{
    return SND_AliasBits(alias->flags0, 25, 2);
}
inline uint32_t SND_AliasEntityLimitType(const SndAlias *alias)
{
    return SND_AliasBits(alias->flags0, 27, 2);
}
inline bool SND_AliasRandomizesVolume(const SndAlias *alias)
{
    return SND_AliasBits(alias->flags0, 29, 1) != 0;
}
inline bool SND_AliasRandomizesPitch(const SndAlias *alias)
{
    return SND_AliasBits(alias->flags0, 30, 1) != 0;
}
inline bool SND_AliasRandomizesVariant(const SndAlias *alias)
{
    return SND_AliasBits(alias->flags0, 31, 1) != 0;
}
inline bool SND_AliasNeverPlaysTwice(const SndAlias *alias)
{
    return SND_AliasBits(alias->flags1, 0, 1) != 0;
}
inline bool SND_AliasWasPlayed(const SndAlias *alias)
{
    return SND_AliasBits(alias->flags1, SND_ALIAS_PLAYED_SHIFT, 1) != 0;
}
inline uint32_t SND_AliasDryMaxCurve(const SndAlias *alias)
{
    return SND_AliasBits(alias->flags1, 2, 6);
}
inline uint32_t SND_AliasWetMaxCurve(const SndAlias *alias)
{
    return SND_AliasBits(alias->flags1, 8, 6);
}
inline uint32_t SND_AliasDryMinCurve(const SndAlias *alias)
{
    return SND_AliasBits(alias->flags1, 14, 6);
}
inline uint32_t SND_AliasWetMinCurve(const SndAlias *alias)
{
    return SND_AliasBits(alias->flags1, 20, 6);
}
inline bool SND_AliasIsCinematic(const SndAlias *alias)
{
    return SND_AliasBits(alias->flags1, 27, 1) != 0;
}

// Limit kinds of LimitType and EntityLimitType.
enum SndLimitType : uint32_t {
    SND_LIMIT_NONE = 0,
    SND_LIMIT_OLDEST = 1,
    SND_LIMIT_REJECT = 2,
    SND_LIMIT_PRIORITY = 3,
};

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
    float smoothing;
    float earlyTime;
    float lateTime;
    float earlyGain;
    float lateGain;
    float returnGain;
    float earlyLpf;
    float lateLpf;
    float inputLpf;
    float dampLpf;
    float wallReflect;
    float dryGain;
    float earlySize;
    float lateSize;
    float diffusion;
    float returnHighpass;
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
    uint32_t id; // SND_HashName of the asset file name
    uint32_t size;
    uint32_t offset; // in the file; in a bank's loaded list, in its data buffer
    uint32_t frameCount;
    uint8_t frameRateIndex;
    uint8_t channelCount;
    uint8_t looping;
    uint8_t format;
};
static_assert(sizeof(SndAssetBankEntry) == 20);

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

// Load states of a bank.
enum SndBankState : int32_t {
    SND_BANK_NEW = 0,
    SND_BANK_STREAM_HEADER = 1,
    SND_BANK_STREAM_ENTRIES = 2,
    SND_BANK_LOADED_HEADER = 3,
    SND_BANK_LOADED_ENTRIES = 4,
    SND_BANK_ENTRIES_READY = 5,
    SND_BANK_LOADING_ASSETS = 6,
    SND_BANK_LOADED = 7,
    SND_BANK_FAILED = 8,
};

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

// Records of the global constants, in table order.
struct SndVolumeGroup {
    char name[32];
    uint32_t id;
    char parentName[32];
    int32_t parentIndex; // -1 for none
    uint32_t category;   // 0 sfx, 1 music, 2 voice, 3 ui
    uint16_t attenuationSp;
    uint16_t attenuationMp;
};
static_assert(sizeof(SndVolumeGroup) == 80);

enum : int {
    SND_CURVE_POINTS = 8,
};

struct SndCurve {
    char name[32];
    uint32_t id;
    float points[SND_CURVE_POINTS][2]; // {x, y}
};
static_assert(sizeof(SndCurve) == 100);

struct SndPan {
    char name[32];
    uint32_t id;
    float front;
    float back;
    float center;
    float lfe;
    float left;
    float right;
};
static_assert(sizeof(SndPan) == 60);

struct SndDuckGroup {
    char name[32];
    uint32_t id;
};
static_assert(sizeof(SndDuckGroup) == 36);

enum : int {
    SND_CONTEXT_VALUES = 8,
};

struct SndContext {
    uint32_t type;
    uint32_t values[SND_CONTEXT_VALUES];
};
static_assert(sizeof(SndContext) == 36);

enum : int {
    SND_MASTER_SETTINGS = 51,
};

// The mix preset: EQ bands, compressor, limiter and bus gains; the settings ending in E are
// 0/1 switches stored as words, the rest floats, in this order.
struct SndMaster {
    char name[32];
    uint32_t id;
    uint32_t settings[SND_MASTER_SETTINGS];
};
static_assert(sizeof(SndMaster) == 240);

struct SndSidechainDuck {
    char name[32];
    uint32_t id;
    float g;
    float f;
    float q;
    float times[3];
};
static_assert(sizeof(SndSidechainDuck) == 60);

struct SndFutz {
    char name[32];
    uint32_t id;
    float settings[13]; // BpfF, BpfQ, LsG, LsF, LsQ, Distortion, PreG, PostG, TH, TG, ClipPre, ClipPost, Blend
    uint32_t startAlias;
    uint32_t stopAlias;
    uint32_t loopAlias;
};
static_assert(sizeof(SndFutz) == 100);

// A counted table of the global constants.
struct SndGlobalsTable {
    uint32_t count;
    void *entries;
};
static_assert(sizeof(SndGlobalsTable) == 8);

enum SndGlobalsTableIndex : int {
    SND_GLOBALS_GROUPS = 0,
    SND_GLOBALS_CURVES = 1,
    SND_GLOBALS_PANS = 2,
    SND_GLOBALS_DUCK_GROUPS = 3,
    SND_GLOBALS_CONTEXTS = 4,
    SND_GLOBALS_MASTERS = 5,
    SND_GLOBALS_VOICE_DUCKS = 6,
    SND_GLOBALS_FUTZ = 7,
    SND_GLOBALS_TABLES = 8,
};

// The global constants record (g_snd.global_constants).
struct SndDriverGlobals {
    const char *name;
    SndGlobalsTable tables[SND_GLOBALS_TABLES];
};
static_assert(sizeof(SndDriverGlobals) == 68);
static_assert(offsetof(SndDriverGlobals, tables) == 4);
