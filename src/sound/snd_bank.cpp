/*
 * Keeps the registered sound banks and patches, answers lookups of alias lists, ducks and radverbs
 * across them, and drives each bank's load from a closed file to a playable state. Banks stand in
 * g_sb.banks in the order they were added, and lookups by id walk them from the newest back, so a
 * later bank hides an older one's record. Patches are arrays of words that the metadata tables
 * turn into writes on those records; they run when a patch, a bank or the globals record arrives.
 * SND_BankUpdate must be called repeatedly: it pumps the asset reads and moves banks from state to
 * state until it returns true. The id lookups, the alias caches and the patch list share one
 * critical section.
 */
#include "sound/snd_banks.h"

#include <atomic>
#include <cstring>

#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "sound/sd_driver.h"
#include "sound/snd_asset_bank.h"
#include "sound/snd_core.h"
#include "sound/snd_log.h"
#include "sound/snd_tables.h"
#include "sound/snd_util.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"

// The same thread enters this section twice on some paths, for example from SNDL_AddPatch through
// SND_ApplyPatch down to SND_FindDuck, so the lock has to stay re-entrant.
enum : int {
    CRITSECT_SOUND_BANK = 11,
};

// Ends a chain in the alias index. A bank may hold at most 65535 lists, whose highest index is
// 65534, so a real index can't equal the end mark.
enum : uint16_t {
    SND_INDEX_END = 0xFFFF,
};

// ---------------------------------------------------------------------------------------------
// Metadata tables
// ---------------------------------------------------------------------------------------------

#define ALIAS_FIELD(name, member, type, min, max) {name, offsetof(SndAlias, member), type, min, max}
// For bit fields the min and max columns carry the width and the shift instead of a range. The
// macro fixes type 9, which the rows on flags0 use; the rows on flags1 are written out by hand
// with type 10. SND_WriteField treats both types alike.
#define ALIAS_BITS(name, member, width, shift) {name, offsetof(SndAlias, member), 9, width, shift}

// A patch names a field by its row number here, not by its text, so moving, inserting or removing
// a row redirects existing patch data to other members. The same holds for the tables below.
static const SndFieldInfo s_aliasFields[] = {
    ALIAS_FIELD("VolMin", volMin, 5, 0, 1),
    ALIAS_FIELD("VolMax", volMax, 5, 0, 1),
    ALIAS_FIELD("PitchMin", pitchMin, 7, -2400, 1200),
    ALIAS_FIELD("PitchMax", pitchMax, 7, -2400, 1200),
    ALIAS_FIELD("DistMin", distMin, 16, 0, 131070),
    ALIAS_FIELD("DistMaxDry", distMaxDry, 16, 0, 131070),
    ALIAS_FIELD("DistMaxWet", distMaxWet, 16, 0, 131070),
    ALIAS_FIELD("Probability", probability, 11, 0, 1),
    ALIAS_FIELD("EnvelopMin", envelopMin, 16, 0, 131070),
    ALIAS_FIELD("EnvelopMax", envelopMax, 16, 0, 131070),
    ALIAS_FIELD("EnvelopPercent", envelopPercent, 5, 0, 1),
    ALIAS_FIELD("CenterSend", centerSend, 5, 0, 1),
    ALIAS_FIELD("ReverbSend", reverbSend, 5, 0, 1),
    ALIAS_FIELD("StartDelay", startDelay, 14, 0, 65535),
    ALIAS_FIELD("PriorityThresholdMin", priorityThresholdMin, 11, 0, 1),
    ALIAS_FIELD("PriorityThresholdMax", priorityThresholdMax, 11, 0, 1),
    ALIAS_FIELD("OcclusionLevel", occlusionLevel, 11, 0, 1),
    ALIAS_FIELD("FluxTime", fluxTime, 14, 0, 65535),
    ALIAS_FIELD("Duck", duck, 8, 0, 0),
    ALIAS_FIELD("PriorityMin", minPriority, 12, 0, 128),
    ALIAS_FIELD("PriorityMax", maxPriority, 12, 0, 128),
    ALIAS_FIELD("LimitCount", limitCount, 12, 0, 128),
    ALIAS_FIELD("EntityLimitCount", entityLimitCount, 12, 0, 128),
    {"DryMinCurve", offsetof(SndAlias, flags1), 10, 6, 14},
    {"DryMaxCurve", offsetof(SndAlias, flags1), 10, 6, 2},
    {"WetMinCurve", offsetof(SndAlias, flags1), 10, 6, 20},
    {"WetMaxCurve", offsetof(SndAlias, flags1), 10, 6, 8},
    ALIAS_FIELD("Pan", pan, 15, 0, 255),
    ALIAS_FIELD("SnapshotGroup", snapshotGroup, 15, 0, 255),
    ALIAS_FIELD("ContextType", contextType, 8, 0, 0),
    ALIAS_FIELD("ContextValue", contextValue, 8, 0, 0),
    ALIAS_FIELD("FadeIn", fadeIn, 13, 0, 32767),
    ALIAS_FIELD("FadeOut", fadeOut, 13, 0, 32767),
    ALIAS_FIELD("StopOnPlay", stopOnPlay, 8, 0, 0),
    ALIAS_FIELD("DopplerScale", dopplerScale, 13, -100, 100),
    ALIAS_FIELD("FutzPatch", futzPatch, 8, 0, 0),
    ALIAS_BITS("LimitType", flags0, 2, 25),
    ALIAS_BITS("EntityLimitType", flags0, 2, 27),
    ALIAS_BITS("RandomizeType", flags0, 3, 29),
    ALIAS_BITS("FluxType", flags0, 3, 22),
    ALIAS_BITS("Storage", flags0, 2, 15),
    ALIAS_BITS("VolumeGroup", flags0, 5, 17),
    ALIAS_BITS("DistanceLpf", flags0, 1, 2),
    ALIAS_BITS("Doppler", flags0, 1, 3),
    ALIAS_BITS("IsBig", flags0, 1, 4),
    ALIAS_BITS("Looping", flags0, 1, 0),
    ALIAS_BITS("PanType", flags0, 1, 1),
    ALIAS_BITS("IsMusic", flags0, 1, 6),
    ALIAS_BITS("Timescale", flags0, 1, 8),
    ALIAS_BITS("Pauseable", flags0, 1, 5),
    ALIAS_BITS("StopOnEntDeath", flags0, 1, 7),
    ALIAS_BITS("Bus", flags0, 4, 11),
    ALIAS_BITS("VoiceLimit", flags0, 1, 9),
    ALIAS_BITS("IgnoreMaxDist", flags0, 1, 10),
    {"NeverPlayTwice", offsetof(SndAlias, flags1), 10, 1, 0},
    {"IsCinematic", offsetof(SndAlias, flags1), 10, 1, 27},
};
// Pins the row count, because the row numbers are the column numbers that patches carry.
static_assert(sizeof(s_aliasFields) / sizeof(s_aliasFields[0]) == 56);

// A name takes two rows in these tables: the string itself (type 0, which patches leave alone) and
// the id (type 8, a 32-bit word).
static const SndFieldInfo s_groupFields[] = {
    {"name", offsetof(SndVolumeGroup, name), 0, 0, 0},
    {"name", offsetof(SndVolumeGroup, id), 8, 0, 0},
    {"attenuationSp", offsetof(SndVolumeGroup, attenuationSp), 5, 0, 100},
    {"attenuationMp", offsetof(SndVolumeGroup, attenuationMp), 5, 0, 100},
    {"category", offsetof(SndVolumeGroup, category), 3, 0, 3},
    {"parent", offsetof(SndVolumeGroup, parentName), 0, 0, 0},
};

// A point is two 4-byte values, x then y, so point 2 has x2 at byte 16 and y2 at byte 20 of
// points. Only the x rows can be patched: type 6, used for y, is ignored by SND_WriteField.
#define CURVE_POINT(n) {"x" #n, offsetof(SndCurve, points) + (n) * 8, 1, 0, 1}, {"y" #n, offsetof(SndCurve, points) + (n) * 8 + 4, 6, 0, 100}

static const SndFieldInfo s_curveFields[] = {
    {"name", offsetof(SndCurve, name), 0, 0, 0}, {"name", offsetof(SndCurve, id), 8, 0, 0},
    CURVE_POINT(0), CURVE_POINT(1), CURVE_POINT(2), CURVE_POINT(3),
    CURVE_POINT(4), CURVE_POINT(5), CURVE_POINT(6), CURVE_POINT(7),
};

static const SndFieldInfo s_panFields[] = {
    {"name", offsetof(SndPan, name), 0, 0, 0},     {"name", offsetof(SndPan, id), 8, 0, 0},
    {"front", offsetof(SndPan, front), 6, 0, 100}, {"back", offsetof(SndPan, back), 6, 0, 100},
    {"center", offsetof(SndPan, center), 6, 0, 100}, {"lfe", offsetof(SndPan, lfe), 6, 0, 100},
    {"left", offsetof(SndPan, left), 6, 0, 100},   {"right", offsetof(SndPan, right), 6, 0, 100},
};

static const SndFieldInfo s_duckGroupFields[] = {
    {"name", offsetof(SndDuckGroup, name), 0, 0, 0},
    {"name", offsetof(SndDuckGroup, id), 8, 0, 0},
};

static const SndFieldInfo s_duckFields[] = {
    {"name", offsetof(SndDuck, name), 0, 0, 0},
    {"name", offsetof(SndDuck, id), 8, 0, 0},
    {"fadeIn", offsetof(SndDuck, fadeIn), 1, 0, 30},
    {"fadeInCurve", offsetof(SndDuck, fadeInCurve), 8, 0, 0},
    {"fadeOut", offsetof(SndDuck, fadeOut), 1, 0, 30},
    {"fadeOutCurve", offsetof(SndDuck, fadeOutCurve), 8, 0, 0},
    {"distance", offsetof(SndDuck, distance), 1, 0, 65535},
    {"startDelay", offsetof(SndDuck, startDelay), 1, 0, 65535},
    {"length", offsetof(SndDuck, length), 1, 0, 65535},
    {"updateWhilePaused", offsetof(SndDuck, updateWhilePaused), 3, 0, 1},
};

static const SndFieldInfo s_contextFields[] = {
    {"type", offsetof(SndContext, type), 8, 0, 0},
    {"value", offsetof(SndContext, values), 8, 0, 0},
};

#define RADVERB_FIELD(member, min, max) {#member, offsetof(SndRadverb, member), 1, min, max}

static const SndFieldInfo s_radverbFields[] = {
    {"name", offsetof(SndRadverb, name), 0, 0, 0},
    {"name", offsetof(SndRadverb, id), 8, 0, 0},
    RADVERB_FIELD(smoothing, 0, 1),
    RADVERB_FIELD(earlyTime, 0, 1),
    RADVERB_FIELD(lateTime, 0, 1),
    RADVERB_FIELD(earlyGain, 0, 4),
    RADVERB_FIELD(lateGain, 0, 4),
    RADVERB_FIELD(earlyLpf, 0, 1),
    RADVERB_FIELD(lateLpf, 0, 1),
    RADVERB_FIELD(inputLpf, 0, 1),
    RADVERB_FIELD(dampLpf, 0, 1),
    RADVERB_FIELD(wallReflect, 0, 1),
    RADVERB_FIELD(dryGain, 0, 1),
    RADVERB_FIELD(earlySize, 0.1f, 16),
    RADVERB_FIELD(lateSize, 0.1f, 16),
    RADVERB_FIELD(diffusion, 0, 1),
    RADVERB_FIELD(returnGain, 0, 4),
    RADVERB_FIELD(returnHighpass, 0, 1),
};

// index counts 4-byte slots in SndMaster::settings, so index 16 lies 64 bytes into the array.
#define MASTER_FIELD(index, name, min, max) {name, offsetof(SndMaster, settings) + (index) * 4, 1, min, max}
#define MASTER_SWITCH(index, name) {name, offsetof(SndMaster, settings) + (index) * 4, 2, 0, 1}
// Takes four slots in a row: switch, gain, frequency and Q. The next band must start at index + 4.
#define MASTER_BAND(index, band)                                                                            \
    MASTER_SWITCH(index, band "E"), MASTER_FIELD(index + 1, band "G", -60, 12),                               \
        MASTER_FIELD(index + 2, band "F", 20, 10000), MASTER_FIELD(index + 3, band "Q", 0.1f, 16)
// Takes seven slots in a row, so the stage at 17 ends at 23 and the next one starts at 24.
#define MASTER_DYNAMICS(index, stage)                                                                       \
    MASTER_SWITCH(index, stage "E"), MASTER_FIELD(index + 1, stage "PG", 0, 16),                              \
        MASTER_FIELD(index + 2, stage "MG", 0, 16), MASTER_FIELD(index + 3, stage "T", 0.01f, 1),             \
        MASTER_FIELD(index + 4, stage "R", 0.1f, 100), MASTER_FIELD(index + 5, stage "TA", 0, 4),             \
        MASTER_FIELD(index + 6, stage "TR", 0, 4)

// The slots run from 0 to 50 without a gap: four bands (0 to 15), eqG (16), two dynamics stages
// (17 to 30), then the bus gains and switches. With the two name rows that makes the 53 asserted
// below.
static const SndFieldInfo s_masterFields[] = {
    {"name", offsetof(SndMaster, name), 0, 0, 0},
    {"name", offsetof(SndMaster, id), 8, 0, 0},
    MASTER_BAND(0, "low"),
    MASTER_BAND(4, "peak1"),
    MASTER_BAND(8, "peak2"),
    MASTER_BAND(12, "hi"),
    MASTER_FIELD(16, "eqG", 0, 16),
    MASTER_DYNAMICS(17, "comp"),
    MASTER_DYNAMICS(24, "limit"),
    MASTER_FIELD(31, "BusReverbG", 0, 12),
    MASTER_FIELD(32, "BusFxG", 0, 12),
    MASTER_FIELD(33, "BusVoiceG", 0, 12),
    MASTER_FIELD(34, "BusPfutzG", 0, 12),
    MASTER_FIELD(35, "BusHdrfxG", 0, 12),
    MASTER_FIELD(36, "BusUiG", 0, 12),
    MASTER_FIELD(37, "BusMusicG", 0, 12),
    MASTER_FIELD(38, "BusMovieG", 0, 12),
    MASTER_FIELD(39, "BusVcsG", 0, 12),
    MASTER_SWITCH(40, "BusReverbE"),
    MASTER_SWITCH(41, "BusFxE"),
    MASTER_SWITCH(42, "BusVoiceE"),
    MASTER_SWITCH(43, "BusPfutzE"),
    MASTER_SWITCH(44, "BusHdrfxE"),
    MASTER_SWITCH(45, "BusUiE"),
    MASTER_SWITCH(46, "BusMusicE"),
    MASTER_SWITCH(47, "BusMovieE"),
    MASTER_SWITCH(48, "hdrFxCompE"),
    MASTER_SWITCH(49, "voiceEqE"),
    MASTER_SWITCH(50, "voiceCompE"),
};
static_assert(sizeof(s_masterFields) / sizeof(s_masterFields[0]) == 53);

// Row order and memory order differ for the times: the third value comes first, then the first and
// the second. Patch columns follow the rows.
static const SndFieldInfo s_voiceDuckFields[] = {
    {"Name", offsetof(SndSidechainDuck, name), 0, 0, 0},
    {"Name", offsetof(SndSidechainDuck, id), 8, 0, 0},
    {"G", offsetof(SndSidechainDuck, g), 1, -60, 12},
    {"F", offsetof(SndSidechainDuck, f), 1, 20, 15000},
    {"Q", offsetof(SndSidechainDuck, q), 1, 0.5f, 30},
    {"times2", offsetof(SndSidechainDuck, times) + 8, 1, 0, 100},
    {"times0", offsetof(SndSidechainDuck, times), 1, 0, 100},
    {"times1", offsetof(SndSidechainDuck, times) + 4, 1, 0, 100},
};

// The offset of 0 is a filler. SND_PatchDuckGroupValue picks the array element from the duck
// group's index and takes only the range from this row, as it does for the Lpf row.
static const SndFieldInfo s_duckAttenFields[] = {{"Attenuation", 0, 1, 0, 100}};
static const SndFieldInfo s_duckLpfFields[] = {{"Lpf", 0, 1, 0, 100}};

#define METADATA_TABLE(name, fields) {name, fields, sizeof(fields) / sizeof(fields[0])}

// Indexed by the table number in the upper half of a patch record's first word, so the order is
// part of the patch format and must agree with the SND_TABLE_ constants below.
const SndMetadataTable g_sndMetadataTables[SND_TABLE_COUNT] = {
    METADATA_TABLE("alias", s_aliasFields),
    METADATA_TABLE("group", s_groupFields),
    METADATA_TABLE("curve", s_curveFields),
    METADATA_TABLE("pan", s_panFields),
    METADATA_TABLE("duck_group", s_duckGroupFields),
    METADATA_TABLE("duck", s_duckFields),
    METADATA_TABLE("context", s_contextFields),
    METADATA_TABLE("radverb", s_radverbFields),
    METADATA_TABLE("master", s_masterFields),
    METADATA_TABLE("voice_duck", s_voiceDuckFields),
    METADATA_TABLE("duck_atten_value", s_duckAttenFields),
    METADATA_TABLE("duck_lpf_value", s_duckLpfFields),
};

// Positions in g_sndMetadataTables. Numbers 4 (duck_group) and 9 (voice_duck) have no constant
// because SND_PatchRecord finds no target for them.
enum : uint32_t {
    SND_TABLE_ALIAS = 0,
    SND_TABLE_GROUP = 1,
    SND_TABLE_CURVE = 2,
    SND_TABLE_PAN = 3,
    SND_TABLE_DUCK = 5,
    SND_TABLE_CONTEXT = 6,
    SND_TABLE_RADVERB = 7,
    SND_TABLE_MASTER = 8,
    SND_TABLE_DUCK_ATTEN = 10,
    SND_TABLE_DUCK_LPF = 11,
};

// ---------------------------------------------------------------------------------------------
// Alias lookups
// ---------------------------------------------------------------------------------------------

// The list of id in one bank through its hash index, whatever the bank's state. The walk is
// bounded by the bank's size, so a chain that loops ends.
static SndAliasList *SND_FindInBank(const SndBankAsset *bank, uint32_t id)
{
    // An empty bank has no index to walk, and the modulo below would divide by zero.
    if (!bank->aliasCount)
        return nullptr;
    // Hash slot and list number are separate things: with 100 lists, id 1234 starts at slot 34,
    // whose value names the list to compare and whose next names the slot to try after it.
    uint32_t index = id % bank->aliasCount;
    for (uint32_t steps = 0; steps <= bank->aliasCount && index != SND_INDEX_END; ++steps) {
        const SndAliasIndexEntry &entry = bank->aliasIndex[index];
        // The range checks are repeated here because SND_BankIsSound uses this walk while it is
        // still checking the index, before the later entries have been looked at.
        if (entry.value >= bank->aliasCount)
            return nullptr;
        SndAliasList *list = &bank->alias[entry.value];
        if (list->id == id)
            return list;
        index = entry.next;
        if (index != SND_INDEX_END && index >= bank->aliasCount)
            return nullptr;
    }
    return nullptr;
}

// A streamed list can be used before its bank has finished loading; other lists have to wait for
// the loaded state. The first variant's storage decides for the whole list.
static bool SND_ListPlayable(const SndBankAsset *bank, const SndAliasList *list)
{
    return bank->state == SND_BANK_LOADED ||
           (list->count > 0 && SND_AliasStorage(&list->head[0]) == SND_STORAGE_STREAMED);
}

SndAliasList *SND_BankAliasLookup(uint32_t id)
{
    const SndProfileScope profile("SND_BankAliasLookup");
    SndAliasList *found = nullptr;
    Sys_EnterCriticalSection(CRITSECT_SOUND_BANK);
    for (uint32_t i = 0; i < g_sb.bankCount && !found; ++i) {
        // Newest bank first. A list that can't be played yet doesn't end the search, so an older
        // bank's list with the same id serves until the newer one is ready.
        const SndBankAsset *bank = g_sb.banks[g_sb.bankCount - 1 - i];
        SndAliasList *list = SND_FindInBank(bank, id);
        if (list && SND_ListPlayable(bank, list))
            found = list;
    }
    Sys_LeaveCriticalSection(CRITSECT_SOUND_BANK);
    return found;
}

// The alias cache holds pointers into the banks' own lists, so it must be emptied before a bank's
// memory goes. Zero marks a free slot in both caches.
static void SND_ClearAliasCaches()
{
    Sys_EnterCriticalSection(CRITSECT_SOUND_BANK);
    memset(g_sb.aliasCache, 0, sizeof(g_sb.aliasCache));
    memset(g_sb.missingCache, 0, sizeof(g_sb.missingCache));
    Sys_LeaveCriticalSection(CRITSECT_SOUND_BANK);
}

// A direct-mapped cache in front of SND_BankAliasLookup, with a second table of ids that were not
// found, so that repeated requests for a missing alias don't search every bank again.
SndAliasList *SND_BankAliasLookupCached(uint32_t id)
{
    ASSERT((SND_Active()));
    // An id of 0 would match a free cache slot and be counted as a hit.
    if (!id)
        return nullptr;
    // The mask works as a modulo only while the cache size is a power of two. With 1024 slots, id
    // 0x12345 goes to slot 0x345, and another id with the same low ten bits replaces it there.
    const uint32_t slot = id & (SND_ALIAS_CACHE_SIZE - 1);
    Sys_EnterCriticalSection(CRITSECT_SOUND_BANK);
    SndAliasList *list = nullptr;
    if (g_sb.aliasCache[slot].id == id) {
        ++g_sb.cacheHits;
        list = g_sb.aliasCache[slot].list;
    } else {
        ++g_sb.cacheMisses;
        if (g_sb.aliasCache[slot].id)
            ++g_sb.cacheCollisions;
        if (g_sb.missingCache[slot] != id) {
            // Enters the critical section a second time on this thread.
            list = SND_BankAliasLookup(id);
            if (list)
                g_sb.aliasCache[slot] = {id, list};
            else
                g_sb.missingCache[slot] = id;
        }
    }
    Sys_LeaveCriticalSection(CRITSECT_SOUND_BANK);
    return list;
}

// Stricter than the lookup by id: an empty list counts as not found, so callers may read head[0]
// of the result without a check of their own.
SndAliasList *SND_FindAliasListByName(const char *name)
{
    if (!SND_Active() || !name || !*name)
        return nullptr;
    const uint32_t id = SND_HashName(name);
    SndAliasList *list = id ? SND_BankAliasLookup(id) : nullptr;
    if (!list || list->count <= 0)
        return nullptr;
    // Two names that share a hash: the one asked for is not loaded.
    if (list->name && I_stricmp(list->name, name) != 0)
        return nullptr;
    return list;
}

// Returns the list as the bank holds it, which may have no variants; check count before reading
// head.
SndAliasList *SND_FindAliasListById(uint32_t id)
{
    return SND_Active() ? SND_BankAliasLookup(id) : nullptr;
}

bool SND_IsAliasLooping(const char *name)
{
    const SndAliasList *list = SND_FindAliasListByName(name);
    return list && SND_AliasIsLooping(&list->head[0]);
}

// Together with SND_GetAliasListByIndex this numbers all lists in one row, bank after bank in
// registration order. Removing a bank shifts the numbers of the lists behind it.
int SND_GetAliasCount()
{
    int count = 0;
    for (const SndBankAsset *bank : g_sb.banks) {
        if (bank)
            count += static_cast<int>(bank->aliasCount);
    }
    return count;
}

// Takes each bank's count off the index until it falls inside a bank: with banks of 100 and 50
// lists, index 120 is list 20 of the second. A negative index, or one past the end, gives null.
SndAliasList *SND_GetAliasListByIndex(int index)
{
    for (SndBankAsset *bank : g_sb.banks) {
        if (!bank || index < 0)
            continue;
        if (static_cast<uint32_t>(index) < bank->aliasCount)
            return &bank->alias[index];
        index -= static_cast<int>(bank->aliasCount);
    }
    return nullptr;
}

// The id comes back even when no bank has the alias; a failed lookup is only logged, and only
// while sound is active.
uint32_t SND_GetAliasId(const char *name)
{
    const uint32_t id = SND_HashName(name);
    if (id && SND_Active() && !SND_FindAliasListById(id))
        SND_LogAliasName(name, id);
    return id;
}

bool SND_AliasExists(const char *name)
{
    return SND_FindAliasListByName(name) != nullptr;
}

// Gives -1 for an unknown name, 0 when a variant has no asset id, and otherwise the longest
// variant in milliseconds with a margin. It is also 0 when none of the assets can be found.
int SND_GetAliasKnownLength(const char *name)
{
    const uint32_t id = SND_HashName(name);
    if (!id)
        return -1;
    const SndAliasList *list = SND_FindAliasListByName(name);
    if (!list)
        return -1;
    int longest = 0;
    const int count = list->count < SND_MAX_VARIANTS ? list->count : SND_MAX_VARIANTS;
    for (int v = 0; v < count; ++v) {
        const SndAlias *alias = &list->head[v];
        if (!alias->assetId)
            return 0;
        SndAssetBankEntry entry;
        int handle;
        const uint8_t *data;
        // The margin depends on where the asset is found: 500 ms for streamed, 250 ms for loaded.
        // A streamed variant of 1200 ms and a loaded one of 1600 ms count as 1700 and 1850, so the
        // answer is 1850.
        int length;
        if (SND_AssetBankFindEntry(alias->assetId, true, &entry, &handle))
            length = static_cast<int>(SND_AssetBankEntryLengthMs(&entry)) + 500;
        else if (SND_AssetBankFindLoaded(alias->assetId, &entry, &data))
            length = static_cast<int>(SND_AssetBankEntryLengthMs(&entry)) + 250;
        else
            continue;
        if (length > longest)
            longest = length;
    }
    return longest;
}

// Walks the banks oldest first, unlike the lookups by id, and returns 0 when no bank maps the
// script id.
uint32_t SND_GetAliasIdFromScriptId(uint32_t scriptId)
{
    const SndProfileScope profile("SND_GetAliasIdFromScriptId");
    for (const SndBankAsset *bank : g_sb.banks) {
        for (uint32_t i = 0; bank && bank->scriptIdLookup && i < bank->scriptIdCount; ++i) {
            if (bank->scriptIdLookup[i].scriptId == scriptId)
                return bank->scriptIdLookup[i].aliasId;
        }
    }
    return 0;
}

// Linear search for a record by id, newest bank first. The records callback gives a bank's array
// and its length, so one search serves every record type that has an id member; a null array is
// skipped.
template <class T, class Fn> static T *SND_FindInBanks(uint32_t id, Fn records)
{
    T *found = nullptr;
    Sys_EnterCriticalSection(CRITSECT_SOUND_BANK);
    for (uint32_t i = 0; i < g_sb.bankCount && !found; ++i) {
        uint32_t count = 0;
        T *array = records(g_sb.banks[g_sb.bankCount - 1 - i], &count);
        for (uint32_t r = 0; array && r < count && !found; ++r) {
            if (array[r].id == id)
                found = &array[r];
        }
    }
    Sys_LeaveCriticalSection(CRITSECT_SOUND_BANK);
    return found;
}

static SndDuck *SND_BankDucks(SndBankAsset *bank, uint32_t *count)
{
    *count = bank->duckCount;
    return bank->ducks;
}

static SndRadverb *SND_BankRadverbs(SndBankAsset *bank, uint32_t *count)
{
    *count = bank->radverbCount;
    return bank->radverbs;
}

SndDuck *SND_FindDuck(uint32_t id)
{
    return SND_FindInBanks<SndDuck>(id, SND_BankDucks);
}

SndRadverb *SND_FindRadverb(uint32_t id)
{
    return SND_FindInBanks<SndRadverb>(id, SND_BankRadverbs);
}

// Can still return null, when no registered bank holds the default radverb either.
SndRadverb *SND_FindRadverbOrDefault(uint32_t id)
{
    if (SndRadverb *radverb = SND_FindRadverb(id))
        return radverb;
    return SND_FindRadverb(g_snd.defaultId);
}

float SND_GetBankLoadProgress()
{
    return g_sb.loadProgress;
}

// ---------------------------------------------------------------------------------------------
// Patches
// ---------------------------------------------------------------------------------------------

static void SND_WriteField(uint8_t *record, const SndFieldInfo &field, uint32_t v)
{
    // v is the 16-bit value of a patch word. The field's type decides whether it is scaled, stored
    // as it is or merged into a bit field.
    uint8_t *at = record + field.offset;
    switch (field.type) {
    case 1: {
        // Spreads 0 to 65535 over the field's range: for a range of 0 to 30, v of 0 gives 0, 32768
        // gives about 15 and 65535 gives 30.
        const float value = field.min + (field.max - field.min) * static_cast<float>(v) / 65535.0f;
        memcpy(at, &value, sizeof(value));
        break;
    }
    case 2:
    case 3:
    case 4:
    case 8:
        memcpy(at, &v, sizeof(v));
        break;
    // These members are stored in 16 bits and take the value unscaled; the range in the table is
    // not applied.
    case 5:
    case 7:
    case 13:
    case 14:
    case 16: {
        const uint16_t value = static_cast<uint16_t>(v);
        memcpy(at, &value, sizeof(value));
        break;
    }
    case 9:
    case 10: {
        // For bit fields min is the width and max the shift. VolumeGroup has width 5 and shift 17,
        // so the mask is 0x3E0000 and v of 3 becomes 0x60000.
        const uint32_t width = static_cast<uint32_t>(field.min);
        const uint32_t shift = static_cast<uint32_t>(field.max);
        const uint32_t mask = ((1u << width) - 1u) << shift;
        uint32_t word;
        memcpy(&word, at, sizeof(word));
        // Replaces only the field's own bits, since the other flags share the word. Bits of v
        // beyond the width are cut off by the mask.
        word = (word & ~mask) | ((v << shift) & mask);
        memcpy(at, &word, sizeof(word));
        break;
    }
    case 11:
    case 12:
    case 15:
        *at = static_cast<uint8_t>(v);
        break;
    default:
        break; // strings, curve y values and pan gains are not patched
    }
}

// The bank-held record of a patch's key: the bank being added, else the newest registered one.
template <class T> static T *SND_PatchBankTarget(uint32_t key, SndBankAsset *onlyBank, T *(*find)(uint32_t),
                                                 T *(*records)(SndBankAsset *, uint32_t *))
{
    // A bank being added is not yet counted in bankCount, so find would miss it and could return
    // an older bank's record with the same id.
    if (!onlyBank)
        return find(key);
    uint32_t count = 0;
    T *array = records(onlyBank, &count);
    for (uint32_t r = 0; array && r < count; ++r) {
        if (array[r].id == key)
            return &array[r];
    }
    return nullptr;
}

// Ignores the load state, unlike SND_BankAliasLookup: alias records can be patched while the
// bank's sound data is still being read. Without onlyBank only the newest list with the key is
// changed.
static SndAliasList *SND_PatchAliasTarget(uint32_t key, SndBankAsset *onlyBank)
{
    if (onlyBank)
        return SND_FindInBank(onlyBank, key);
    for (uint32_t i = 0; i < g_sb.bankCount; ++i) {
        if (SndAliasList *list = SND_FindInBank(g_sb.banks[g_sb.bankCount - 1 - i], key))
            return list;
    }
    return nullptr;
}

// Only ducks and radverbs are kept per bank and honour onlyBank. The other tables go through their
// own lookups, so adding a bank writes their patched values once more, which changes nothing
// because patches store absolute values.
static uint8_t *SND_PatchRecord(uint32_t table, uint32_t key, SndBankAsset *onlyBank)
{
    switch (table) {
    case SND_TABLE_GROUP:
        return reinterpret_cast<uint8_t *>(SND_FindGroupById(key));
    case SND_TABLE_CURVE:
        return reinterpret_cast<uint8_t *>(SND_FindCurveById(key));
    case SND_TABLE_PAN:
        return reinterpret_cast<uint8_t *>(SND_FindPanById(key));
    case SND_TABLE_DUCK:
        return reinterpret_cast<uint8_t *>(SND_PatchBankTarget(key, onlyBank, SND_FindDuck, SND_BankDucks));
    case SND_TABLE_CONTEXT:
        return reinterpret_cast<uint8_t *>(SND_FindContextById(key));
    case SND_TABLE_RADVERB:
        return reinterpret_cast<uint8_t *>(SND_PatchBankTarget(key, onlyBank, SND_FindRadverb, SND_BankRadverbs));
    case SND_TABLE_MASTER:
        return reinterpret_cast<uint8_t *>(SND_FindMasterById(key));
    default:
        return nullptr; // duck groups and voice ducks have no target
    }
}

static void SND_PatchDuckGroupValue(uint32_t table, uint32_t key, SndBankAsset *onlyBank, const SndFieldInfo &field,
                                    uint32_t v, uint32_t groupId)
{
    // Attenuation and lpf are arrays with one element per duck group, so the target needs both the
    // duck and the group. If either is unknown, or the duck lacks the array, the value is dropped.
    SndDuck *duck = SND_PatchBankTarget(key, onlyBank, SND_FindDuck, SND_BankDucks);
    const int group = SND_FindDuckGroupIndex(groupId);
    if (!duck || group < 0 || group >= SND_DUCK_GROUPS)
        return;
    float *values = table == SND_TABLE_DUCK_ATTEN ? duck->attenuation : duck->lpf;
    // The scaled value is a percentage and is stored as a fraction: v of 65535 becomes 100 and
    // then 1.0.
    if (values)
        values[group] = (field.min + (field.max - field.min) * static_cast<float>(v) / 65535.0f) / 100.0f;
}

// Writes one value to its target. groupId comes with each assignment but matters only for the two
// duck value tables.
static void SND_PatchAssign(uint32_t table, uint32_t key, SndBankAsset *onlyBank, uint32_t column, uint32_t v,
                            uint32_t groupId)
{
    const SndFieldInfo &field = g_sndMetadataTables[table].fields[column];
    if (table == SND_TABLE_ALIAS) {
        SndAliasList *list = SND_PatchAliasTarget(key, onlyBank);
        // An alias patch changes every variant of the list, since the key names the list and not a
        // variant.
        const int count = list && list->head ? (list->count < SND_MAX_VARIANTS ? list->count : SND_MAX_VARIANTS) : 0;
        for (int i = 0; i < count; ++i)
            SND_WriteField(reinterpret_cast<uint8_t *>(&list->head[i]), field, v);
    } else if (table == SND_TABLE_DUCK_ATTEN || table == SND_TABLE_DUCK_LPF) {
        SND_PatchDuckGroupValue(table, key, onlyBank, field, v, groupId);
    } else if (uint8_t *record = SND_PatchRecord(table, key, onlyBank)) {
        SND_WriteField(record, field, v);
    }
}

// Patch data comes from fast files: every word is read inside the element count, and a record
// that does not fit ends the walk.
void SND_ApplyPatch(const SndPatch *patch, SndBankAsset *onlyBank)
{
    // A record is a word with table and assignment count, a key, then two words per assignment:
    // column and value, then group id. For example 0x00050001, key, 0x0002FFFF, group means table
    // 5 (duck), one assignment, column 2 (fadeIn), value 65535, which sets fadeIn to 30.
    const uint32_t *elements = patch->elements;
    const uint32_t count = elements ? patch->elementCount : 0;
    uint32_t i = 0;
    while (i + 1 < count) {
        const uint32_t table = elements[i] >> 16;
        const uint32_t n = elements[i] & 0xFFFF;
        const uint32_t key = elements[i + 1];
        i += 2;
        // Without a known table the fields can't be interpreted, so the walk ends here.
        if (table >= SND_TABLE_COUNT)
            return;
        const uint32_t fieldCount = g_sndMetadataTables[table].fieldCount;
        for (uint32_t a = 0; a < n; ++a) {
            if (i >= count)
                return;
            const uint32_t column = elements[i] >> 16;
            const uint32_t v = elements[i] & 0xFFFF;
            // A column the table doesn't have moves the walk on by one word, not two, and still
            // uses up one of the n assignments.
            if (column >= fieldCount) {
                ++i;
                continue;
            }
            if (i + 1 >= count)
                return;
            SND_PatchAssign(table, key, onlyBank, column, v, elements[i + 1]);
            i += 2;
        }
    }
}

// Runs the patches in the order they were added, so where two set the same field the later one
// wins.
static void SND_ApplyAllPatches(SndBankAsset *onlyBank)
{
    for (uint32_t p = 0; p < g_sb.patchCount; ++p) {
        if (g_sb.patches[p])
            SND_ApplyPatch(g_sb.patches[p], onlyBank);
    }
}

// ---------------------------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------------------------

// A bank's lists and index come from a fast file: every index and chain must stay inside the
// bank and every list must be found through the index.
static bool SND_BankIsSound(const SndBankAsset *bank)
{
    // Keeps every list index below the end mark 0xFFFF.
    if (bank->aliasCount > SND_INDEX_END)
        return false;
    if (bank->aliasCount && (!bank->alias || !bank->aliasIndex))
        return false;
    if ((bank->duckCount && !bank->ducks) || (bank->radverbCount && !bank->radverbs) ||
        (bank->scriptIdCount && !bank->scriptIdLookup))
        return false;
    for (uint32_t i = 0; i < bank->aliasCount; ++i) {
        const SndAliasIndexEntry &entry = bank->aliasIndex[i];
        if (entry.value >= bank->aliasCount || (entry.next != SND_INDEX_END && entry.next >= bank->aliasCount))
            return false;
        const SndAliasList &list = bank->alias[i];
        if (list.count < 0 || list.count > SND_MAX_VARIANTS || (list.count && !list.head))
            return false;
        // Looking up the list's own id proves that its chain reaches it. It also turns away banks
        // in which two lists share an id, because the search can return only one of them.
        if (SND_FindInBank(bank, list.id) != &list)
            return false;
    }
    return true;
}

// -1 stands for no open file and no entries in the shared pool.
static void SND_ResetBankFile(SndAssetBankFile *file)
{
    file->handle = -1;
    file->entryPoolIndex = -1;
    file->indicesLoaded = 0;
    file->entriesRead = 0;
}

// Voices playing a variant of the bank's lists stop before the bank goes; true when one did.
static bool SND_StopBankVoices(const SndBankAsset *bank)
{
    bool stopped = false;
    for (int v = 0; v < SND_MAX_VOICES; ++v) {
        const SndAlias *alias = g_snd.voice[v].alias;
        // A voice belongs to the bank when its alias pointer lies inside one of the bank's variant
        // arrays, so the test needs no link from voice to bank. A list with a count of 0 matches
        // nothing.
        if (SND_IsVoiceFree(v) || !alias)
            continue;
        for (uint32_t i = 0; i < bank->aliasCount; ++i) {
            const SndAliasList &list = bank->alias[i];
            if (alias >= list.head && alias < list.head + list.count) {
                SND_StopVoice(v);
                stopped = true;
                break;
            }
        }
    }
    return stopped;
}

// Registers a bank for loading; opening files and reading is left to SND_BankUpdate. It returns
// false without registering when the bank is null, all 32 places are taken or its index fails the
// checks.
bool SNDL_AddBank(SndBankAsset *bank)
{
    const SndProfileScope profile("SNDL_AddBank");
    // While this is set, SND_BankUpdate holds the progress at 0 and steps no bank. It is set even
    // when the bank is then refused.
    g_sb.bankAdded = 1;
    if (!bank)
        return false;
    if (g_sb.bankCount >= SND_BANK_MAX) {
        Com_PrintError(CON_CHANNEL_SOUND, "SOUND ERROR: too many sound banks, %s not loaded\n", bank->name);
        return false;
    }
    if (!SND_BankIsSound(bank)) {
        Com_PrintError(CON_CHANNEL_SOUND, "SOUND ERROR: sound bank %s has a bad alias index\n", bank->name);
        return false;
    }
    // The record arrives as the fast file wrote it: it starts new, with no file open.
    bank->state = SND_BANK_NEW;
    // Cleared together with the state, because SND_StepBank would otherwise act on a leftover
    // error or wait for a read that was never issued.
    bank->readPending = 0;
    bank->readError = 0;
    bank->loadedAssets.loadedCount = 0;
    SND_ResetBankFile(&bank->streamAssetBank);
    SND_ResetBankFile(&bank->loadAssetBank);

    Sys_EnterCriticalSection(CRITSECT_SOUND_BANK);
    // Several loops walk the whole array and test for null instead of stopping at bankCount, so
    // the unused slots must be null.
    if (!g_sb.bankCount)
        memset(g_sb.banks, 0, sizeof(g_sb.banks));
    g_sb.banks[g_sb.bankCount] = bank;
    // The patches are written before bankCount goes up, so lookups limited by that count first see
    // the bank with its patched values.
    SND_ApplyAllPatches(bank);
    Sys_LeaveCriticalSection(CRITSECT_SOUND_BANK);
    // Makes the bank visible to the lookups that walk up to bankCount.
    ++g_sb.bankCount;
    return true;
}

// Takes the bank out in stages: cached pointers, voices, ducks and emitter references go first,
// then its place in the list, then its reads and files. Afterwards the caller may release the
// bank's memory. A bank that isn't registered is left alone.
void SNDL_RemoveBank(SndBankAsset *bank)
{
    const SndProfileScope profile("SNDL_RemoveBank");
    SND_ClearAliasCaches();
    Sys_EnterCriticalSection(CRITSECT_SOUND_BANK);
    uint32_t slot = 0;
    while (slot < g_sb.bankCount && g_sb.banks[slot] != bank)
        ++slot;
    if (slot == g_sb.bankCount) {
        Sys_LeaveCriticalSection(CRITSECT_SOUND_BANK);
        return;
    }
    const bool voicesStopped = SND_StopBankVoices(bank);
    SND_StopBankDucks(bank);
    SND_ForgetEmitterAliasLists(bank);
    // Closes the gap by shifting instead of swapping in the last bank, because the order decides
    // which bank wins a lookup.
    for (uint32_t i = slot; i + 1 < g_sb.bankCount; ++i)
        g_sb.banks[i] = g_sb.banks[i + 1];
    --g_sb.bankCount;
    g_sb.banks[g_sb.bankCount] = nullptr;
    Sys_LeaveCriticalSection(CRITSECT_SOUND_BANK);
    // A mix pass already running may still read a stopped voice's data: the driver applies the
    // stops before the bank's memory goes.
    if (voicesStopped)
        SD_Sync();

    // Reads must end before the files are closed, since they use the file handle and write into
    // the bank's memory.
    SND_AssetBankAbandonReads(bank);
    if (g_sb.sequentialReadInProgress == bank)
        g_sb.sequentialReadInProgress = nullptr;
    SND_AssetBankCloseFile(&bank->streamAssetBank);
    SND_AssetBankCloseFile(&bank->loadAssetBank);
}

bool SNDL_AddPatch(SndPatch *patch)
{
    const SndProfileScope profile("SNDL_AddPatch");
    if (!patch)
        return false;
    Sys_EnterCriticalSection(CRITSECT_SOUND_BANK);
    // The test is made inside the lock, so it has to be left before the error is printed and the
    // function returns.
    if (g_sb.patchCount >= SND_PATCH_MAX) {
        Sys_LeaveCriticalSection(CRITSECT_SOUND_BANK);
        Com_PrintError(CON_CHANNEL_SOUND, "SOUND ERROR: too many sound patches, %s not applied\n", patch->name);
        return false;
    }
    if (!g_sb.patchCount)
        memset(g_sb.patches, 0, sizeof(g_sb.patches));
    g_sb.patches[g_sb.patchCount++] = patch;
    // Without the globals record the patch only waits in the list; SNDL_AddGlobals applies the
    // whole list once the record arrives.
    if (g_snd.global_constants)
        SND_ApplyPatch(patch, nullptr);
    Sys_LeaveCriticalSection(CRITSECT_SOUND_BANK);
    return true;
}

// Only takes the patch off the list, so it is no longer applied to new banks or globals. Values it
// has already written stay as they are. The rest keep their order, on which the later-wins rule
// rests.
void SNDL_RemovePatch(SndPatch *patch)
{
    const SndProfileScope profile("SNDL_RemovePatch");
    Sys_EnterCriticalSection(CRITSECT_SOUND_BANK);
    for (uint32_t slot = 0; slot < g_sb.patchCount; ++slot) {
        if (g_sb.patches[slot] != patch)
            continue;
        for (uint32_t i = slot; i + 1 < g_sb.patchCount; ++i)
            g_sb.patches[i] = g_sb.patches[i + 1];
        g_sb.patches[--g_sb.patchCount] = nullptr;
        break;
    }
    Sys_LeaveCriticalSection(CRITSECT_SOUND_BANK);
}

void SNDL_AddGlobals(SndDriverGlobals *globals)
{
    const SndProfileScope profile("SNDL_AddGlobals");
    // Fast files decide what arrives: a second record takes the place of the first.
    g_snd.global_constants = globals;
    Sys_EnterCriticalSection(CRITSECT_SOUND_BANK);
    // A new globals record has no patched values yet, so every patch is run again. Bank records
    // just receive the same values once more.
    SND_ApplyAllPatches(nullptr);
    Sys_LeaveCriticalSection(CRITSECT_SOUND_BANK);
}

void SNDL_RemoveGlobals(SndDriverGlobals *globals)
{
    const SndProfileScope profile("SNDL_RemoveGlobals");
    // If a second record has already replaced this one, removing the first must not clear the
    // pointer to the newer one.
    if (g_snd.global_constants == globals)
        g_snd.global_constants = nullptr;
}

// Clears only the played bit of each variant in every registered bank; the curve settings and
// other flags in the same word are kept.
void SNDL_ResetAliases()
{
    const SndProfileScope profile("SNDL_ResetAliases");
    for (const SndBankAsset *bank : g_sb.banks) {
        for (uint32_t l = 0; bank && l < bank->aliasCount; ++l) {
            const SndAliasList &list = bank->alias[l];
            for (int32_t v = 0; v < list.count; ++v)
                list.head[v].flags1 &= ~(1u << SND_ALIAS_PLAYED_SHIFT);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The load state machine
// ---------------------------------------------------------------------------------------------

static void SND_ReleaseReader(const SndBankAsset *bank)
{
    // Does nothing unless this bank holds the reader, so it can't take the turn away from another
    // bank.
    if (g_sb.sequentialReadInProgress == bank)
        g_sb.sequentialReadInProgress = nullptr;
}

static void SND_NotifyBankLoaded()
{
    // Sent for failed banks as well as loaded ones, but not before the command queue has been set
    // up.
    if (g_snd.queues.command_init)
        SND_BankLoadedNotify();
}

static void SND_FailBank(SndBankAsset *bank)
{
    // The state, the reads and the files are all settled before Com_Error is raised, so no open
    // file or running read is left if control doesn't come back. Giving up the reader lets the
    // next new bank start.
    bank->state = SND_BANK_FAILED;
    SND_ReleaseReader(bank);
    SND_AssetBankAbandonReads(bank);
    SND_AssetBankCloseFile(&bank->streamAssetBank);
    SND_AssetBankCloseFile(&bank->loadAssetBank);
    SND_NotifyBankLoaded();
    Com_Error(ERR_DROP, "ERROR: sound bank failed to load %s. You have a build problem.\n", bank->name);
}

static bool SND_BankReadPending(const SndBankAsset *bank)
{
    // The flag is cleared by an asynchronous read, so it is loaded atomically. The cast is there
    // because atomic_ref<uint8_t> needs a reference that isn't const.
    return std::atomic_ref<uint8_t>(const_cast<uint8_t &>(bank->readPending)).load() != 0;
}

static void SND_BankLoaded(SndBankAsset *bank)
{
    bank->state = SND_BANK_LOADED;
    SND_NotifyBankLoaded();
}

static void SND_StepNew(SndBankAsset *bank)
{
    // One bank at a time goes through the header and entry-table reads. The others stay new and
    // try again on a later update, until the holder has its last entry table or fails.
    if (g_sb.sequentialReadInProgress && g_sb.sequentialReadInProgress != bank)
        return;
    g_sb.sequentialReadInProgress = bank;
    SND_ResetBankFile(&bank->streamAssetBank);
    SND_ResetBankFile(&bank->loadAssetBank);
    if (!SND_AssetBankOpenFile(bank, &bank->streamAssetBank, true))
        SND_FailBank(bank);
    bank->state = SND_BANK_STREAM_HEADER;
}

// The header has arrived: checked, then the entry table is asked for.
static void SND_StepHeader(SndBankAsset *bank, SndAssetBankFile *file, SndBankState next)
{
    // Serves both files of a bank; next is the state that waits for the entry table of the file
    // given here.
    if (!SND_AssetBankCheckHeader(file) || !SND_AssetBankRequestEntries(bank, file))
        SND_FailBank(bank);
    bank->state = next;
}

static void SND_StepStreamEntries(SndBankAsset *bank)
{
    if (!SND_AssetBankCheckEntries(&bank->streamAssetBank))
        SND_FailBank(bank);
    // The streamed file comes first. A bank without a loaded file is complete at this point, while
    // one that has it keeps the reader and goes through the same header and entry steps again.
    if (bank->hasLoadedFile) {
        if (!SND_AssetBankOpenFile(bank, &bank->loadAssetBank, false))
            SND_FailBank(bank);
        bank->state = SND_BANK_LOADED_HEADER;
        return;
    }
    SND_BankLoaded(bank);
    SND_ReleaseReader(bank);
}

static void SND_StepLoadedEntries(SndBankAsset *bank)
{
    // The last sequential read of this bank is over, so another bank may begin opening its files
    // while this one's assets are still to be loaded.
    SND_ReleaseReader(bank);
    if (!SND_AssetBankCheckEntries(&bank->loadAssetBank))
        SND_FailBank(bank);
    bank->state = SND_BANK_ENTRIES_READY;
}

static void SND_StepBank(SndBankAsset *bank)
{
    // The usual path is new, stream header, stream entries, loaded header, loaded entries, entries
    // ready, loading assets, loaded. One call takes at most one of these steps, and the four
    // header and entry states stay put while a read is pending.
    const int32_t state = bank->state;
    if (state == SND_BANK_LOADED || state == SND_BANK_FAILED)
        return;
    // Checked before any state's own work, so a failed read never gets as far as the header or
    // entry checks.
    if (std::atomic_ref<uint8_t>(bank->readError).load())
        SND_FailBank(bank);
    const bool waiting = SND_BankReadPending(bank);
    switch (state) {
    case SND_BANK_NEW:
        SND_StepNew(bank);
        break;
    case SND_BANK_STREAM_HEADER:
        if (!waiting)
            SND_StepHeader(bank, &bank->streamAssetBank, SND_BANK_STREAM_ENTRIES);
        break;
    case SND_BANK_STREAM_ENTRIES:
        if (!waiting)
            SND_StepStreamEntries(bank);
        break;
    case SND_BANK_LOADED_HEADER:
        if (!waiting)
            SND_StepHeader(bank, &bank->loadAssetBank, SND_BANK_LOADED_ENTRIES);
        break;
    case SND_BANK_LOADED_ENTRIES:
        if (!waiting)
            SND_StepLoadedEntries(bank);
        break;
    case SND_BANK_ENTRIES_READY:
        // Queues the bank's asset reads. They are moved on by SND_AssetBankPumpReads, not by this
        // state machine.
        SND_AssetBankBuildLoadedList(bank);
        bank->state = SND_BANK_LOADING_ASSETS;
        break;
    case SND_BANK_LOADING_ASSETS:
        // Also true at once for a bank whose list has no entries.
        if (static_cast<uint32_t>(bank->loadedAssets.loadedCount) == bank->loadedAssets.entryCount)
            SND_BankLoaded(bank);
        break;
    default:
        // A state no step leads to: the bank cannot load.
        SND_FailBank(bank);
        break;
    }
}

// Steps every bank (skipping or taking only those in the entries-ready state); true when one
// changed state, after printing the change.
static bool SND_StepBanks(bool entriesReady, bool all)
{
    for (SndBankAsset *bank : g_sb.banks) {
        if (!bank)
            continue;
        const int32_t before = bank->state;
        // With all set the filter is off and entriesReady only decides whether the pass stops at
        // the first change.
        if (!all && (before == SND_BANK_ENTRIES_READY) != entriesReady)
            continue;
        SND_StepBank(bank);
        if (bank->state != before) {
            Com_Printf(CON_CHANNEL_SOUND, "SOUND load state for %s changed from %d to %d\n", bank->name, before,
                       bank->state);
            // The entries-ready pass goes on to the remaining banks, so all of them can queue
            // their assets in one update, and it always ends with false.
            if (!entriesReady)
                return true;
        }
    }
    return false;
}

static void SND_UpdateLoadProgress()
{
    // Both sums start at 1, so the division is defined with nothing to load and the result is then
    // 1.0. With 30 of 99 assets loaded it gives 31 / 100, or 0.31.
    uint64_t loaded = 1;
    uint64_t total = 1;
    for (const SndBankAsset *bank : g_sb.banks) {
        if (!bank)
            continue;
        loaded += static_cast<uint32_t>(bank->loadedAssets.loadedCount);
        total += bank->loadedAssets.entryCount;
    }
    g_sb.loadProgress = static_cast<float>(loaded) / static_cast<float>(total);
}

// Returns true, with bankUpdateDone set, once every bank is loaded or failed and no state changed
// during the call. With no banks registered that is the case at once.
bool SND_BankUpdate()
{
    const SndProfileScope profile("SND_BankUpdate");
    g_snd.bankUpdateDone = 0;
    if (!g_sb.bankCount) {
        g_snd.bankUpdateDone = 1;
        return true;
    }
    if (g_sb.bankAdded) {
        g_sb.loadProgress = 0.0f;
        return false;
    }
    // Runs before the steps, so reads that have just finished can already count for the banks that
    // are loading assets.
    SND_AssetBankPumpReads();
    // Banks whose entries are ready wait until a call in which no other bank changes state, so
    // asset loading starts only after those steps.
    if (SND_StepBanks(false, false))
        return false;
    SND_StepBanks(true, false);
    // Comes after the entries-ready pass, so assets listed in this call are already part of the
    // total.
    SND_UpdateLoadProgress();
    // A last pass over every bank picks up those that can finish right away, such as one that has
    // just listed no assets. A change here still asks for another call.
    if (SND_StepBanks(false, true))
        return false;
    for (const SndBankAsset *bank : g_sb.banks) {
        // A failed bank counts as finished; otherwise one bad bank would keep the update from ever
        // completing.
        if (bank && bank->state != SND_BANK_LOADED && bank->state != SND_BANK_FAILED)
            return false;
    }
    g_snd.bankUpdateDone = 1;
    return true;
}
