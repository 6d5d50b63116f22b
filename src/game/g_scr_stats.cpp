/*
 * Reads and writes players' persistent statistics for scripts and awards rank XP, weapon XP,
 * challenge progress and unlock tokens. A script's arguments are resolved to a position in the
 * stats layout (a ddlState_t), which is then used with the client's stats buffer to read or write
 * the value. Weapon and player stats fan out from one reported event to items, groups,
 * attachments, bonus cards and the match record. XP goes through G_AwardRankXP, which compares the
 * rank before and after and runs RankUp on a change. The last builtins answer campaign questions
 * from the local controller's stats instead of a client's. Many steps rely on Scr_Error not
 * returning, since the code after it uses the value just checked.
 */
#include "game/g_scr_stats.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <utility>
#include <cstdlib>

#include "bgame/bg_unlockable_gunlevels.h"
#include "bgame/bg_unlockable_items.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "client/cl_challenges.h"
#include "client/cl_rank.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "ddl/ddl_runtime.h"
#include "ddl/livestats.h"
#include "ddl/livestats_storage.h"
#include "demo/demo.h"
#include "demo/demo_record.h"
#include "demo/demo_stream.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_callbacks.h"
#include "game/g_scr_scoreinfo.h"
#include "game/g_scr_stats_challenges.h"
#include "live/live_matchrecord.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_client.h"
#include "server/sv_game.h"
#include "server/sv_stats.h"
#include "universal/blackbox.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t INST = SCRIPTINSTANCE_SERVER;

enum : int {
    // The most names a stat path from a script may have: eight pass, nine raise an error in
    // MoveToStatPath.
    MAX_STAT_PATH = 8,
    // The score-info table names a medal's own player stat in its row.
    SCORE_INFO_MEDAL_STAT_COLUMN = 2,
    GAME_MODE_LOCAL = 2,
    GAME_MODE_NO_CHALLENGES = 6,
};

// The switch is off and persistent stats are recorded.
bool Ready(const char *disableDvar)
{
    return !Dvar_IsOnByName(disableDvar) && LiveStats_AreStatsTracked();
}

// Resolves the entity a method was called on and raises the caller's message when it is no player.
// Callers use ent->client afterwards without testing it again.
game_entity_t *StatPlayer(scr_entref_t entref, const char *message)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (!ent->client)
        Scr_Error(INST, message, false);
    return ent;
}

// The types whose stored value has no sign. 64-bit members are left out on purpose of this test's
// users: they are read and written as text, not as script integers.
bool IsUnsigned(int type)
{
    return type == DDL_BYTE_TYPE || type == DDL_SHORT_TYPE || type == DDL_UINT_TYPE;
}

bool IsLeaf(const ddlState_t &state)
{
    // An array without a chosen element is not a single value, so it cannot be read or written as
    // one. A member with an array size of 1 needs no index.
    return state.member && !(state.member->arraySize > 1 && state.arrayIndex < 0);
}

bool IsStringOrInt(unsigned int index)
{
    const int type = Scr_GetType(INST, index);
    return type == VAR_STRING || type == VAR_INTEGER;
}

void RequireStatName(unsigned int index, const char *message)
{
    if (!IsStringOrInt(index))
        Scr_Error(INST, message, false);
}

// Finds PlayerStatsList, then the stat, then its statValue. On false the state must not be used;
// callers differ in whether that is an error, a zero or nothing at all.
bool MoveToPlayerStat(const char *stat, ddlState_t *state)
{
    ddlState_t root;
    return LiveStats_GetStatsDDLState(&root) && DDL_MoveToPath(&root, state, 3, "PlayerStatsList", stat, "statValue");
}

int64_t ReadInteger(const ddlState_t &state, const uint8_t *buffer)
{
    const int64_t raw = DDL_GetInt64(&state, buffer);
    // Restores the sign of a 32-bit signed member: raw 4294967295 becomes -1, while an unsigned
    // member keeps the large value.
    return state.member->type == DDL_INT_TYPE ? static_cast<int32_t>(raw) : raw;
}

// Fixed-point and float members need different accessors; the caller must have made sure that the
// member is one of the two.
float ReadFloat(const ddlState_t &state, const uint8_t *buffer)
{
    return state.member->type == DDL_FIXEDPOINT_TYPE ? DDL_GetFixedPoint(&state, buffer) : DDL_GetFloat(&state, buffer);
}

void WriteFloat(int clientNum, const ddlState_t &state, float value, uint8_t *buffer)
{
    if (state.member->type == DDL_FIXEDPOINT_TYPE)
        DDL_SetFixedPoint(&state, value, buffer);
    else
        DDL_SetFloat(&state, value, buffer);
    // Writing straight into the buffer does not tell the server that anything changed, so the
    // write helpers here pair it with this mark.
    SV_MarkClientStatModified(clientNum, &state);
}

void WriteInteger(int clientNum, const ddlState_t &state, int64_t value, uint8_t *buffer)
{
    DDL_SetInt64(&state, value, buffer);
    SV_MarkClientStatModified(clientNum, &state);
}

int ClientNumOf(const game_entity_t *ent)
{
    return ent->s.number;
}

// For stats that must exist: a missing path is a script error here, where StoredPlayerStat gives
// 0.
int PlayerStatValue(int clientNum, const char *stat)
{
    ddlState_t state;
    if (!MoveToPlayerStat(stat, &state))
        Scr_Error(INST, "GetStatValue: path not found.", false);
    return SV_GetClientStatInt(clientNum, &state);
}

// A stat the layout may lack reads as 0.
int StoredPlayerStat(int clientNum, const char *stat)
{
    ddlState_t state;
    return MoveToPlayerStat(stat, &state) ? SV_GetClientStatInt(clientNum, &state) : 0;
}

// A stat the layout lacks is skipped silently, so callers may set optional stats without asking
// first.
void SetPlayerStat(int clientNum, const char *stat, int value)
{
    ddlState_t state;
    if (MoveToPlayerStat(stat, &state))
        SV_SetClientStat(clientNum, &state, value);
}

const char *PlayerName(const game_entity_t *ent)
{
    return ent->client->sess.cs.name;
}

// A value at the path of all arguments but the last (or all of them).
void MoveToArgsPath(unsigned int count, ddlState_t *state)
{
    MoveToStatPath(0, count, state);
    if (!IsLeaf(*state))
        Scr_Error(INST, "setdstat: trying to set a non leaf member of the ddl", false);
}

void SetStatFromString(int clientNum, const ddlState_t &state, const char *text, uint8_t *buffer)
{
    if (state.member->type == DDL_INT64_TYPE) {
        // Decimal text only: parsing stops at the first character that is no digit, so "12abc"
        // stores 12 and "abc" stores 0.
        WriteInteger(clientNum, state, static_cast<int64_t>(std::strtoull(text, nullptr, 10)), buffer);
    } else if (state.member->type == DDL_STRING_TYPE) {
        DDL_SetString(&state, text, buffer);
        SV_MarkClientStatModified(clientNum, &state);
    } else {
        Scr_Error(INST, "setdstat: member expects a string or 64 bit integer only. For regular integers, don't use quotes.",
                  false);
    }
}

// The unlock tokens of every rank passed on the way up; the number of tokens gained.
int GrantRankTokens(int clientNum, int oldRank, int newRank)
{
    uint8_t *buffer = SV_GetClientStatsBuffer(clientNum);
    int gained = 0;
    // Starts one above the old rank: going from 3 to 5 pays for ranks 4 and 5. When the new rank
    // is not higher, or the client has no stats buffer, nothing is granted.
    for (int rank = oldRank + 1; buffer && rank <= newRank; ++rank) {
        const uint8_t *unlocks = CL_GetRankUnlocks(rank);
        for (int type = 0; unlocks && type < RANK_UNLOCK_TYPES; ++type) {
            ddlState_t state;
            // A type that gives no tokens, or that the layout has no place for, is passed over and
            // is not counted in the total either.
            if (!unlocks[type] || !LiveStats_MoveToUnlocks(&state, type))
                continue;
            WriteInteger(clientNum, state, ReadInteger(state, buffer) + unlocks[type], buffer);
            gained += unlocks[type];
        }
    }
    return gained;
}

// Brings everything that depends on the rank up to date: tokens, the XP limits of the new rank,
// the stored rank and the client's copy of it. The script callback comes last, so a script that
// reads these sees the new values.
void RankUp(game_entity_t *player, int oldRank, int newRank)
{
    const int clientNum = ClientNumOf(player);
    const int tokens = GrantRankTokens(clientNum, oldRank, newRank);
    SetPlayerStat(clientNum, "minxp", CL_GetRankMinXp(newRank));
    SetPlayerStat(clientNum, "maxxp", CL_GetRankMaxXp(newRank));
    SetPlayerStat(clientNum, "rank", newRank);
    player->client->rank = newRank;
    if (!Com_GameMode_IsMode(GAME_MODE_NO_CHALLENGES))
        GScr_RankUp(player, newRank, StoredPlayerStat(clientNum, "PLEVEL"), tokens);
}

// The row a medal's record names in the score-info table.
int MedalRow(uint32_t flags)
{
    // The row number is packed into the flags above other fields, so it is shifted down and then
    // masked.
    return static_cast<int>((flags >> SCORE_INFO_ROW_SHIFT) & SCORE_INFO_ROW_MASK);
}

// A medal is told to the script and counted in the match record; medals and flagged score
// types mark the demo.
void AnnounceScore(game_entity_t *ent, const char *type, uint32_t flags, bool bookmark)
{
    const int clientNum = ClientNumOf(ent);
    const int category = static_cast<int>((flags >> SCORE_INFO_CATEGORY_SHIFT) & SCORE_INFO_CATEGORY_MASK);
    if (flags & SCORE_INFO_MEDAL) {
        GScr_Medal(ent, MedalRow(flags));
        // The match record takes medals from online games on a running server outside zombies; the
        // script callback and the demo bookmark have no such condition.
        if (Com_SessionMode_IsOnlineGame() && Com_IsServerRunning() && !Com_SessionMode_IsZombiesGame())
            MatchRecord_RecordMedal(clientNum, type);
        // A medal gets its bookmark whatever the caller asked for, so the bookmark argument
        // matters for other score types alone.
        Demo_AddDefaultBookmark(DEMO_BOOKMARK_MEDAL, level.time, clientNum, -1, category, 0, 0, 0, 0, 0);
    } else if (bookmark) {
        Demo_AddDefaultBookmark(DEMO_BOOKMARK_SCORE_EVENT, level.time, clientNum, -1, category, 0, 0, 0, 0, 0);
    }
}

// One more of the player stat of that name; a name the layout lacks counts nothing.
void IncrementPlayerStat(int clientNum, const char *stat)
{
    ddlState_t state;
    uint8_t *buffer = SV_GetClientStatsBuffer(clientNum);
    // The name may come from a table cell, which can be empty; such a cell counts nothing.
    if (buffer && stat[0] && MoveToPlayerStat(stat, &state))
        WriteInteger(clientNum, state, ReadInteger(state, buffer) + 1, buffer);
}

// Weapon XP of a score type: an unlocked item of an item group gains it, and every gun level the
// new XP reaches pays its rank XP reward.
void AwardWeaponXP(game_entity_t *ent, const char *weaponName, const char *type, int xp, bool medal)
{
    const int clientNum = ClientNumOf(ent);
    uint8_t *buffer = SV_GetClientStatsBuffer(clientNum);
    const int weapon = BG_FindWeaponIndexForName(weaponName);
    // An unknown weapon name has index 0 and leads to item -1, which the test below turns away
    // before anything is written.
    const int item = weapon ? BG_UnlockablesGetItemIndexForWeapon(BG_MakeWeapon(weapon)) : -1;
    ddlState_t root;
    ddlState_t state;
    if (!buffer || item < 0 || BG_UnlockablesGetItemGroup(item) < 0 || BG_UnlockablesIsItemLockedForStats(buffer, item) ||
        !LiveStats_GetStatsDDLState(&root) || !DDL_MoveToPath(&root, &state, 3, "ItemStats", va("%d", item), "xp"))
        return;
    // The XP must arrive unscaled: weapon XP has its own factor, apart from the one for rank XP.
    const int delta = G_ScaleXP(xp, "scr_gunxpscale");
    const int old = static_cast<int>(ReadInteger(state, buffer));
    WriteInteger(clientNum, state, old + delta, buffer);
    // Read back instead of computed, so that the log and the gun levels go by what the member
    // really holds.
    const int next = static_cast<int>(ReadInteger(state, buffer));
    if (!Com_SessionMode_IsZombiesGame())
        MatchRecord_RecordWeaponStat(clientNum, item, 0, "xp", delta);
    Blackbox_Print(-1, "mpweaponxp",
                   "gametime %d clientnum %d xuid %llu name %s delta %d new %d weapon %s type %s medal %d", level.time,
                   clientNum, static_cast<unsigned long long>(svs.sessionXuids[clientNum]), PlayerName(ent), delta, next,
                   weaponName, type, medal ? 1 : 0);
    if (Dvar_IsOnByName("g_debugWeaponXP"))
        Com_Printf(CON_CHANNEL_DONT_FILTER, "WeaponXP: clientnum %d name %s delta %d new %d weapon %s type %s medal %d\n",
                   clientNum, PlayerName(ent), delta, next, weaponName, type, medal ? 1 : 0);
    // Goes through the levels between the old and the new XP. With levels at 200, 300 and 500, a
    // step from 150 to 320 pays those at 200 and 300 and stops at 500. Starting from the old XP
    // keeps levels already paid from being paid again.
    for (const gunLevelRow *row = BG_UnlockablesGetNextGunLevelRow(item, old); row && row->xp <= next;
         row = BG_UnlockablesGetNextGunLevelRow(item, row->xp)) {
        // The reward goes through the normal rank path, so a gun level can itself cause a rank-up.
        G_AwardRankXP(ent, row->value);
        GScr_GunChallengeComplete(ent, row->value, row->attachment, item, row->level);
        G_MarkItemAttachmentUnlocked(clientNum, item, row->attachment);
        // The last gun level: the item is fully levelled.
        if (!BG_UnlockablesGetNextGunLevelRow(item, row->xp)) {
            G_CompleteItemMaxLevel(ent, item);
            G_CheckItemMastery(ent, item);
        }
    }
}

} // namespace

// Walks the layout from its root, one script argument per step, starting at argument first. The
// result is stored only after the last step succeeds, so a failed path leaves the caller's state
// alone. With a count of 0 it yields the root.
void MoveToStatPath(unsigned int first, unsigned int count, ddlState_t *state)
{
    if (count > MAX_STAT_PATH)
        Scr_Error(INST, "get/setdstat: path is too deep.", false);
    ddlState_t at;
    if (!LiveStats_GetStatsDDLState(&at))
        Scr_Error(INST, "MoveToStatPath could not build stat path.", false);
    for (unsigned int i = first; i < first + count; ++i) {
        if (!IsStringOrInt(i))
            Scr_Error(INST, "get/setdstat: Expected strings or integers only.", false);
        // An integer argument is turned into its decimal text, so 3 picks the element named "3";
        // that is how scripts index arrays.
        const char *name = Scr_GetType(INST, i) == VAR_INTEGER ? va("%i", Scr_GetInt(INST, i)) : Scr_GetString(INST, i);
        if (!DDL_MoveToName(&at, name, &at))
            Scr_Error(INST, "MoveToStatPath could not build stat path.", false);
    }
    *state = at;
}

// Reads the amount to add as an integer and as a float at once, because it is the type of the
// stat, not of the argument, that decides which one is used.
statDelta_t G_GetStatDeltaArg(unsigned int deltaIndex)
{
    const int deltaType = Scr_GetType(INST, deltaIndex);
    if (deltaType != VAR_FLOAT && deltaType != VAR_INTEGER)
        Scr_Error(INST, "addweaponstat: Expected floats or integers only.", false);
    if (deltaType == VAR_FLOAT)
        return {true, Scr_GetFloatAsInt(INST, deltaIndex), Scr_GetFloat(INST, deltaIndex)};
    return {false, Scr_GetInt(INST, deltaIndex), static_cast<float>(Scr_GetInt(INST, deltaIndex))};
}

// Adds an amount to one stat and returns the value before and after together with the member's
// type. The state must point at a single value; a whole array is refused.
statAddResult_t G_AddStatDelta(int clientNum, const ddlState_t *state, statDelta_t delta)
{
    uint8_t *buffer = SV_GetClientStatsBuffer(clientNum);
    if (!state->member || !buffer)
        Scr_Error(INST, "AddWeaponStat: Invalid state.", false);
    if (!IsLeaf(*state))
        Scr_Error(INST, "AddWeaponStat: trying to set a non leaf member of the ddl", false);
    const int type = state->member->type;
    statAddResult_t result = {0, 0, type};
    // Integer members take the delta's integer part, even if the script passed a float.
    if (IsUnsigned(type) || type == DDL_INT_TYPE) {
        const int64_t amount = delta.i;
        result.before = ReadInteger(*state, buffer);
        result.after = result.before + amount;
        // Taking more from an unsigned stat than it holds would wrap to a huge number. With
        // fixNegativeLosses on, 3 minus 5 is stored as 0.
        if (IsUnsigned(type) && Dvar_IsOnByName("fixNegativeLosses", true) && amount < 0 && -amount > result.before)
            result.after = 0;
        WriteInteger(clientNum, *state, result.after, buffer);
        // Read again after the write, so the result shows what the member could hold and not what
        // was asked for.
        result.after = ReadInteger(*state, buffer);
    } else if (type == DDL_FLOAT_TYPE || type == DDL_FIXEDPOINT_TYPE) {
        const float before = ReadFloat(*state, buffer);
        WriteFloat(clientNum, *state, before + delta.f, buffer);
        // The results are whole numbers, cut toward zero: 1.75 plus 0.5 is stored as 2.25 but
        // reported as 1 before and 2 after.
        result.before = static_cast<int64_t>(before);
        result.after = static_cast<int64_t>(ReadFloat(*state, buffer));
    } else {
        // Strings and 64-bit integers end up here: they cannot be added to.
        Scr_Error(INST, "AddWeaponStat: stat type undefined", false);
    }
    return result;
}

statAddResult_t G_AddToStat(int clientNum, const ddlState_t *state, unsigned int deltaIndex)
{
    return G_AddStatDelta(clientNum, state, G_GetStatDeltaArg(deltaIndex));
}

// Applies a factor below 1 and rounds to the nearest whole number: 25 at 0.5 gives 12.5 + 0.5 =
// 13. A factor dvar that does not exist counts as 1.
int G_ScaleXP(int amount, const char *factorDvar)
{
    const dvar_t *dvar = Dvar_FindVar(factorDvar);
    const float factor = dvar ? Dvar_GetFloat(dvar) : 1.0f;
    // No bonus-XP mask is given by the online layer here: a bonus factor of 1 or more applies to nobody.
    if (factor >= 1.0f)
        return amount;
    return static_cast<int>(static_cast<float>(amount) * factor + 0.5f);
}

// Adds rank XP to the player's stored total and handles the change of rank that follows. It does
// nothing while stats are switched off or not tracked, so callers need not check that themselves.
void G_AwardRankXP(game_entity_t *player, int xp)
{
    if (Dvar_IsOnByName("scr_disableSetDStat") || !LiveStats_AreStatsTracked())
        return;
    const int clientNum = ClientNumOf(player);
    ddlState_t state;
    if (!MoveToPlayerStat("RANKXP", &state))
        return;
    const int64_t old = SV_GetClientStatInt(clientNum, &state);
    // The lower of the two limits wins. With 900 XP, a cap of 1000 and an award of 250, the total
    // becomes 1000. The sum is made in 64 bits so that it cannot overflow before it is capped.
    const int64_t cap = std::min<int64_t>(CL_GetMaxRankXp(), Dvar_GetIntByName("scr_rankXpCap", INT_MAX));
    const int64_t next = std::min<int64_t>(old + xp, cap);
    SV_SetClientStat(clientNum, &state, next);
    // The log gives the award as requested, so near the cap the delta can be larger than the real
    // gain.
    Blackbox_Print(-1, "mpxp", "gametime %d clientnum %d xuid %llu name %s delta %d new %d", level.time, clientNum,
                   static_cast<unsigned long long>(svs.sessionXuids[clientNum]), PlayerName(player), xp,
                   static_cast<int>(next));
    if (Dvar_IsOnByName("g_debugRankXP"))
        Com_Printf(CON_CHANNEL_DONT_FILTER, "RankXP: clientnum %d name %s delta %d new %d\n", clientNum,
                   PlayerName(player), xp, static_cast<int>(next));
    // The ranks are worked out from the two totals, not from the stored rank, so one large award
    // can pass several ranks in a single RankUp.
    const int oldRank = CL_GetRankForXp(static_cast<int>(old));
    const int newRank = CL_GetRankForXp(static_cast<int>(next));
    if (newRank != oldRank)
        RankUp(player, oldRank, newRank);
}

void GScr_GetDStat(scr_entref_t entref)
{
    const game_entity_t *ent = StatPlayer(entref, "getdstat: entity must be a player entity");
    // These sessions have no persistent stats to show: the answer is 0, and the path is not even
    // looked at.
    if (Com_SessionMode_IsMode(SESSIONMODE_SYSTEMLINK) || Com_GameMode_IsMode(GAME_MODE_LOCAL)) {
        Scr_AddInt(INST, 0);
        return;
    }
    ddlState_t state;
    // Every argument is part of the path here, as there is no value at the end.
    MoveToStatPath(0, Scr_GetNumParam(INST), &state);
    const uint8_t *buffer = SV_GetClientStatsBuffer(ClientNumOf(ent));
    const int type = DDL_GetType(&state);
    if (!buffer) {
        Scr_AddInt(INST, 0);
        return;
    }
    // Small integers go back as script integers. 64-bit values and fractions go back as text, so a
    // script has to convert them before it can calculate with them.
    if (IsUnsigned(type) || type == DDL_INT_TYPE)
        Scr_AddInt(INST, static_cast<int>(ReadInteger(state, buffer)));
    else if (type == DDL_INT64_TYPE)
        Scr_AddString(INST, va("%" PRIu64, static_cast<uint64_t>(DDL_GetInt64(&state, buffer))));
    else if (type == DDL_FLOAT_TYPE || type == DDL_FIXEDPOINT_TYPE)
        Scr_AddString(INST, va("%f", ReadFloat(state, buffer)));
    else if (type == DDL_STRING_TYPE)
        Scr_AddString(INST, SV_GetClientStatString(ClientNumOf(ent), &state));
    else
        Scr_Error(INST, "getdstat: stat type undefined", false);
}

void GScr_GetDStatArrayCount(scr_entref_t entref)
{
    StatPlayer(entref, "getdstat: entity must be a player entity");
    if (Com_SessionMode_IsMode(SESSIONMODE_SYSTEMLINK) || Com_GameMode_IsMode(GAME_MODE_LOCAL)) {
        Scr_AddInt(INST, 0);
        return;
    }
    ddlState_t state;
    MoveToStatPath(0, Scr_GetNumParam(INST), &state);
    // The size comes from the layout, not from the player's data, so it is the capacity of the
    // array and not the number of used entries.
    Scr_AddInt(INST, state.member ? state.member->arraySize : 0);
}

void GScr_SetDStat(scr_entref_t entref)
{
    const game_entity_t *ent = StatPlayer(entref, "setdstat: entity must be a player entity");
    if (!Ready("scr_disableSetDStat"))
        return;
    // The last argument is the value and those before it form the path. With no arguments the
    // count wraps to a huge number, which MoveToStatPath refuses as too deep.
    const unsigned int last = Scr_GetNumParam(INST) - 1;
    ddlState_t state;
    MoveToArgsPath(last, &state);
    const int clientNum = ClientNumOf(ent);
    uint8_t *buffer = SV_GetClientStatsBuffer(clientNum);
    if (!state.member || !buffer)
        Scr_Error(INST, "setdstat: Invalid state.", false);
    const int type = state.member->type;
    // The value's script type has to fit the member: nothing is converted. An integer is refused
    // for a float member, and a 64-bit member has to be given as text.
    switch (Scr_GetType(INST, last)) {
    case VAR_STRING:
        SetStatFromString(clientNum, state, Scr_GetString(INST, last), buffer);
        return;
    case VAR_FLOAT:
        if (type != DDL_FLOAT_TYPE && type != DDL_FIXEDPOINT_TYPE)
            Scr_Error(INST, "setdstat: member does not accept float types.", false);
        WriteFloat(clientNum, state, Scr_GetFloat(INST, last), buffer);
        return;
    case VAR_INTEGER:
        if (!IsUnsigned(type) && type != DDL_INT_TYPE)
            Scr_Error(INST, "setdstat: member expects a string or a 64 bit integer. Pass the value in quotes.", false);
        WriteInteger(clientNum, state, Scr_GetInt(INST, last), buffer);
        return;
    default:
        Scr_Error(INST, "setdstat: Only string, float or integer values are acceptable.", false);
    }
}

// Unlike the setter, this accepts an integer for a float member and the reverse, since the delta
// carries both forms.
void GScr_AddDStat(scr_entref_t entref)
{
    const game_entity_t *ent = StatPlayer(entref, "AddDStat: entity must be a player entity");
    if (!Ready("scr_disableSetDStat"))
        return;
    const unsigned int last = Scr_GetNumParam(INST) - 1;
    ddlState_t state;
    MoveToStatPath(0, last, &state);
    G_AddToStat(ClientNumOf(ent), &state, last);
}

// The item's stat for the weapon, its item challenge, and its item group's stat of the same name
// with the group's challenges; true when an item challenge tier completed.
bool AddItemStats(game_entity_t *ent, int item, const char *stat, statDelta_t delta)
{
    // The challenge table gives the name under which the item keeps this stat. Without one the
    // item's own stat is skipped, but the challenges below still progress.
    const char *stored = CL_GetItemChallengeStat(stat, item);
    ddlState_t state;
    if (stored && LiveStats_MoveToItemStat(&state, item, stored, "statValue"))
        G_AddStatDelta(ClientNumOf(ent), &state, delta);
    const int group = BG_UnlockablesGetItemGroup(item);
    // An item outside the groups takes no part in challenges, nor does anything in modes or
    // sessions where challenges are off.
    if (group < 0 || Com_GameMode_IsMode(GAME_MODE_NO_CHALLENGES) || Dvar_IsOnByName("scr_disableChallenges"))
        return false;
    const bool completed = G_ChallengeProgress(ent, MILESTONE_ITEM, stat, item, delta);
    G_AddChallengeKindStat(ent, MILESTONE_GROUP, group, stat, delta);
    // Mastery is looked at only when a tier was completed, and after the group's stats have been
    // brought up to date.
    if (completed)
        G_CheckItemMastery(ent, item);
    return completed;
}

// A "kills" stat under a prefix ("noAttkills"): the item's stat when the item has a challenge of
// that name, else its group's.
void AddPrefixedKillStat(game_entity_t *ent, const char *prefix, int item, const char *stat, statDelta_t delta)
{
    // I_stricmp gives 0 on a match, so this leaves for any stat but "kills". Callers can therefore
    // pass whatever stat they have.
    if (I_stricmp(stat, "kills"))
        return;
    char joined[64];
    // The prefix "noAtt" with the stat "kills" makes "noAttkills"; an empty prefix leaves the name
    // as it is.
    std::snprintf(joined, sizeof(joined), "%s%s", prefix, stat);
    if (CL_FindChallengeByStatForItem(MILESTONE_ITEM, Com_HashStringNoCase(joined, 0), item)) {
        AddItemStats(ent, item, joined, delta);
        return;
    }
    const int group = BG_UnlockablesGetItemGroup(item);
    if (group >= 0)
        G_AddChallengeKindStat(ent, MILESTONE_GROUP, group, joined, delta);
}

// The kills of the bonus card's item when the class below the game type's classes equips it.
void AddBonusCardKills(game_entity_t *ent, int card, int loadoutClass, const char *stat, statDelta_t delta)
{
    // A missing class arrives as -1 and stops here, before it could be used to look into the use
    // list.
    if (loadoutClass < 0 || loadoutClass >= CUSTOM_CLASS_COUNT)
        return;
    uint8_t list[CUSTOM_CLASS_COUNT];
    BG_UnlockablesBuildBonusCardUseList(SV_GetClientStatsBuffer(ClientNumOf(ent)), list, sizeof(list));
    // Whether a card is active depends on the player's stored classes, so the list is built afresh
    // from the stats buffer for each question.
    if (!BG_UnlockablesIsBonusCardActive(card, loadoutClass, list, sizeof(list)))
        return;
    const int item = BG_UnlockablesGetItemIndexFromRefHash(BG_UnlockablesGetBonusCardHash(card));
    if (item >= 0)
        AddPrefixedKillStat(ent, "", item, stat, delta);
}

bool TakesAttachments(int item)
{
    const itemInfo *info = BG_UnlockablesGetItemInfo(item);
    // An item without info ends the loop at once and counts as taking no attachments.
    for (int point = 0; info && point < UNLOCKABLE_ATTACH_POINTS; ++point) {
        if (info->numAttachments[point])
            return true;
    }
    return false;
}

// Item stats count outside private matches (zombies aside).
bool SessionCountsItemStats()
{
    return !(Com_SessionMode_IsPrivateOnlineGame() && !Com_SessionMode_IsZombiesGame());
}

// ... and for an item the player has unlocked.
bool CountsItemStats(int clientNum, int item)
{
    const uint8_t *buffer = SV_GetClientStatsBuffer(clientNum);
    // A player whose stats buffer is missing counts nothing; the order of the tests keeps a
    // negative item or a null buffer away from the lock check.
    return SessionCountsItemStats() && item >= 0 && buffer && !BG_UnlockablesIsItemLockedForStats(buffer, item);
}

// No perk of the player's own (bits 0 to 62 but 1 and 6) nor of the weapon in use.
bool HoldsNoPerk(const game_entity_t *ent)
{
    const player_state_t &ps = ent->client->ps;
    // Worked on as copies, since the weapon's perks are merged in and bits are masked out without
    // touching the player's state.
    uint32_t perks[2] = {ps.perks[0], ps.perks[1]};
    uint32_t weaponPerks[2] = {};
    BG_GetWeaponPerks(ps.weapon, weaponPerks);
    perks[0] |= weaponPerks[0];
    perks[1] |= weaponPerks[1];
    // Clears the two exempt perks, bits 1 and 6; the next line drops bit 63, the top bit of the
    // second word.
    perks[0] &= ~((1u << 1) | (1u << 6));
    perks[1] &= 0x7FFFFFFFu;
    return !perks[0] && !perks[1];
}

// Attachments that only help while aiming count for a shot from the hip only when the script says
// the player was aiming; the steady-aim perk helps only from the hip.
bool AttachmentCounts(const game_entity_t *ent, Weapon weapon, int attachment, bool aimFlag)
{
    static const char *const AIM_ATTACHMENTS[] = {"acog", "dualoptic", "fastads", "grip", "ir", "is",
                                                  "rangefinder", "reflex", "stalker", "swayreduc", "vzoom"};
    enum : int { ATTACHMENT_GL = 11, ATTACHMENT_SF = 22 };
    const player_state_t &ps = ent->client->ps;
    // The order of the tests matters from here on: these two attachments are decided by number,
    // before aiming is considered.
    if (attachment == ATTACHMENT_GL)
        return false;
    if (attachment == ATTACHMENT_SF) {
        // This one counts while the player is using the weapon's alternate form, seen by comparing
        // the alternate with the weapon in use. A weapon without an alternate does not count it.
        const Weapon alt = BG_GetAltWeapon(weapon);
        return alt.weaponData && alt.weaponData == ps.weapon.weaponData;
    }
    const char *name = BG_GetAttachmentName(attachment);
    const bool steadyAim = !I_stricmp(name, "steadyaim");
    // A position fraction of exactly 1 means fully aimed; a player still raising the weapon is
    // treated as firing from the hip unless the script's flag is set.
    if (ps.fWeaponPosFrac == 1.0f || aimFlag)
        return !steadyAim;
    // From here on the shot is from the hip: attachments at the top point are ruled out as a
    // group, and the list then removes the remaining ones by name.
    if (BG_GetAttachmentPoint(attachment) == ATTACHMENT_POINT_TOP)
        return false;
    for (const char *aim : AIM_ATTACHMENTS) {
        if (!I_stricmp(name, aim))
            return false;
    }
    return true;
}

// Each attachment the weapon carries and the player has unlocked for the item.
void AddAttachmentStats(game_entity_t *ent, int item, Weapon weapon, const char *stat, bool aimFlag, statDelta_t delta)
{
    for (int attachment = ATTACHMENT_NONE + 1; attachment < ATTACHMENT_TYPE_COUNT; ++attachment) {
        // The cheap test on the weapon comes first; an attachment that is carried but not unlocked
        // for the item earns nothing.
        if (!BG_WeaponHasAttachment(weapon, attachment) ||
            !G_IsItemAttachmentUnlocked(ClientNumOf(ent), item, attachment) ||
            !AttachmentCounts(ent, weapon, attachment, aimFlag))
            continue;
        G_AddChallengeKindStat(ent, MILESTONE_ATTACHMENT, attachment, stat, delta);
    }
}

// What a weapon that takes attachments counts beside its item: its attachments' stats (or kills
// without any), the class's kill cards and the kills of a player without perks.
void AddWeaponKills(game_entity_t *ent, int item, Weapon weapon, const char *stat, int loadoutClass, bool aimFlag,
                    statDelta_t delta)
{
    if (!TakesAttachments(item))
        return;
    // With attachments any stat is passed to them, while the branch for a bare weapon lets only
    // "kills" through.
    if (BG_GetWeaponAttachmentCount(weapon))
        AddAttachmentStats(ent, item, weapon, stat, aimFlag, delta);
    else if (!Com_SessionMode_IsZombiesGame())
        AddPrefixedKillStat(ent, "noAtt", item, stat, delta);
    // The cards are tried one after another. Each adds nothing unless it is active in the given
    // class, and a stat other than "kills" is dropped further down.
    for (int card : {3, 4, 5, 7})
        AddBonusCardKills(ent, card, loadoutClass, stat, delta);
    if (HoldsNoPerk(ent) && !Com_SessionMode_IsZombiesGame())
        AddPrefixedKillStat(ent, "noPerk", item, stat, delta);
}

// Weapon stats live in the online session's records: nothing counts them offline. A private
// match outside zombies and a locked item count only in the match record.
void GScr_AddWeaponStat(scr_entref_t entref)
{
    game_entity_t *ent = StatPlayer(entref, "AddWeaponStat: entity must be a player entity");
    if (!Com_SessionMode_IsOnlineGame())
        return;
    if (Scr_GetType(INST, 0) != VAR_STRING)
        Scr_Error(INST, "addweaponstat: Expected strings or integers only.", false);
    const char *weaponName = Scr_GetString(INST, 0);
    // The name may carry attachments ("smg_mp+grip"): the base names the weapon and its item.
    const Weapon weapon = BG_GetWeaponForName(weaponName, BG_FindWeaponIndexForName);
    // The index leaves the attachments out, so the Weapon rebuilt from it below finds the item of
    // the base weapon. The full weapon is kept for the attachment stats.
    const int weaponIndex = BG_GetWeaponIndex(weapon);
    if (!weaponIndex)
        Scr_Errorf(INST, "addweaponstat: invalid weapon %s passed.", weaponName);
    const int item = BG_UnlockablesGetItemIndexForWeapon(BG_MakeWeapon(weaponIndex));
    const int clientNum = ClientNumOf(ent);
    const bool counted = CountsItemStats(clientNum, item);
    RequireStatName(1, "addweaponstat: Expected strings or integers only.");
    const statDelta_t delta = G_GetStatDeltaArg(2);
    const char *stat = Scr_GetString(INST, 1);
    if (counted) {
        AddItemStats(ent, item, stat, delta);
        // Without a class argument the value is -1, which makes the bonus cards count nothing.
        const int loadoutClass = Scr_GetOptionalInt(INST, 3, -1);
        const bool aimFlag = Scr_GetOptionalInt(INST, 4, 0);
        AddWeaponKills(ent, item, weapon, stat, loadoutClass, aimFlag, delta);
    }
    // Outside the test on purpose: the match record also gets uses that the player's own stats do
    // not. It takes the whole-number form of the delta.
    MatchRecord_RecordWeaponStat(clientNum, item, weapon.weaponData, stat, delta.i);
}

void GScr_AddBonusCardStat(scr_entref_t entref)
{
    game_entity_t *ent = StatPlayer(entref, "AddBonusCardStat: entity must be a player entity");
    // Test clients have no part in these stats, and private matches are left out as for item
    // stats.
    if (!Com_SessionMode_IsOnlineGame() || SV_IsTestClient(ClientNumOf(ent)) ||
        (Com_SessionMode_IsPrivateOnlineGame() && !Com_SessionMode_IsZombiesGame()))
        return;
    RequireStatName(1, "AddBonusCardStat: Expected strings or integers only.");
    const int card = Scr_GetInt(INST, 0);
    if (card < 0 || card > 7)
        Scr_Errorf(INST, "AddBonusCardStat: Invalid bonuscard %d.", card);
    const int loadoutClass = Scr_GetInt(INST, 3);
    // A class outside 0 to 14 is a script error. One that passes but lies at or beyond
    // CUSTOM_CLASS_COUNT is quietly ignored by AddBonusCardKills.
    if (loadoutClass < 0 || loadoutClass > 14)
        Scr_Errorf(INST, "AddBonusCardStat: Invalid loadoutClass %d.", loadoutClass);
    AddBonusCardKills(ent, card, loadoutClass, Scr_GetString(INST, 1), G_GetStatDeltaArg(2));
}

// The stat name is the second-to-last argument, the delta the last.
void AddPlayerStatFromArgs(scr_entref_t entref, const char *playerMessage, const char *typeMessage)
{
    game_entity_t *ent = StatPlayer(entref, playerMessage);
    if (!Ready("scr_disableStatTracking"))
        return;
    const unsigned int count = Scr_GetNumParam(INST);
    // Counting from the end allows further arguments in front: for ("kills", 1) the name is
    // argument 0 and the amount argument 1.
    RequireStatName(count - 2, typeMessage);
    G_AddPlayerStatWithChallenges(ent, Scr_GetString(INST, count - 2), G_GetStatDeltaArg(count - 1),
                                  "AddPlayerStat: path not found.");
}

void GScr_AddPlayerStat(scr_entref_t entref)
{
    AddPlayerStatFromArgs(entref, "AddPlayerStat: entity must be a player entity",
                          "AddPlayerStat: Expected strings or integers only.");
}

// A game type's stat under its stored name, with the game type's challenge.
void AddPlayerStatWithGameMode(game_entity_t *ent, const char *gametype, const char *stat, statDelta_t delta)
{
    const int index = LiveStats_GetGametypeIndex(gametype);
    const char *stored = CL_GetGametypeChallengeStat(stat, index);
    ddlState_t state;
    // Both a name in the challenge table and a place in the layout are needed. The failure is
    // raised before anything has been added.
    if (!stored || !LiveStats_MoveToGameTypeStat(&state, gametype, stored, "statValue"))
        Scr_Error(INST, "AddPlayerStatWithGameType: path not found.", false);
    G_AddStatDelta(ClientNumOf(ent), &state, delta);
    const ChallengeEntry *challenge = CL_FindChallengeByStat(MILESTONE_GAMEMODE, Com_HashStringNoCase(stat, 0), index);
    // A stat without a game-type challenge is fine, but a challenge must have its counter in the
    // layout; this is checked before progress is made on it.
    const char *counter = challenge ? CL_GetChallengeStatName(challenge, index) : nullptr;
    if (challenge && (!counter || !LiveStats_MoveToGameTypeStat(&state, gametype, counter, "challengeValue")))
        Scr_Error(INST, "AddPlayerStatWithGameMode: path not found.", false);
    G_ChallengeProgress(ent, MILESTONE_GAMEMODE, stat, index, delta);
}

// The game-type stat of the running game type: in zombies its own stat grows; elsewhere the stat
// is stored under the name the challenge table gives it.
void AddGameTypeStatFromArgs(game_entity_t *ent)
{
    const unsigned int count = Scr_GetNumParam(INST);
    RequireStatName(count - 2, "AddPlayerStatWithGameType: Expected strings or integers only.");
    const dvar_t *gametype = Dvar_FindVar("g_gametype");
    const char *name = gametype ? Dvar_GetString(gametype) : nullptr;
    const char *stat = Scr_GetString(INST, count - 2);
    const statDelta_t delta = G_GetStatDeltaArg(count - 1);
    if (!Com_SessionMode_IsZombiesGame()) {
        // Outside zombies the stored name and the challenge are handled together; the zombies path
        // below writes the stat under the script's own name and touches no challenge.
        AddPlayerStatWithGameMode(ent, name, stat, delta);
        return;
    }
    ddlState_t state;
    if (!LiveStats_MoveToGameTypeStat(&state, name, stat, "statValue"))
        Scr_Error(INST, "AddPlayerStatWithGameType: path not found.", false);
    G_AddStatDelta(ClientNumOf(ent), &state, delta);
}

void GScr_AddPlayerStatWithGameType(scr_entref_t entref)
{
    // Two updates from the same arguments: the player's overall stat with its challenges, then the
    // stat of the running game type.
    AddPlayerStatFromArgs(entref, "AddPlayerStatWithGameType: entity must be a player entity",
                          "AddPlayerStatWithGameType: Expected strings or integers only.");
    // The helper above returns without a word when tracking is off, so the condition has to be
    // tested again here.
    if (Ready("scr_disableStatTracking"))
        AddGameTypeStatFromArgs(GScr_GetEntityForMethod(entref));
}

void GScr_AddGameTypeStat(scr_entref_t entref)
{
    game_entity_t *ent = StatPlayer(entref, "AddPlayerStatWithGameType: entity must be a player entity");
    if (Ready("scr_disableStatTracking"))
        AddGameTypeStatFromArgs(ent);
}

void GScr_TrackWeaponFireNative(scr_entref_t entref)
{
    game_entity_t *ent = StatPlayer(entref, "trackweaponfirenative: entity must be a player entity");
    // The arguments are the weapon name, the shots, the hits and a switch for the player's overall
    // totals. A call with any other number of arguments is ignored.
    if (!Com_SessionMode_IsOnlineGame() || Scr_GetNumParam(INST) != 4)
        return;
    const int shots = Scr_GetInt(INST, 1);
    const int hits = Scr_GetInt(INST, 2);
    const int clientNum = ClientNumOf(ent);
    const Weapon weapon = BG_GetWeaponForName(Scr_GetString(INST, 0), BG_FindWeaponIndexForName);
    const int weaponIndex = BG_GetWeaponIndex(weapon);
    if (weaponIndex) {
        const int item = BG_UnlockablesGetItemIndexForWeapon(BG_MakeWeapon(weaponIndex));
        // Only consoles hold a locked item's fire back; the attachments count as for any stat.
        if (SessionCountsItemStats() && item >= 0) {
            // Each stat name is paired with the index of the argument that holds its amount. No
            // class is passed, so the bonus cards stay out of it.
            for (const auto &[stat, arg] : {std::pair{"shots", 1u}, std::pair{"hits", 2u}}) {
                const statDelta_t delta = G_GetStatDeltaArg(arg);
                AddItemStats(ent, item, stat, delta);
                AddWeaponKills(ent, item, weapon, stat, -1, false, delta);
            }
        }
        MatchRecord_RecordWeaponStat(clientNum, item, weapon.weaponData, "shots", shots);
        MatchRecord_RecordWeaponStat(clientNum, item, weapon.weaponData, "hits", hits);
    }
    // The overall totals are a separate step with its own switch, and they are added even when the
    // weapon name is unknown.
    if (!Scr_GetInt(INST, 3) || !Ready("scr_disableStatTracking"))
        return;
    // 10 shots with 4 hits leave 6 misses. When one shot scores several hits, hits can exceed
    // shots, and the result is held at 0.
    const int misses = std::max(shots - hits, 0);
    const struct {
        const char *stat;
        int amount;
    } totals[] = {{"total_shots", shots}, {"hits", hits}, {"misses", misses}};
    for (const auto &total : totals)
        G_AddPlayerStatWithChallenges(ent, total.stat, {false, total.amount, static_cast<float>(total.amount)},
                                      "AddPlayerStat: path not found.");
}

// The running game type's stats keep the same ratio where the layout holds all three.
static void UpdateGameTypeStatRatio(int clientNum, const char *ratio, const char *numeratorStat,
                                    const char *denominatorStat)
{
    const dvar_t *gametype = Dvar_FindVar("g_gametype");
    const char *name = gametype ? Dvar_GetString(gametype) : nullptr;
    ddlState_t ratioState, numeratorState, denominatorState;
    if (!LiveStats_MoveToGameTypeStat(&ratioState, name, ratio, "statValue") ||
        !LiveStats_MoveToGameTypeStat(&numeratorState, name, numeratorStat, "statValue") ||
        !LiveStats_MoveToGameTypeStat(&denominatorState, name, denominatorStat, "statValue"))
        return;
    // The game type's own counts are read here, so its ratio may differ from the player's overall
    // one.
    const int numerator = SV_GetClientStatInt(clientNum, &numeratorState);
    const int denominator = std::max(SV_GetClientStatInt(clientNum, &denominatorState), 1);
    SV_SetClientStat(clientNum, &ratioState, numerator * 1000 / denominator);
}

void GScr_UpdateStatRatio(scr_entref_t entref)
{
    // Recomputes a ratio from two stored stats, so it has to be called after those stats were
    // changed. The arguments name the ratio, the numerator and the denominator.
    const game_entity_t *ent = StatPlayer(entref, "UpdateStatRatio: entity must be a player entity");
    if (!Ready("scr_disableStatTracking"))
        return;
    for (unsigned int i = 0; i < 3; ++i)
        RequireStatName(i, "UpdateStatRatio: Expected strings or integers only.");
    const int clientNum = ClientNumOf(ent);
    const char *ratio = Scr_GetString(INST, 0);
    const char *numeratorStat = Scr_GetString(INST, 1);
    const char *denominatorStat = Scr_GetString(INST, 2);
    const int numerator = PlayerStatValue(clientNum, numeratorStat);
    // A denominator of at least 1 avoids a division by zero: 7 to 0 is treated as 7 to 1.
    const int denominator = std::max(PlayerStatValue(clientNum, denominatorStat), 1);
    // Ratios are stored in thousandths as whole numbers: 3 to 2 gives 1500, and 2 to 3 gives 666.
    // A missing ratio stat is skipped, while a missing source stat raises an error above.
    SetPlayerStat(clientNum, ratio, numerator * 1000 / denominator);
    UpdateGameTypeStatRatio(clientNum, ratio, numeratorStat, denominatorStat);
}

void GScr_AddRankXP(scr_entref_t entref)
{
    game_entity_t *ent = StatPlayer(entref, "AddRankXP: entity must be a player entity");
    const char *type = Scr_GetString(INST, 0);
    const score_info_t *info = ScoreInfo_Find(type);
    if (!info)
        Scr_Errorf(INST, "AddRankXP: score type %s not found", type);
    // The type's XP came from a script or a saved game: refused on the type when no int holds it.
    int xp = Scr_FloatToInt(INST, 0, info->xp);
    if (!xp)
        return;
    // A percentage changes the award when it is above 0: 100 XP at 150 gives 150. Zero, a negative
    // number or no argument leaves the XP as it is.
    const int percent = Scr_GetOptionalInt(INST, 3, 0);
    if (percent > 0)
        xp = Scr_FloatToInt(INST, 3, static_cast<float>(xp) * static_cast<float>(percent) * 0.01f);
    const bool medal = (info->flags & SCORE_INFO_MEDAL) != 0;
    const int clientNum = ClientNumOf(ent);
    // Comes before the checks on stat tracking, so medals and bookmarks also happen in games that
    // record no XP.
    if (xp > 0)
        AnnounceScore(ent, type, info->flags, Scr_GetOptionalInt(INST, 2, 0) == 1);
    if (Dvar_IsOnByName("scr_disableSetDStat") || !LiveStats_AreStatsTracked() ||
        Com_GameMode_IsMode(GAME_MODE_NO_CHALLENGES))
        return;
    // Weapon XP applies its own factor, so it must start from the value before the rank factor.
    const int unscaled = xp;
    if (info->flags & SCORE_INFO_XP_SCALED)
        xp = G_ScaleXP(xp, "scr_xpscale");
    G_AwardRankXP(ent, xp);
    // A medal is counted under the name its table row gives, other flagged types under the type's
    // own name.
    if (medal)
        IncrementPlayerStat(clientNum, ScoreInfo_GetTableCell(MedalRow(info->flags), SCORE_INFO_MEDAL_STAT_COLUMN));
    else if (info->flags & SCORE_INFO_FLAG_A)
        IncrementPlayerStat(clientNum, type);
    // The weapon name is optional; without a string as second argument the type's weapon XP is
    // simply not given.
    if ((info->flags & SCORE_INFO_WEAPON_XP) && Scr_GetNumParam(INST) > 1 && Scr_GetType(INST, 1) == VAR_STRING)
        AwardWeaponXP(ent, Scr_GetString(INST, 1), type, unscaled, medal);
    Blackbox_Print(-1, "mpscorexp", "gametime %d clientnum %d xuid %llu name %s delta %d type %s medal %d", level.time,
                   clientNum, static_cast<unsigned long long>(svs.sessionXuids[clientNum]), PlayerName(ent), xp, type,
                   medal ? 1 : 0);
}

void GScr_AddRankXPValue(scr_entref_t entref)
{
    game_entity_t *ent = StatPlayer(entref, "AddRankXPValue: entity must be a player entity");
    // The text is not used, but reading it makes a call with a wrong first argument fail.
    Scr_GetString(INST, 0);
    // The amount comes as text. A missing one, or one that does not start with a number, gives 0
    // and awards nothing.
    const int xp = Scr_GetNumParam(INST) > 1 ? std::atoi(Scr_GetString(INST, 1)) : 0;
    if (xp)
        G_AwardRankXP(ent, G_ScaleXP(xp, "scr_xpscale"));
}

void GScr_GameHistoryStartMatch(scr_entref_t entref)
{
    const game_entity_t *ent = StatPlayer(entref, "setdstat: entity must be a player entity");
    if (Ready("scr_disableSetDStat"))
        LiveStats_GameHistoryStartMatch(ClientNumOf(ent), Scr_GetInt(INST, 0));
}

void GScr_GameHistoryFinishMatch(scr_entref_t entref)
{
    const game_entity_t *ent = StatPlayer(entref, "setdstat: entity must be a player entity");
    if (!Ready("scr_disableSetDStat"))
        return;
    // Takes six arguments: five integers in the order the history expects them, then a float.
    int values[5];
    for (int i = 0; i < 5; ++i)
        values[i] = Scr_GetInt(INST, i);
    LiveStats_GameHistoryFinishMatch(ClientNumOf(ent), values, Scr_GetFloat(INST, 5));
}

// The campaign questions read the level stats of the primary local controller's stats.
static const uint8_t *ControllerStats()
{
    return LiveStorage_GetStatsBuffer(Com_LocalClients_GetPrimaryControllerIndex(), STATS_LOCATION_NORMAL);
}

static bool MoveToLevelStats(ddlState_t *levels)
{
    ddlState_t root;
    // The stats buffer is tested first, so once this has succeeded LevelValue can read from it
    // without a test of its own.
    return ControllerStats() && LiveStats_GetStatsDDLState(&root) && DDL_MoveToName(&root, "PlayerLevelStats", levels);
}

// The unsigned value at the path below the state, or false when the layout lacks it.
static bool LevelValue(const ddlState_t &from, const char *first, const char *second, uint32_t *value)
{
    ddlState_t at;
    // The second name is optional: with null a single step is made from the given state. On false
    // the value is left as it was, so callers give it a starting value.
    if (!(second ? DDL_MoveToPath(&from, &at, 2, first, second) : DDL_MoveToName(&from, first, &at)) || !at.member)
        return false;
    *value = DDL_GetUInt(&at, ControllerStats());
    return true;
}

// Each entry of the level stats (an array's elements or a struct's members) until fn says stop.
template <class Fn> static void ForEachLevelEntry(const ddlState_t &levels, Fn fn)
{
    ddlState_t entry;
    // A whole array is walked by element number. Entries that cannot be reached are passed over
    // without calling fn, and fn returns true to go on.
    if (levels.member->arraySize > 1 && levels.arrayIndex < 0) {
        for (int i = 0; i < levels.member->arraySize; ++i) {
            if (DDL_MoveToName(&levels, va("%d", i), &entry) && !fn(entry))
                return;
        }
        return;
    }
    if (levels.member->type != DDL_STRUCT_TYPE)
        return;
    // The member refers to its struct by index into the definition's list; the names found there
    // are used to step into each field.
    const ddlStructDef_t &def = levels.ddlDef->structList[levels.member->externalIndex];
    for (int i = 0; i < def.memberCount; ++i) {
        if (DDL_MoveToName(&levels, def.members[i].name, &entry) && !fn(entry))
            return;
    }
}

void GScr_GetNumChallengesComplete(scr_entref_t entref)
{
    GScr_GetEntityForMethod(entref);
    if (Scr_GetNumParam(INST) > 1)
        Scr_Error(INST, "getnumchallengescomplete: takes one parameter.", false);
    const char *level = Scr_GetString(INST, 0);
    ddlState_t levels;
    uint32_t count = 0;
    if (!MoveToLevelStats(&levels) || !LevelValue(levels, level, "challengesComplete", &count)) {
        Com_Printf(CON_CHANNEL_DDL, "DDL: Could not find challengesComplete for level %s\n", level);
        return;
    }
    Scr_AddInt(INST, static_cast<int>(count));
}

// Every campaign level played on the hardest difficulties unlocks the carrier mission for the
// player; the answer is whether every level has ten challenges complete.
void GScr_HasCompletedAllGameChallenges(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetEntityForMethod(entref);
    ddlState_t levels;
    if (!MoveToLevelStats(&levels)) {
        Com_Printf(CON_CHANNEL_DDL, "DDL: Could not find PlayerLevelStats\n");
        Scr_AddBool(INST, false);
        return;
    }
    static const char *const CAMPAIGN_LEVELS[] = {"angola",   "myanmar", "afghanistan", "nicaragua",
                                                  "pakistan", "karma",   "panama",      "yemen",
                                                  "blackout", "la",      "haiti"};
    // A level whose difficulty is not found keeps 0 and so counts as not hard enough. The loop
    // still visits the other levels, so each missing one is printed.
    bool allHard = true;
    for (const char *level : CAMPAIGN_LEVELS) {
        uint32_t difficulty = 0;
        if (!LevelValue(levels, level, "HighestDifficulty", &difficulty))
            Com_Printf(CON_CHANNEL_DDL, "DDL:Could not find %s HighestDifficulty\n", level);
        allHard = allHard && difficulty >= 2;
    }
    if (allHard) {
        // A client is needed only for sending the command, so other entities can still ask the
        // question while the condition is not met.
        if (!ent->client)
            Scr_Error(INST, "HasCompletedAllGameChallenges: entity must be a player entity", false);
        SV_SendGameCommandToClient(ent->s.number, SV_CMD_RELIABLE, va("%c %s", '#', "SP_RTS_CARRIER"));
    }
    bool complete = true;
    ForEachLevelEntry(levels, [&](const ddlState_t &entry) {
        uint32_t count = 0;
        // An entry without a counter is printed and skipped, and does not change the answer.
        if (!LevelValue(entry, "challengesComplete", nullptr, &count)) {
            Com_Printf(CON_CHANNEL_DDL, "DDL:Could not find challengesComplete\n");
            return true;
        }
        complete = count >= 10;
        // The first entry below ten ends the walk, which keeps the false from being overwritten by
        // a later entry: 12, 9, 15 stops at 9.
        return complete;
    });
    Scr_AddBool(INST, complete);
}

void GScr_AreAllMissionsAtScore(scr_entref_t entref)
{
    StatPlayer(entref, "getdstat: entity must be a player entity");
    if (Scr_GetNumParam(INST) > 1)
        Scr_Error(INST, "AreAllMissionsAtScore: takes one parameter.", false);
    const int score = Scr_GetInt(INST, 0);
    ddlState_t levels;
    if (!MoveToLevelStats(&levels)) {
        Com_Printf(CON_CHANNEL_DDL, "DDL: Unable to find PlayerLevelStats\n");
        return;
    }
    // Starts as true, so entries without a score do not count against the player; the first score
    // that is too low settles the answer.
    bool atScore = true;
    ForEachLevelEntry(levels, [&](const ddlState_t &entry) {
        uint32_t levelScore = 0;
        // Compared in 64 bits because the stored score is unsigned and the script's is signed: a
        // negative threshold would otherwise turn into a huge one.
        if (LevelValue(entry, "bestPlaythrough", "levelScore", &levelScore))
            atScore = static_cast<int64_t>(levelScore) >= score;
        return atScore;
    });
    Scr_AddBool(INST, atScore);
}
