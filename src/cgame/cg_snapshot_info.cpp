/*
 * Carries the client, actor and match values of a snapshot into records that outlive it. For a new
 * snapshot the place and team lists are reset first. CG_UpdateClientInfo then fills a client's
 * record, sets its team bit and mirrors its identity and looks into the shared game's record.
 * CG_UpdateClientScore needs that rank and files the client under its place in sortedClients,
 * which CG_UpdateTeamCounts walks last to count rows, teams and pings. Names, ranks and icons are
 * compared with the kept values, so that a change marks a body for rebuilding or drops a cached
 * icon.
 */
#include "cgame/cg_snapshot_info.h"

#include <cstring>

#include "bgame/bg_state.h"
#include "cgame/cg_dobj.h"
#include "cgame/cg_main.h"
#include "cgame/cg_servercmds.h"
#include "cgame/cg_shoutcaster.h"
#include "cgame/cg_sound.h"
#include "client/cl_gamestate.h"
#include "client/cl_rank.h"
#include "demo/demo.h"
#include "game/g_csindex.h"
#include "gfx_d3d/r_material.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "stringed/stringed_hooks.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"
#include "xanim/xanim.h"

namespace {

// One past the last client number, so it can stand for an empty place in sortedClients, where 0 is
// a real client.
constexpr int kNoClient = CG_MAX_CLIENTS;
constexpr int kDemoSpawnKey = 14;
constexpr int kPmDead = 10;
// Multiplies the networked ping while cg_ScoresPing_Interval does not exist: a ping of 3 is then
// shown as 300.
constexpr int kScoresPingDefault = 100;
// Config strings 2602 .. 2609 name the status icons 1 .. 8.
constexpr int kStatusIconMaterials = 2601;
constexpr int kScreenImageTrack = 7;

// Copies config string base + index into the name when its text changed; an index outside the
// table reads as the empty string. True when the name changed.
bool CopyConfigName(int base, int index, char *name, int size)
{
    char text[CG_MODEL_NAME_SIZE];
    text[0] = 0;
    // The base is taken from the limit instead of being added to the index, so that a huge index
    // from the network cannot overflow the sum.
    if (index >= 0 && index < CG_CONFIG_STRINGS - base)
        CL_GetConfigString(base + index, text, sizeof(text));
    // An unchanged name is left alone and reports false; callers raise their rebuild flags on
    // true.
    if (!std::strncmp(text, name, size))
        return false;
    I_strlcpy(name, text, size);
    return true;
}

// The model and the attachments of a client or an actor; true when any name changed.
template <typename State>
bool CopyModelNames(const State *state, char *model, char (*attachModels)[CG_MODEL_NAME_SIZE],
                    char (*attachTags)[CG_MODEL_NAME_SIZE])
{
    bool changed = CopyConfigName(CS_MODELS, state->modelindex, model, CG_MODEL_NAME_SIZE);
    for (int i = 0; i < CG_CLIENT_ATTACHMENTS; ++i) {
        // The |= evaluates its right side each time. A || would stop calling after the first
        // changed name and leave the later ones stale.
        changed |= CopyConfigName(CS_MODELS, state->attachModelIndex[i], attachModels[i], CG_MODEL_NAME_SIZE);
        changed |= CopyConfigName(CS_TAGS, state->attachTagIndex[i], attachTags[i], CG_MODEL_NAME_SIZE);
    }
    return changed;
}

// Joins the two networked halves. The high one is widened before the shift, as shifting a 32-bit
// value by 32 is undefined; high 1 and low 5 give 4294967301.
uint64_t Net64(const netUInt64_t &value)
{
    return (static_cast<uint64_t>(value.high) << 32) | value.low;
}

// Guards the arrays indexed by team: teamClientBits, teamCount and teamPingSum.
bool ValidTeam(int team)
{
    return team >= 0 && team < CG_TEAM_COUNT;
}

// Combat training: a public online game against bots, where the bots' renames are not news.
bool InCombatTraining()
{
    if (!Com_SessionMode_IsOnlineGame() || !Com_SessionMode_IsPublicOnlineGame() || Com_SessionMode_IsZombiesGame())
        return false;
    const dvar_t *bots = Dvar_FindByName("bot_enemies");
    return bots && Dvar_GetInt(bots) > 0;
}

// Takes over the networked name and announces a rename. The message is printed before the copy
// because it needs the old name.
void CopyName(int localClientNum, cg_client_info_t *ci, const client_state_t *cs)
{
    // The name is cut to the record's size before it is compared. Otherwise a longer one would
    // differ from its stored, shortened copy in each snapshot and be announced every time.
    char name[sizeof(ci->name)];
    I_strlcpy(name, cs->name, sizeof(name));
    if (!std::strcmp(name, ci->name))
        return;
    // An empty stored name means a new slot or one cleared by CG_ForgetClientInfo, so a first name
    // is taken without a message.
    if (ci->name[0] && !InCombatTraining()) {
        char text[256];
        I_snprintf(text, sizeof(text), "%s^7 %s %s", ci->name,
                   SEH_TranslateMessage("CGAME_PLAYERRENAMES", "game message", 0), name);
        CG_GameMessage(localClientNum, text);
    }
    I_strlcpy(ci->name, name, sizeof(ci->name));
}

// The record a snapshot's client or actor state names; null, printed, for an index out of range.
template <typename Info, size_t N> Info *SnapshotRecord(Info (&records)[N], int index, const char *kind)
{
    // N is deduced from the array itself, so the bound follows the table's declared size.
    if (index < 0 || index >= static_cast<int>(N)) {
        Com_PrintWarning(14, "Snapshot %s index %i out of range\n", kind, index);
        return nullptr;
    }
    return &records[index];
}

// The shared game's record of the client, which the player's body and animation are built from:
// its identity and looks follow the client game's record; a changed model or attachment marks
// the body for rebuilding.
void UpdateSharedClientInfo(CgameGlobals *cgameGlob, const cg_client_info_t *ci)
{
    // Equal sizes keep the copies below whole. If the shared buffer were shorter, a long name
    // would compare as different each time and the body would be marked again with each snapshot.
    static_assert(sizeof(clientinfo_t::model) == sizeof(cg_client_info_t::model));
    static_assert(sizeof(clientinfo_t::attachModelNames) == sizeof(cg_client_info_t::attachModelNames));
    static_assert(sizeof(clientinfo_t::attachTagNames) == sizeof(cg_client_info_t::attachTagNames));
    clientinfo_t &shared = cgameGlob->bgs.clientinfo[ci->clientNum];
    shared.infoValid = 1;
    shared.clientNum = ci->clientNum;
    shared.team = ci->team;
    I_strlcpy(shared.name, ci->name, sizeof(shared.name));
    I_strlcpy(shared.clanAbbrev, ci->clanAbbrev, sizeof(shared.clanAbbrev));
    // Each comparison has to come before its copy, which makes the two sides equal.
    bool changed = std::strcmp(shared.model, ci->model) != 0;
    I_strlcpy(shared.model, ci->model, sizeof(shared.model));
    for (int i = 0; i < CG_CLIENT_ATTACHMENTS; ++i) {
        changed |= std::strcmp(shared.attachModelNames[i], ci->attachModelNames[i]) != 0 ||
                   std::strcmp(shared.attachTagNames[i], ci->attachTagNames[i]) != 0;
        I_strlcpy(shared.attachModelNames[i], ci->attachModelNames[i], sizeof(shared.attachModelNames[i]));
        I_strlcpy(shared.attachTagNames[i], ci->attachTagNames[i], sizeof(shared.attachTagNames[i]));
    }
    // The flag is raised here and never lowered, so a rebuild still waiting from an earlier
    // snapshot is not lost.
    if (changed)
        shared.dobjDirty = 1;
}

} // namespace

void CG_ForgetClientInfo(int localClientNum, int clientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    if (clientNum < 0 || clientNum >= CG_MAX_CLIENTS)
        return;
    cg_client_info_t &ci = cgameGlob->clientinfo[clientNum];
    // The tree pointer is held across the clearing, which would otherwise null it and lose the
    // tree.
    XAnimTree_s *tree = ci.pAnimTree;
    // This also zeroes infoValid and empties the name, so the slot's next client starts without a
    // team change or a rename message.
    ci = cg_client_info_t{};
    ci.pAnimTree = tree;
    clientinfo_t &shared = cgameGlob->bgs.clientinfo[clientNum];
    XAnimTree_s *sharedTree = shared.pXAnimTree;
    shared = clientinfo_t{};
    shared.pXAnimTree = sharedTree;
    // The trees wait for the next client of the slot with nothing playing, and his body is
    // built afresh.
    if (tree)
        XAnimClearTree(tree);
    // Both records may point at the same tree, which is then cleared only once.
    if (sharedTree && sharedTree != tree)
        XAnimClearTree(sharedTree);
    CG_FreeEntityDObj(localClientNum, clientNum);
}

void CG_ResetSnapshotClientLists(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    // Places have to be emptied here because CG_UpdateClientScore only fills them; a client who
    // left would otherwise keep his row.
    for (int32_t &client : cgameGlob->sortedClients)
        client = kNoClient;
    std::memset(cgameGlob->teamClientBits, 0, sizeof(cgameGlob->teamClientBits));
}

void CG_UpdateClientInfo(int localClientNum, const client_state_t *cs)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    const int index = cs->clientIndex;
    cg_client_info_t *ci = SnapshotRecord(cgameGlob->clientinfo, index, "client");
    if (!ci)
        return;
    // Has to be read before infoValid and team are overwritten. A move from team 1 to team 2 gives
    // prevTeam 1 for this snapshot and 2 for the next, while a new client starts with both equal.
    ci->prevTeam = ci->infoValid ? ci->team : cs->team;
    ci->infoValid = 1;
    ci->presentInNextSnap = 1;
    ci->clientNum = index;
    ci->team = cs->team;
    ci->ffaTeam = cs->ffaTeam;
    ci->lastStandStartTime = cs->lastStandStartTime;
    // Compared before the new time is stored below; any change of it silences the client's sprint
    // vocals.
    if (ci->turnedHumanTime != cs->turnedHumanTime)
        CG_StopZombieSprintVocals(localClientNum, index);
    ci->turnedHumanTime = cs->turnedHumanTime;
    ci->beingRevived = cs->beingRevived;
    ci->needsRevive = cs->needsRevive;
    // A null icon makes the next CG_UpdateClientScore that gets past its kill cam test look it up
    // for the new rank.
    if (ci->rank != cs->rank || ci->prestige != cs->prestige)
        ci->rankIcon = nullptr;
    ci->rank = cs->rank;
    ci->prestige = cs->prestige;
    ci->offhandWeaponVisible = cs->offhandWeaponVisible;
    // Client 5 sets 0x20 in its team's word. A bad team sets no bit but stays in ci->team, so code
    // indexing with that has to check it again.
    if (ValidTeam(cs->team))
        cgameGlob->teamClientBits[cs->team] |= 1u << index;
    else
        Com_PrintWarning(14, "Snapshot client %i has a bad team %i\n", index, cs->team);
    if (ci->leagueDivisionID != cs->leagueDivisionID)
        ci->leagueCacheValid = 0;
    ci->leagueDivisionID = cs->leagueDivisionID;
    ci->leagueSubdivisionID = Net64(cs->leagueSubdivisionID64);
    ci->leagueTeamID = Net64(cs->leagueTeamID64);
    ci->leagueSubdivisionRank = cs->leagueSubdivisionRank;
    ci->perks[0] = cs->perks[0];
    ci->perks[1] = cs->perks[1];
    ci->xuid = Net64(cs->xuid64);
    I_strlcpy(ci->clanAbbrev, cs->clanAbbrev, sizeof(ci->clanAbbrev));
    ci->clanAbbrevZV = cs->clanAbbrevZV;
    ci->attachedVehEntNum = cs->attachedVehEntNum;
    ci->attachedVehSeat = cs->attachedVehSeat;
    CopyName(localClientNum, ci, cs);
    // As with the shared record's flag, newModels is only raised here.
    if (CopyModelNames(cs, ci->model, ci->attachModelNames, ci->attachTagNames))
        ci->newModels = 1;
    // Has to run last, since it copies the team, name, model and attachments settled above.
    UpdateSharedClientInfo(cgameGlob, ci);
}

// Takes the same steps as for a client, but an actor has no shared record to mirror and its new
// name is not announced.
void CG_UpdateActorInfo(int localClientNum, const actorState_t *as)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    const int index = as->actorIndex;
    cg_actor_info_t *ai = SnapshotRecord(cgameGlob->actorinfo, index, "actor");
    if (!ai)
        return;
    ai->infoValid = 1;
    ai->presentInNextSnap = 1;
    ai->actorIndex = index;
    ai->entityNum = as->entityNum;
    ai->attachIgnoreCollision = as->attachIgnoreCollision;
    ai->animScriptedAnim = as->animScriptedAnim;
    char name[sizeof(ai->name)];
    I_strlcpy(name, as->name, sizeof(name));
    I_strlcpy(ai->name, name, sizeof(ai->name));
    if (CopyModelNames(as, ai->model, ai->attachModelNames, ai->attachTagNames))
        ai->newModels = 1;
}

// Spreads the two halves of the match state over the globals. The visibility flags are the union
// of both halves, so a bit set in either one counts.
void CG_SetMatchState(const match_state_t *matchState, int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    const match_state_unarchived_t &live = matchState->unarchivedState;
    const match_state_archived_t &kept = matchState->archivedState;
    cgameGlob->initialPlayersConnected = live.initialPlayersConnected;
    static_assert(sizeof(cgameGlob->teamScores) == sizeof(live.teamScores));
    std::memcpy(cgameGlob->teamScores, live.teamScores, sizeof(cgameGlob->teamScores));
    // One number becomes three flags of which at most one is true: 2 sets only sideHasMeat2, and 0
    // clears all three.
    cgameGlob->sideHasMeat1 = live.sideHasMeat == 1;
    cgameGlob->sideHasMeat2 = live.sideHasMeat == 2;
    cgameGlob->sideHasMeat3 = live.sideHasMeat == 3;
    cgameGlob->talkFlags = live.talkFlags;
    std::memcpy(cgameGlob->scoreboardColumnTypes, live.scoreboardColumnTypes,
                sizeof(cgameGlob->scoreboardColumnTypes));
    cgameGlob->bombTimer[0] = kept.bombTimer[0];
    cgameGlob->bombTimer[1] = kept.bombTimer[1];
    // No split screen in this program, so the HUD's grenade sizes never change with the flags.
    cgameGlob->matchUIVisibilityFlags = kept.matchUIVisibilityFlags | live.matchUIVisibilityFlags;
}

// The record passed in has to be the one CG_UpdateClientInfo filled from the same state, because
// the icon lookup uses its rank and prestige.
void CG_UpdateClientScore(int localClientNum, const client_state_t *cs, cg_client_info_t *ci)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    // During a kill cam the record keeps the scores, icons and place it had.
    if (cgameGlob->inKillCam)
        return;
    const clientScore_t &score = cs->score;
    ci->kills = score.kills;
    ci->ping = (cg_ScoresPing_Interval ? Dvar_GetInt(cg_ScoresPing_Interval) : kScoresPingDefault) * score.ping;
    ci->place = score.place;
    ci->score = score.score;
    ci->wagerWinnings = score.wagerWinnings;
    ci->deaths = score.deaths;
    // Position is what identifies a value here: 0 to 4 are the columns, 5 downs, 6 revives, 7
    // headshots, 8 assists and 9 the current streak. Reordering the list changes what readers of
    // scoreWords get.
    const int32_t words[CG_SCORE_WORDS] = {score.scoreboardColumns[0], score.scoreboardColumns[1],
                                           score.scoreboardColumns[2], score.scoreboardColumns[3],
                                           score.scoreboardColumns[4], score.downs,
                                           score.revives,              score.headshots,
                                           score.assists,              score.currentStreak};
    std::memcpy(ci->scoreWords, words, sizeof(words));
    // Icons 1..8 name a material, 0 none; anything else keeps the last one.
    if (score.status_icon != ci->statusIcon && score.status_icon >= 0 && score.status_icon <= 8) {
        ci->statusIcon = score.status_icon;
        // Cleared first, so that icon 0 or an empty config string leaves no material from the
        // previous icon.
        ci->statusIconMaterial = nullptr;
        if (score.status_icon) {
            char name[64];
            CL_GetConfigString(kStatusIconMaterials + score.status_icon, name, sizeof(name));
            if (name[0])
                ci->statusIconMaterial = Material_RegisterHandle(name, kScreenImageTrack, true, -1);
        }
    }
    // Looked up only while null; if the lookup leaves it null, the next call tries again.
    if (!ci->rankIcon) {
        Material *icon = nullptr;
        if (Com_SessionMode_IsZombiesGame())
            CL_GetZombieRankIcon(ci->rank, ci->prestige, &icon);
        else
            CL_GetRankIcon(ci->rank, ci->prestige, &icon);
        ci->rankIcon = icon;
    }
    // Places count from 1, so place 1 fills sortedClients[0]. Of two clients with the same place,
    // the later call takes the slot.
    if (score.place < 1 || score.place > CG_MAX_CLIENTS) {
        Com_PrintWarning(14, "Snapshot client %i has a bad place %i\n", cs->clientIndex, score.place);
        return;
    }
    cgameGlob->sortedClients[score.place - 1] = cs->clientIndex;
    ci->UIVisibilityFlags = cs->clientUIVisibilityFlags;
}

void CG_UpdateTeamCounts(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    // Tests the count of the previous call, before it is zeroed: a list that was empty starts with
    // no row selected.
    if (cgameGlob->numScores <= 0)
        cgameGlob->selectedScoreRow = -1;
    cgameGlob->numScores = 0;
    std::memset(cgameGlob->teamCount, 0, sizeof(cgameGlob->teamCount));
    std::memset(cgameGlob->teamPingSum, 0, sizeof(cgameGlob->teamPingSum));
    for (int place = 0; place < CG_MAX_CLIENTS; ++place) {
        const int client = cgameGlob->sortedClients[place];
        // The list ends at its first empty place: with places 1, 2 and 4 filled, two rows are
        // counted.
        if (client < 0 || client >= CG_MAX_CLIENTS)
            break;
        ++cgameGlob->numScores;
        const cg_client_info_t &ci = cgameGlob->clientinfo[client];
        // The row has already been counted; a record that is not valid or has a bad team is left
        // out of the team sums only.
        if (ci.infoValid && ValidTeam(ci.team)) {
            ++cgameGlob->teamCount[ci.team];
            cgameGlob->teamPingSum[ci.team] += ci.ping;
        }
    }
}

int CG_PlayerStateSpawnKey(const player_state_t *ps)
{
    return ps->stats[PS_STAT_SPAWN_COUNT];
}

bool CG_ShouldResetPlayerState(const snapshot_t *nextSnap, int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // Without a current and a next snapshot there is nothing to compare, so no reset is asked for.
    if (!cgameGlob || !cgameGlob->snap || !nextSnap)
        return false;
    const int oldKey = CG_PlayerStateSpawnKey(&cgameGlob->snap->ps);
    const int newKey = CG_PlayerStateSpawnKey(&nextSnap->ps);
    // In live play any change of the key resets. During demo playback a change counts only when
    // the new key is kDemoSpawnKey.
    if (oldKey != newKey && (!Demo_IsPlaying() || newKey == kDemoSpawnKey))
        return true;
    // A shoutcaster also resets when the followed state goes from a pm_type of 10 or more to a
    // lower one; the opposite direction does not count.
    return CG_IsShoutcaster(localClientNum) && cgameGlob->snap->ps.pm_type >= kPmDead &&
           nextSnap->ps.pm_type < kPmDead;
}
