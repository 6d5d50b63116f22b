/*
 * Turns additions to player stats into challenge progress and tier completions. An addition first
 * changes the stat's "statValue"; the before and after values then drive the lifetime challenge on
 * that stat, and the same delta goes to a separate "challengeValue" counter for the ordinary
 * challenge. Both routes end in one tier loop, which awards rank XP, counts the completion and
 * notifies the scripts. Counting a completion is itself a stat addition through the same entry
 * points, so completing one challenge can advance another in a nested call. The attachment helpers
 * keep per-client unlock bits, and the item mastery check reads them.
 */
#include "game/g_scr_stats_challenges.h"

#include <cstdio>
#include <cstring>

#include "bgame/bg_unlockable_gunlevels.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_weapon_attachments.h"
#include "client/cl_challenges.h"
#include "client/cl_rank.h"
#include "clientscript/scr_vm_errors.h"
#include "ddl/livestats.h"
#include "ddl/ddl_runtime.h"
#include "ddl/livestats_storage.h"
#include "game/g_local.h"
#include "game/g_scr_callbacks.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_stats.h"

namespace {

constexpr int GAME_MODE_NO_CHALLENGES = 6;
// Upper bound for a tier search that should find whichever tier comes next, however far off.
constexpr uint32_t NO_LIMIT = 0xFFFFFFFFu;

// The player's rank and prestige, which decide the tiers open to them.
struct Standing {
    int rank;
    int prestige;
};

int StatOrZero(int clientNum, const char *stat)
{
    ddlState_t state;
    // A stat the layout does not hold reads as 0, so callers need no failure path.
    return LiveStats_MoveToPlayerStat(&state, stat, "statValue") ? SV_GetClientStatInt(clientNum, &state) : 0;
}

Standing StandingOf(const game_entity_t *player)
{
    const int clientNum = player->s.number;
    // Rank is worked out from the stored XP at each call, so it reflects XP awarded a moment
    // earlier.
    return {CL_GetRankForXp(StatOrZero(clientNum, "RANKXP")), StatOrZero(clientNum, "PLEVEL")};
}

bool ChallengesOff()
{
    const dvar_t *disable = Dvar_FindVar("scr_disableChallenges");
    // A missing dvar leaves challenges on; only the game mode or a true dvar turns them off.
    return Com_GameMode_IsMode(GAME_MODE_NO_CHALLENGES) || (disable && Dvar_GetBool(disable));
}

bool IsIntegerStat(int type)
{
    return type == DDL_UINT_TYPE || type == DDL_INT_TYPE;
}

// A prerequisite is met when its stat (or challenge value) has reached its target; one that
// names no stat the layout holds counts as met.
bool PrerequisiteMet(int clientNum, const ChallengeEntry *entry, int index)
{
    const ChallengeEntry *required = entry->prerequisite ? CL_GetChallengeRowById(entry->prerequisite) : nullptr;
    if (!required)
        return true;
    // The index has meaning only within the entry's own kind, so a prerequisite of another kind is
    // looked up with -1. Item and group stats cannot be reached with -1, and such a prerequisite
    // then counts as met.
    const int requiredIndex = required->type == entry->type ? index : -1;
    const char *stat = CL_GetChallengeStatName(required, requiredIndex);
    const char *member = (required->flags & CHALLENGE_FLAG_STAT_VALUE) ? "statValue" : "challengeValue";
    ddlState_t state;
    if (!stat || !*stat || !G_MoveToChallengeStat(required->type, requiredIndex, stat, member, &state))
        return true;
    return static_cast<uint32_t>(SV_GetClientStatInt(clientNum, &state)) >= required->maxVal;
}

// One completed challenge counts in the "challenges" stat of the row's kind.
void CountCompletion(game_entity_t *player, const ChallengeEntry *tier, int index)
{
    if (tier->flags & CHALLENGE_FLAG_OWN_STAT_NAME)
        return;
    // Both the integer and the float member hold the amount, so the delta reads the same through
    // either.
    const statDelta_t one = {false, 1, 1.0f};
    ddlState_t state;
    if (tier->type == MILESTONE_GLOBAL) {
        // The path is tried first because the call below raises a script error when it is missing;
        // here a missing stat just leaves the completion uncounted.
        if (LiveStats_MoveToPlayerStat(&state, "challenges", "statValue"))
            G_AddPlayerStatWithChallenges(player, "challenges", one, "AddPlayerStat: path not found.");
        return;
    }
    G_AddChallengeKindStat(player, tier->type, index, "challenges", one);
}

void CompleteTier(game_entity_t *player, const ChallengeEntry *tier, int index)
{
    G_AwardRankXP(player, G_ScaleXP(tier->xpReward, "scr_xpscale"));
    CountCompletion(player, tier, index);
    // The scripts receive the row's plain XP reward, while the XP awarded above was scaled by the
    // dvar.
    GScr_ChallengeComplete(player, tier->xpReward, static_cast<int>(tier->maxVal), tier->rowIndex,
                           CL_GetChallengeTableNumber(tier), tier->type, index, static_cast<int>(tier->xPGroupMask));
}

// Every tier the change reached completes in turn; a stat that is not an integer completes one.
bool CompleteCrossedTiers(game_entity_t *player, const ChallengeEntry *entry, int index, statAddResult_t change)
{
    // Standing is read once, before any XP is awarded, so a rank gained from one tier does not
    // open further tiers in the same run.
    const Standing standing = StandingOf(player);
    const bool integer = IsIntegerStat(change.type);
    uint32_t before = static_cast<uint32_t>(change.before);
    const uint32_t after = static_cast<uint32_t>(change.after);
    bool completed = false;
    for (const ChallengeEntry *tier =
             CL_FindCrossedChallenge(before, after, standing.rank, standing.prestige, entry, index);
         tier; tier = CL_FindCrossedChallenge(before, after, standing.rank, standing.prestige, entry, index)) {
        // An unmet prerequisite ends the whole run, so the tiers above this one do not complete
        // either.
        if (!PrerequisiteMet(player->s.number, tier, index))
            break;
        CompleteTier(player, tier, index);
        completed = true;
        // Raising the lower bound to the finished tier keeps the search from finding it again.
        // With tiers at 10, 50 and 100 and a change from 5 to 60, the bound goes 5, 10, 50, and
        // the tiers at 10 and 50 complete.
        before = tier->maxVal;
        if (!integer)
            break;
    }
    return completed;
}

const ChallengeEntry *FindChallenge(int type, const char *stat, int index)
{
    const uint32_t hash = Com_HashStringNoCase(stat, 0);
    // Item rows have their own lookup, which takes the item into account.
    return type == MILESTONE_ITEM ? CL_FindChallengeByStatForItem(type, hash, index)
                                  : CL_FindChallengeByStat(type, hash, index);
}

// A challenge the player may make progress on: open to its standing, its prerequisite met, its
// counter in the stats and a tier still ahead of the counter (unless the row has no tier limit).
struct OpenChallenge {
    const ChallengeEntry *entry;
    Standing standing;
    ddlState_t counter;
    uint32_t value;
    const ChallengeEntry *nextTier; // the first tier above the counter, or null
};

// Fills the result step by step, so its fields may be used only when this returns true.
bool FindOpenChallenge(game_entity_t *player, int type, const char *stat, int index, OpenChallenge *open)
{
    if (ChallengesOff())
        return false;
    const int clientNum = player->s.number;
    open->standing = StandingOf(player);
    // Global rows are searched with -1, whatever index the caller passed.
    open->entry = FindChallenge(type, stat, type == MILESTONE_GLOBAL ? -1 : index);
    if (CL_IsChallengeAhead(open->entry, open->standing.rank, open->standing.prestige) ||
        !PrerequisiteMet(clientNum, open->entry, index))
        return false;
    const char *counterName = CL_GetChallengeStatName(open->entry, index);
    if (!counterName || !G_MoveToChallengeStat(type, index, counterName, "challengeValue", &open->counter))
        return false;
    open->value = static_cast<uint32_t>(SV_GetClientStatInt(clientNum, &open->counter));
    // Searches upward from the counter without a limit: at 30 with tiers 10, 50 and 100 it yields
    // the tier at 50. Null means no tier is left for this standing.
    open->nextTier = CL_FindCrossedChallenge(open->value, NO_LIMIT, open->standing.rank, open->standing.prestige,
                                             open->entry, index);
    return open->nextTier || (open->entry->flags & CHALLENGE_FLAG_NO_TIER_LIMIT);
}

// The counter grows by the delta and each tier it reaches completes.
bool AdvanceOpenChallenge(game_entity_t *player, const OpenChallenge &open, int index, statDelta_t delta)
{
    const statAddResult_t change = G_AddStatDelta(player->s.number, &open.counter, delta);
    // The result tells whether a tier completed, not whether the counter moved. A counter that is
    // not an integer still grows but completes nothing.
    return IsIntegerStat(change.type) && CompleteCrossedTiers(player, open.entry, index, change);
}

// Every attachment of the item is unlocked for the player.
bool AllAttachmentsUnlocked(const game_entity_t *player, int item)
{
    const int clientNum = player->s.number;
    const int count = BG_UnlockablesGetNumItemAttachments(item);
    // Slot 0 is skipped; attachments are counted from 1.
    for (int number = 1; number < count; ++number) {
        if (!G_IsItemAttachmentUnlocked(clientNum, item, BG_UnlockablesGetItemAttachment(item, number)))
            return false;
    }
    // An item without attachments never enters the loop, so this check keeps it from passing when
    // the client has no stats.
    return SV_GetClientStatsBuffer(clientNum) != nullptr;
}

// The 32-bit attachment set of an item below 64 in the client's unlock data.
constexpr int ITEMS_WITH_ATTACHMENT_SETS = sizeof(server_client_t::itemAttachments) / sizeof(uint32_t);

// Guards the two places that index the client's sets; AttachmentSet itself checks nothing.
bool HasAttachmentSet(int clientNum, int item)
{
    return clientNum >= 0 && clientNum < svs.clientCount && item >= 0 && item < ITEMS_WITH_ATTACHMENT_SETS;
}

bool IsAttachmentType(int type)
{
    return type > ATTACHMENT_NONE && type < ATTACHMENT_TYPE_COUNT;
}

uint32_t AttachmentSet(int clientNum, int item)
{
    uint32_t set;
    // The offset is in bytes, so item 3 starts at byte 12. Copying avoids any alignment demand on
    // the storage.
    std::memcpy(&set, svs.clients[clientNum].itemAttachments + item * sizeof(set), sizeof(set));
    return set;
}

} // namespace

bool G_IsItemAttachmentUnlocked(int clientNum, int item, int attachmentType)
{
    const uint8_t *stats = SV_GetClientStatsBuffer(clientNum);
    if (!stats || !IsAttachmentType(attachmentType))
        return false;
    // For an item with a set, its bit alone decides: with set binary 1010, type 3 is unlocked and
    // type 2 is not. Other items are judged from the stats buffer, by the attachment's number on
    // the item instead of its type.
    if (HasAttachmentSet(clientNum, item))
        return (AttachmentSet(clientNum, item) >> attachmentType) & 1u;
    const int number = BG_UnlockablesGetItemAttachmentNumber(item, attachmentType);
    return !BG_UnlockablesIsItemAttachmentLockedForStats(stats, item, number);
}

void G_MarkItemAttachmentUnlocked(int clientNum, int item, int attachmentType)
{
    if (!HasAttachmentSet(clientNum, item) || !IsAttachmentType(attachmentType))
        return;
    // Bits are only added here: set binary 0010 with type 3 becomes 1010. Items outside the sets
    // were turned away above, so marking them has no effect.
    const uint32_t set = AttachmentSet(clientNum, item) | 1u << attachmentType;
    std::memcpy(svs.clients[clientNum].itemAttachments + item * sizeof(set), &set, sizeof(set));
}

// The index is an item, game type, item group or attachment depending on the kind, and is ignored
// for global stats. Use the state only when this returns true.
bool G_MoveToChallengeStat(int type, int index, const char *stat, const char *member, ddlState_t *state)
{
    switch (type) {
    case MILESTONE_GLOBAL: return LiveStats_MoveToPlayerStat(state, stat, member);
    case MILESTONE_ITEM: return index >= 0 && LiveStats_MoveToItemStat(state, index, stat, member);
    case MILESTONE_GAMEMODE: return LiveStats_MoveToGameTypeStat(state, LiveStats_GetGametypeName(index), stat, member);
    case MILESTONE_GROUP:
        return index >= 0 && index < ITEMGROUP_COUNT &&
               LiveStats_MoveToGroupStat(state, BG_UnlockablesGetItemGroupName(index), stat, member);
    case MILESTONE_ATTACHMENT:
        return index > ATTACHMENT_NONE && index < ATTACHMENT_TYPE_COUNT &&
               LiveStats_MoveToAttachmentStat(state, BG_GetAttachmentName(index), stat, member);
    default: return false;
    }
}

bool G_ChallengeProgress(game_entity_t *player, int type, const char *stat, int index, statDelta_t delta)
{
    OpenChallenge open;
    return FindOpenChallenge(player, type, stat, index, &open) && AdvanceOpenChallenge(player, open, index, delta);
}

// Each call made while the full set is unlocked adds one to the mastery counter, as long as that
// challenge is open.
bool G_CheckItemMastery(game_entity_t *player, int item)
{
    if (!AllAttachmentsUnlocked(player, item))
        return false;
    const statDelta_t one = {false, 1, 1.0f};
    return G_ChallengeProgress(player, MILESTONE_ITEM, "mastery", item, one);
}

bool G_CompleteItemMaxLevel(game_entity_t *player, int item)
{
    OpenChallenge open;
    // A row without a tier limit can be open with no next tier, so the pointer is tested before
    // use.
    if (!FindOpenChallenge(player, MILESTONE_ITEM, "maxLevel", item, &open) || !open.nextTier)
        return false;
    // The delta lands exactly on the next tier: a counter at 4 with the tier at 10 gets 6, and a
    // higher tier stays uncompleted.
    const int missing = static_cast<int>(open.nextTier->maxVal - open.value);
    const statDelta_t toTier = {false, missing, static_cast<float>(missing)};
    return AdvanceOpenChallenge(player, open, item, toTier);
}

// Keeps no counter of its own: the stat's before and after values are matched against the row's
// tiers, so the addition must already have been made.
bool G_AdvanceLifetimeChallenge(game_entity_t *player, int type, const char *stat, int index,
                                const statAddResult_t &change)
{
    if (ChallengesOff())
        return false;
    char lifetime[128];
    // A stat "kills" is looked up as "lifetime_kills". Names beyond 118 characters are cut to fit
    // the buffer.
    std::snprintf(lifetime, sizeof(lifetime), "lifetime_%s", stat);
    const ChallengeEntry *entry = FindChallenge(type, lifetime, type == MILESTONE_GLOBAL ? -1 : index);
    return entry && CompleteCrossedTiers(player, entry, index, change);
}

const char *G_ChallengeStatStoredName(int type, const char *stat, int index)
{
    switch (type) {
    case MILESTONE_ITEM: return CL_GetItemChallengeStat(stat, index);
    case MILESTONE_GAMEMODE: return CL_GetGametypeChallengeStat(stat, index);
    case MILESTONE_GROUP: return CL_GetGroupChallengeStat(stat, index);
    case MILESTONE_ATTACHMENT: return CL_GetAttachmentChallengeStat(stat, index);
    default: return stat;
    }
}

void G_AddChallengeKindStat(game_entity_t *player, int type, int index, const char *stat, statDelta_t delta)
{
    // The stored name only locates the stat; the challenge rows below are looked up by the name
    // the caller gave.
    const char *stored = G_ChallengeStatStoredName(type, stat, index);
    ddlState_t state;
    if (!stored || !G_MoveToChallengeStat(type, index, stored, "statValue", &state))
        return;
    // The stat is added to even when challenges are off; only the two calls after it stop then.
    const statAddResult_t change = G_AddStatDelta(player->s.number, &state, delta);
    G_AdvanceLifetimeChallenge(player, type, stat, index, change);
    G_ChallengeProgress(player, type, stat, index, delta);
}

// Unlike the other kinds, a global stat missing from the layout raises a script error, with the
// text the caller supplies.
void G_AddPlayerStatWithChallenges(game_entity_t *player, const char *stat, statDelta_t delta, const char *missing)
{
    ddlState_t state;
    if (!LiveStats_MoveToPlayerStat(&state, stat, "statValue"))
        Scr_Error(SCRIPTINSTANCE_SERVER, missing, false);
    const statAddResult_t change = G_AddStatDelta(player->s.number, &state, delta);
    G_AdvanceLifetimeChallenge(player, MILESTONE_GLOBAL, stat, -1, change);
    G_ChallengeProgress(player, MILESTONE_GLOBAL, stat, -1, delta);
}
