/*
 * Holds each local controller's stats block, its backup and its class sets, and reads and writes
 * members of them through DDL search states. A controller has no stats until LiveStorage_SetStats
 * or LiveStorage_StartOfflineStats marks them present; until then LiveStorage_GetStatsBuffer gives
 * null and the readers fall back to zero, empty text or false. Most accessors work in two steps:
 * resolve a path from the root of the current mode's stats DDL to a state, then apply that state
 * to the buffer. State and buffer must therefore belong to the same layout.
 */
#include "ddl/livestats_storage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bgame/bg_emblems.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "client/cl_challenges.h"
#include "client/cl_rank.h"
#include "ddl/livestats.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"

namespace {

const char *const CLASS_SETS_DDL_NAME = "ddl_mp/class_sets.ddl";
// Indexed by statIndex_t, so the order must follow that enum.
const char *const s_statNames[] = {"RANKXP", "PLEVEL", "RANK", "SCORE"};

// The present marks decide whether a block may be used; the bytes of an absent block can be left
// over from earlier stats. The class sets are sized at run time from their own DDL and do not
// depend on present.
struct ControllerStats {
    uint8_t stats[LIVESTATS_BUFFER_SIZE];
    bool present;
    // The copy kept for a failed stats write; where the stats service keeps it is not specified.
    uint8_t backup[LIVESTATS_BUFFER_SIZE];
    bool backupPresent;
    std::vector<uint8_t> classSets;
    bool classSetsChanged;
};

ControllerStats s_controllers[LIVESTATS_MAX_CONTROLLERS];

// Turns a controller number into its record, or null when out of range. The functions below rely
// on it as their range check.
ControllerStats *Controller(int controller)
{
    return controller >= 0 && controller < LIVESTATS_MAX_CONTROLLERS ? &s_controllers[controller] : nullptr;
}

// Looked up on every call, so the layout follows the session mode. A state resolved before a mode
// change still describes the earlier layout.
const ddlDef_t *StatsDDL()
{
    return DDL_FindDef(Com_SessionMode_IsZombiesGame() ? "ddl_zm/stats.ddl" : LIVESTATS_DDL_NAME);
}

bool MoveToPlayerStat(ddlState_t *state, const char *stat)
{
    ddlState_t root;
    return LiveStats_GetStatsDDLState(&root) && DDL_MoveToPath(&root, state, 3, "PlayerStatsList", stat, "statValue");
}

// "leagueCacLoadouts" in a league match, "customMatchCacLoadouts" in a private one, else
// "CacLoadouts".
const char *CACListName()
{
    if (Com_GameMode_IsMode(GAMEMODE_LEAGUE_MATCH))
        return "leagueCacLoadouts";
    if (Com_GameMode_IsMode(GAMEMODE_PRIVATE_MATCH))
        return "customMatchCacLoadouts";
    return "CacLoadouts";
}

// Sets the buffer last, once the list has been found, so a null root->buffer is the mark of
// failure and callers test that alone. On an early return for a null buffer or missing DDL the
// state stays zeroed.
void RootAt(cacRoot *root, uint8_t *buffer, const char *list)
{
    root->buffer = nullptr;
    std::memset(&root->rootState, 0, sizeof(root->rootState));
    ddlState_t stats;
    if (!buffer || !LiveStats_GetStatsDDLState(&stats) || !DDL_MoveToPath(&stats, &root->rootState, 1, list))
        return;
    root->buffer = buffer;
}

// Resolves list / key / "stats" / stat, plus member when there is one. The number passed to
// DDL_MoveToPath must equal the count of names after it, hence the two calls. The key is not
// checked here; the callers that take it as text refuse null first.
bool MoveToStat(ddlState_t *state, const char *list, const char *key, const char *stat, const char *member)
{
    ddlState_t root;
    if (!stat || !*stat || !LiveStats_GetStatsDDLState(&root))
        return false;
    return member ? DDL_MoveToPath(&root, state, 5, list, key, "stats", stat, member)
                  : DDL_MoveToPath(&root, state, 4, list, key, "stats", stat);
}

} // namespace

// One counter for all controllers. Its value has no meaning of its own; a reader keeps the last
// number seen and compares for a difference.
int g_statsVersion;

void LiveStats_Init()
{
    Dvar_RegisterBool("tu8_useClassSets", false, 0, "Keep the custom classes in class sets");
    // An unsigned stat that would go below zero stops at zero.
    Dvar_RegisterBool("fixNegativeLosses", true, 0, "Keep unsigned stats from wrapping below zero");
    // The unlockables read the stats DDL's layout: without it nothing of them can be used.
    if (StatsDDL())
        BG_UnlockablesInit();
    // Ranks and their tokens name the unlock types the unlockables have just read; challenges name
    // their items and groups.
    CL_LoadRankTable();
    // The tier table is loaded for zombies alone, after the rank table and before the challenges.
    if (Com_SessionMode_IsZombiesGame())
        CL_LoadRankTierTable();
    CL_LoadChallengeTables();
}

bool LiveStats_GetStatsDDLState(ddlState_t *state)
{
    const ddlDef_t *ddl = StatsDDL();
    if (!ddl)
        return false;
    DDL_GetRootState(state, ddl);
    return true;
}

bool LiveStorage_SetStats(int controller, const uint8_t *stats, int size)
{
    ControllerStats *c = Controller(controller);
    const ddlDef_t *ddl = StatsDDL();
    // The size is checked before the content, so a blob larger than the block is refused without
    // being examined. A refused blob leaves the present stats and the version as they were.
    if (!c || !ddl || size > LIVESTATS_BUFFER_SIZE || !DDL_CheckBuffer(stats, size, ddl))
        return false;
    // Clearing the whole block first keeps the tail of longer, older stats from showing behind a
    // shorter blob. The source must not be this same block, which is wiped before the copy; the
    // backup is a separate array.
    std::memset(c->stats, 0, sizeof(c->stats));
    std::memcpy(c->stats, stats, size);
    c->present = true;
    ++g_statsVersion;
    // Comes after the copy and the present mark, so the new stats can already be fetched when the
    // locks are refreshed.
    BG_EmblemsRefreshChallengeLocks(controller);
    return true;
}

// Drops the marks and the class sets but leaves the stats bytes in place. Both ways of making
// stats present again zero the block first, so the old values do not return.
void LiveStorage_ClearStats(int controller)
{
    if (ControllerStats *c = Controller(controller)) {
        c->present = false;
        c->backupPresent = false;
        ++g_statsVersion;
        c->classSets.clear();
        c->classSetsChanged = false;
    }
}

void LiveStorage_StartOfflineStats(int controller)
{
    ControllerStats *c = Controller(controller);
    // Stats already held are kept, so a repeated call does not wipe progress.
    if (!c || c->present)
        return;
    std::memset(c->stats, 0, sizeof(c->stats));
    c->present = true;
    ++g_statsVersion;
}

void LiveStats_ResetStats(int controller)
{
    ControllerStats *c = Controller(controller);
    if (!c || !c->present)
        return;
    std::memset(c->stats, 0, sizeof(c->stats));
    // Zeroed in place, so the size and earlier pointers stay good. Class sets that were never
    // created are not marked as changed.
    std::fill(c->classSets.begin(), c->classSets.end(), 0);
    c->classSetsChanged = !c->classSets.empty();
    ++g_statsVersion;
}

// Replaces the previous backup. Without present stats nothing is copied and an older backup stays;
// LiveStats_ResetStats leaves it alone too, while LiveStorage_ClearStats drops it.
void LiveStorage_WriteBackupStats(int controller)
{
    ControllerStats *c = Controller(controller);
    if (!c || !c->present)
        return;
    std::memcpy(c->backup, c->stats, sizeof(c->backup));
    c->backupPresent = true;
}

const uint8_t *LiveStorage_GetBackupStats(int controller)
{
    const ControllerStats *c = Controller(controller);
    return c && c->backupPresent ? c->backup : nullptr;
}

bool LiveStorage_DoWeHaveStats(int controller)
{
    const ControllerStats *c = Controller(controller);
    return c && c->present;
}

// The common gate to the stats bytes: a bad controller, absent stats or a location other than
// STATS_LOCATION_NORMAL gives null. The pointer leads to the live block, not a copy, so writes
// through it take effect at once.
uint8_t *LiveStorage_GetStatsBuffer(int controller, int statsLocation)
{
    ControllerStats *c = Controller(controller);
    return c && c->present && statsLocation == STATS_LOCATION_NORMAL ? c->stats : nullptr;
}

int LiveStats_GetStatOrZero(int controller, const ddlState_t *state, int statsLocation)
{
    const uint8_t *stats = LiveStorage_GetStatsBuffer(controller, statsLocation);
    if (!stats || !state || !state->member)
        return 0;
    return static_cast<int>(DDL_GetUInt(state, stats));
}

// The stat must be 0 to 3, since it indexes s_statNames directly; STAT_PLEVEL (1), for example,
// reads PlayerStatsList / PLEVEL / statValue.
int LiveStats_GetIntStat(int stat, const uint8_t *stats)
{
    ASSERT(stat >= STAT_RANKXP && stat <= STAT_SCORE);
    ddlState_t state;
    if (!stats || !MoveToPlayerStat(&state, s_statNames[stat]))
        return 0;
    return static_cast<int>(DDL_GetUInt(&state, stats));
}

int LiveStats_GetPrestigeLevel(int controller)
{
    return LiveStats_GetIntStat(STAT_PLEVEL, LiveStorage_GetStatsBuffer(controller, STATS_LOCATION_NORMAL));
}

int LiveStats_GetXp(int controller)
{
    const uint8_t *stats = LiveStorage_GetStatsBuffer(controller, STATS_LOCATION_NORMAL);
    return stats ? CL_GetRankForXp(LiveStats_GetIntStat(STAT_RANKXP, stats)) : 0;
}

int LiveStats_GetCurrency(int controller)
{
    const uint8_t *stats = LiveStorage_GetStatsBuffer(controller, STATS_LOCATION_NORMAL);
    ddlState_t state;
    if (!stats || !MoveToPlayerStat(&state, "VRNPOINTS"))
        return 0;
    return static_cast<int>(DDL_GetUInt(&state, stats));
}

bool LiveStats_CheckClassVersion(int controller)
{
    cacRoot root;
    LiveStats_GetCACRoot(&root, controller, STATS_LOCATION_NORMAL);
    ddlState_t version;
    if (!root.buffer || !DDL_MoveToName(&root.rootState, "loadoutVersion", &version))
        return false;
    const dvar_t *current = Dvar_FindVar("classVersionNumber");
    // Without the dvar the expected version is 0, which a loadoutVersion of 0 then matches.
    return DDL_GetUInt(&version, root.buffer) == static_cast<uint32_t>(current ? Dvar_GetInt(current) : 0);
}

bool LiveStats_MoveToPlayerStat(ddlState_t *state, const char *stat, const char *member)
{
    ddlState_t root;
    if (!stat || !*stat || !LiveStats_GetStatsDDLState(&root))
        return false;
    return member ? DDL_MoveToPath(&root, state, 3, "PlayerStatsList", stat, member)
                  : DDL_MoveToPath(&root, state, 2, "PlayerStatsList", stat);
}

bool LiveStats_MoveToItemStat(ddlState_t *state, int item, const char *stat, const char *member)
{
    // Array elements are addressed by their decimal text: item 37 becomes ItemStats / 37 / stats /
    // stat. Sixteen bytes hold any 32-bit int with sign and terminator.
    char index[16];
    std::snprintf(index, sizeof(index), "%d", item);
    return MoveToStat(state, "ItemStats", index, stat, member);
}

bool LiveStats_MoveToAttachmentStat(ddlState_t *state, const char *attachment, const char *stat, const char *member)
{
    return attachment && MoveToStat(state, "Attachments", attachment, stat, member);
}

bool LiveStats_MoveToGroupStat(ddlState_t *state, const char *group, const char *stat, const char *member)
{
    return group && MoveToStat(state, "GroupStats", group, stat, member);
}

bool LiveStats_MoveToGameTypeStat(ddlState_t *state, const char *gameType, const char *stat, const char *member)
{
    return gameType && MoveToStat(state, "gametypeStats", gameType, stat, member);
}

void LiveStorage_UploadStats(int controller)
{
    // The dedicated server's platform has no storage service to write to.
    (void)controller;
}

bool LiveStats_MoveToUnlocks(ddlState_t *state, int unlockIndex)
{
    char index[16];
    std::snprintf(index, sizeof(index), "%d", unlockIndex);
    ddlState_t root;
    return LiveStats_GetStatsDDLState(&root) && DDL_MoveToPath(&root, state, 2, "unlocks", index);
}

void LiveStats_AddCurrencySpent(int controller, int amount, int reason, int item)
{
    (void)reason;
    (void)item;
    uint8_t *stats = LiveStorage_GetStatsBuffer(controller, STATS_LOCATION_NORMAL);
    ddlState_t state;
    if (!stats || !MoveToPlayerStat(&state, "CURRENCYSPENT"))
        return;
    DDL_SetUInt(&state, DDL_GetUInt(&state, stats) + static_cast<uint32_t>(amount), stats);
}

// In zombies this reports success without touching the stats, so true does not prove that the tag
// was stored.
bool LiveStats_SetClanTagText(int controller, const char *text)
{
    if (Com_SessionMode_IsZombiesGame())
        return true;
    uint8_t *stats = LiveStorage_GetStatsBuffer(controller, STATS_LOCATION_NORMAL);
    if (!stats || !text)
        return false;
    ddlState_t root;
    ddlState_t state;
    if (!LiveStats_GetStatsDDLState(&root) || !DDL_MoveToPath(&root, &state, 2, "clanTagStats", "clanName")) {
        Com_PrintError(CON_CHANNEL_DDL, "DDL: Error could not find clanName member.\n");
        return false;
    }
    // The member holds at most 4 characters.
    char tag[LIVESTATS_CLAN_TAG_SIZE];
    // Cut before comparing: "ABCDEF" becomes "ABCD", and if that is already stored nothing is
    // written and the version stays the same.
    I_strlcpy(tag, text, sizeof(tag));
    const char *current = DDL_GetString(&state, stats);
    if (current && !std::strcmp(current, tag))
        return true;
    if (!DDL_SetString(&state, tag, stats))
        return false;
    ++g_statsVersion;
    return true;
}

void LiveStats_GetCACRoot(cacRoot *root, int controller, int statsLocation)
{
    RootAt(root, LiveStorage_GetStatsBuffer(controller, statsLocation), CACListName());
}

void LiveStats_GetCustomMatchCACRoot(cacRoot *root, int controller)
{
    RootAt(root, LiveStorage_GetStatsBuffer(controller, STATS_LOCATION_NORMAL), "customMatchCacLoadouts");
}

void LiveStats_GetLeagueCACRoot(cacRoot *root, int controller)
{
    RootAt(root, LiveStorage_GetStatsBuffer(controller, STATS_LOCATION_NORMAL), "leagueCacLoadouts");
}

void LiveStats_GetCACRootForBuffer(cacRoot *root, uint8_t *stats)
{
    RootAt(root, stats, CACListName());
}

const ddlDef_t *LiveStats_GetClassSetsDDL()
{
    return DDL_FindDef(CLASS_SETS_DDL_NAME);
}

// Creates the buffer on first use and again whenever its size differs from the DDL's, giving it
// the DDL's initial content. Such a rebuild invalidates pointers handed out earlier, as does
// LiveStorage_ClearStats. It works without present stats.
uint8_t *LiveStats_GetClassSetsBuffer(int controller)
{
    ControllerStats *c = Controller(controller);
    const ddlDef_t *ddl = LiveStats_GetClassSetsDDL();
    if (!c || !ddl)
        return nullptr;
    const int size = DDL_GetBufferSize(ddl);
    if (static_cast<int>(c->classSets.size()) != size) {
        c->classSets.assign(size, 0);
        DDL_InitBuffer(c->classSets.data(), size, ddl);
    }
    return c->classSets.data();
}

void LiveStats_SetClassSetsChanged(int controller, bool changed)
{
    if (ControllerStats *c = Controller(controller))
        c->classSetsChanged = changed;
}

bool LiveStats_AreClassSetsChanged(int controller)
{
    const ControllerStats *c = Controller(controller);
    return c && c->classSetsChanged;
}

// Location 0 is STATS_LOCATION_NORMAL. An unknown name and a controller without stats both give 0,
// so the result cannot tell them from a real zero.
int LiveStats_GetIntPlayerStat(int controllerIndex, const char *statName)
{
    ddlState_t state;
    if (!LiveStats_GetStatsDDLState(&state) || !LiveStats_MoveToPlayerStat(&state, statName, "statValue"))
        return 0;
    return LiveStats_GetStatOrZero(controllerIndex, &state, 0);
}

void LiveStats_IncrementPlayerStat(int controllerIndex, const char *statName)
{
    ddlState_t state;
    uint8_t *stats = LiveStorage_GetStatsBuffer(controllerIndex, STATS_LOCATION_NORMAL);
    if (!stats || !LiveStats_MoveToPlayerStat(&state, statName, "statValue"))
        return;
    // The version moves only when the DDL accepted the write.
    if (DDL_SetUInt(&state, DDL_GetUInt(&state, stats) + 1, stats))
        ++g_statsVersion;
}

uint64_t LiveStats_GetStat64(int controllerIndex, const ddlState_t *state, int statsLocation)
{
    const uint8_t *buffer = LiveStorage_GetStatsBuffer(controllerIndex, statsLocation);
    return buffer ? static_cast<uint64_t>(DDL_GetInt64(state, buffer)) : 0;
}

// Never returns null, so callers can use the text without a check. The state must already stand on
// a text member.
const char *LiveStats_GetStatString(int controllerIndex, const ddlState_t *state, int statsLocation)
{
    const uint8_t *buffer = LiveStorage_GetStatsBuffer(controllerIndex, statsLocation);
    const char *text = buffer ? DDL_GetString(state, buffer) : nullptr;
    return text ? text : "";
}
