/*
 * Answers questions about players from one local client's CgameGlobals: team names, perks, life
 * state, ammunition, visibility and voice routing. The queries read the client infos and the next
 * snapshot, and fall back to a neutral answer when these cannot be used yet. The longest path is
 * CG_ShouldSendVoiceTo, which picks the lobby's or the match's rules. The match path gathers the
 * state of both parties, runs the talk rules and notes in s_voiceByKillRelation whether a kill
 * opened the way, for CG_VoiceAllowedByKillRelation to read afterwards.
 */
#include "cgame/cg_player_queries.h"

#include "bgame/bg_factions.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_state.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_props.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_main.h"
#include "cgame/cg_shoutcaster.h"
#include "client/client.h"
#include "demo/demo.h"
#include "gfx_d3d/r_dpvs.h"
#include "live/live_session.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "qcommon/net_oob.h"
#include "universal/assertive.h"

namespace {

enum : int {
    PM_DEAD_SPECTATOR_VIEW = 6,
};

// Per local client: the last voice passed through a kill relation.
bool s_voiceByKillRelation[MAX_LOCAL_CLIENTS];
// The view test's radius, taken from the dvar at the first call and kept for the process.
bool s_inViewRadiusSet;
float s_inViewRadius;

bool IsPrimed(int localClientNum)
{
    return CL_GetLocalClientConnectionState(localClientNum) >= CA_PRIMED;
}

bool IsNetworkClient(int clientNum)
{
    return clientNum >= 0 && clientNum < CG_MAX_CLIENTS;
}

// The client info of a client number from outside; null for a number of 18 or more.
const cg_client_info_t *ClientInfo(const CgameGlobals *cgameGlob, int clientNum)
{
    return IsNetworkClient(clientNum) ? &cgameGlob->clientinfo[clientNum] : nullptr;
}

// Finds our own info through the client number in the next snapshot. No game, no snapshot, a
// number out of range and an info not marked valid all come back as null, so callers need a single
// test.
const cg_client_info_t *LocalClientInfo(const CgameGlobals *cgameGlob)
{
    if (!cgameGlob || !cgameGlob->nextSnap)
        return nullptr;
    const cg_client_info_t *ci = ClientInfo(cgameGlob, cgameGlob->nextSnap->ps.clientNum);
    return ci && ci->infoValid ? ci : nullptr;
}

// Null has two uses here: the perk queries then leave out the held weapon, and the voice rules
// take the player for dead. The callers check the number with IsNetworkClient first.
const centity_t *NextValidEntity(int localClientNum, int entityNum)
{
    const centity_t *cent = CG_GetEntity(localClientNum, entityNum);
    return (cent->flags & CENT_FLAG_NEXT_VALID) ? cent : nullptr;
}

bool VoiceDebug()
{
    return xenon_voiceDebug && Dvar_GetBool(xenon_voiceDebug);
}

const char *ClientName(const CgameGlobals *cgameGlob, int player)
{
    return cgameGlob->clientinfo[player].name;
}

bool IsLocalAddress(const netadr_t &address)
{
    return address.type == NA_LOOPBACK || NET_IsLocalIP(address);
}

bool IsSessionSlot(int player)
{
    return player >= 0 && player < SESSION_MAX_USERS;
}

bool LocalPlayerAlive(const CgameGlobals *cgameGlob)
{
    const player_state_t &ps = cgameGlob->nextSnap->ps;
    // All three conditions must hold, so health alone does not make a player alive. Health 100
    // with otherFlags 4 is alive; health 100 with otherFlags 6 is not, because bit 2 is set as
    // well.
    return ps.stats[PS_STAT_HEALTH] != 0 && (ps.otherFlags & 4) && !(ps.otherFlags & 2);
}

// Before the game is primed the client infos may be empty: the name is then "".
const char *LobbyName(int localClientNum, int player)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    return cgameGlob && IsNetworkClient(player) ? ClientName(cgameGlob, player) : "";
}

// The slot's range and registration are tested first because the later tests read that slot's
// address. Teams and talk flags play no part here.
bool ShouldSendVoiceInLobby(const SessionData *session, int localClientNum, int player)
{
    if (!session || !IsSessionSlot(player) || !session->users[player].registered)
        return false;
    if (IsLocalAddress(session->users[player].address))
        return false;
    if (player < CG_MAX_CLIENTS && CL_IsSessionClientMuted(session, localClientNum, player)) {
        if (VoiceDebug())
            Com_Printf(CON_CHANNEL_CLIENT, "Not sending voice to %s since they are muted\n",
                       LobbyName(localClientNum, player));
        return false;
    }
    return true;
}

bool RecentKill(int now, int killTime)
{
    // A time of 0 stands for no kill. The unsigned difference also turns down a kill time ahead of
    // the clock, since a negative age becomes huge. With now at 5000, a kill at 3001 is 1999 old
    // and recent, while one at 3000 is 2000 old and is not.
    return killTime != 0 && static_cast<unsigned>(now - killTime) < static_cast<unsigned>(CG_KILL_VOICE_WINDOW_MSEC);
}

bool IsRecentVictim(const CgameGlobals *cgameGlob, int player)
{
    bool found = false;
    for (int i = 0; i < CG_RECENT_VICTIMS; ++i) {
        // The two arrays run in parallel: entry i holds a victim and the time of that kill. A
        // player may fill several entries, and one recent entry is enough.
        if (cgameGlob->recentVictimClientNums[i] == player &&
            RecentKill(cgameGlob->time, cgameGlob->recentVictimTimes[i]))
            found = true;
    }
    return found;
}

// What the talk rules know of the two ends of a voice: dead and spectating describe us, theyDead
// the receiver.
struct VoiceParties {
    int myTeam;
    int theirTeam;
    bool dead;
    bool spectating;
    bool theyDead;
};

// The talk-flag rules in their order; a kill relation that lets the voice through is marked.
bool TalkRulesAllow(const CgameGlobals *cgameGlob, const VoiceParties &p, int player, bool *byKill)
{
    const int flags = cgameGlob->talkFlags;
    const bool sameTeam = p.myTeam == p.theirTeam;
    *byKill = false;
    if (p.myTeam == TEAM_FREE && p.theirTeam == TEAM_FREE && !p.spectating)
        return true;
    // Teammates who are both alive or both dead need no flag. A living and a dead teammate fall
    // through to the flags below.
    if (p.theyDead == p.dead && sameTeam)
        return true;
    if (p.dead && p.theyDead && (flags & TALK_DEAD_HEAR_DEAD))
        return true;
    if (sameTeam && (flags & TALK_TEAM_HEARS_TEAM))
        return true;
    if (sameTeam && p.theyDead && !p.dead && (flags & TALK_DEAD_TEAMMATE_HEARS_ALIVE))
        return true;
    // This rule works in one direction. With flags 16 and different teams, our voice passes while
    // we live and they are dead; when we are dead and they live, it does not.
    if (p.theyDead && !p.dead && (flags & TALK_DEAD_HEAR_ALIVE))
        return true;
    if (flags & TALK_EVERYONE_HEARS_EVERYONE)
        return true;
    // The two kill rules come last, so byKill is set just when no ordinary rule let the voice
    // through. This one does not ask whether we are dead; the victims rule below does.
    if ((flags & TALK_TALK_TO_KILLER) && player == cgameGlob->lastAttackerClientNum &&
        RecentKill(cgameGlob->time, cgameGlob->lastAttackerTime)) {
        *byKill = true;
        return true;
    }
    if (p.dead && (flags & TALK_DEAD_TALK_TO_VICTIMS) && IsRecentVictim(cgameGlob, player)) {
        *byKill = true;
        return true;
    }
    return false;
}

bool ShouldSendVoiceInGame(const SessionData *session, int localClientNum, int player)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cgameGlob->nextSnap || !session || !IsNetworkClient(player))
        return false;
    const cg_client_info_t &them = cgameGlob->clientinfo[player];
    if (!them.infoValid || !session->users[player].registered)
        return false;
    if (player == cgameGlob->clientNum) {
        if (VoiceDebug())
            Com_Printf(CON_CHANNEL_CLIENT, "Not sending voice to %s - that's us\n", them.name);
        return false;
    }
    // A shoutcaster's voice goes to spectators alone, whatever the talk flags say.
    if (CG_IsShoutcaster(localClientNum) && them.team != TEAM_SPECTATOR)
        return false;
    const cg_client_info_t *me = LocalClientInfo(cgameGlob);
    if (!me)
        return false;
    const bool migrating = CL_GetLocalClientMigrationState(localClientNum) != 0;
    // These starting values stand during a migration, when our life state is not read from the
    // snapshot. We then count as dead and spectating, so the rule for two players without a team
    // gives no pass, and a teammate with a valid entity must be let through by a flag or a kill.
    VoiceParties parties{me->team, them.team, true, true, false};
    if (!migrating) {
        const int otherFlags = cgameGlob->nextSnap->ps.otherFlags;
        parties.dead = !LocalPlayerAlive(cgameGlob);
        parties.spectating = (otherFlags & 2) && (otherFlags & 8);
    }
    if (parties.dead && VoiceDebug())
        Com_DPrintf(CON_CHANNEL_CLIENT, "We are dead right now\n");
    const netadr_t &address = session->users[player].address;
    if (IsLocalAddress(address))
        return false;
    if (NET_IsNullIP(address)) {
        if (VoiceDebug())
            Com_Printf(CON_CHANNEL_CLIENT, "Not sending voice to %s - bad addr data\n", them.name);
        return false;
    }
    if (session->users[player].xuid == 0) {
        if (VoiceDebug())
            Com_Printf(CON_CHANNEL_CLIENT, "Not sending voice to %s - no XUID for them\n", them.name);
        return false;
    }
    // In this view the talk rules are skipped and the voice goes straight to the mute test. A
    // migration runs the rules whatever the snapshot's pm_type is.
    if (migrating || cgameGlob->nextSnap->ps.pm_type != PM_DEAD_SPECTATOR_VIEW) {
        parties.theyDead = NextValidEntity(localClientNum, player) == nullptr;
        if (parties.theyDead && VoiceDebug())
            Com_DPrintf(CON_CHANNEL_CLIENT, "%s is dead\n", them.name);
        bool byKill = false;
        const bool allowed = TalkRulesAllow(cgameGlob, parties, player, &byKill);
        // Written for a refusal as well as a pass, so a later call that reaches the rules clears
        // an earlier true.
        s_voiceByKillRelation[localClientNum] = byKill;
        // A receiver on the spectator team hears us even when the rules refuse, but can still be
        // muted below.
        if (!allowed && them.team != TEAM_SPECTATOR) {
            if (VoiceDebug())
                Com_Printf(CON_CHANNEL_CLIENT, "Not sending voice to %s (%s) (team %i)\n", them.name,
                           parties.theyDead ? "dead" : "alive", them.team);
            return false;
        }
    }
    if (CL_IsSessionClientMuted(session, localClientNum, player)) {
        if (VoiceDebug())
            Com_DPrintf(CON_CHANNEL_CLIENT, "Not sending voice to %s since they are muted\n", them.name);
        return false;
    }
    return true;
}

} // namespace

bool CG_ClientHasPerk(int localClientNum, int clientNum, int perkIndex)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !IsNetworkClient(clientNum))
        return false;
    ASSERT_MSG((unsigned)perkIndex < (unsigned)CG_PERK_COUNT, "perkIndex doesn't index PERK_COUNT\n\t%i not in [0, %i)",
               perkIndex, CG_PERK_COUNT);
    // Keeps a bad index from the perk lookup if the assert lets execution go on. The unsigned
    // comparison covers both ends: -1 becomes a huge number and fails like 63 does.
    if ((unsigned)perkIndex >= (unsigned)CG_PERK_COUNT)
        return false;
    const cg_client_info_t &ci = cgameGlob->clientinfo[clientNum];
    if (ci.infoValid && BG_HasPerk(ci.perks, perkIndex))
        return true;
    // The held weapon can grant a perk that the client info lacks, and it is asked even when that
    // info is not valid.
    const centity_t *cent = NextValidEntity(localClientNum, clientNum);
    return cent && BG_WeaponHasPerk(cent->nextState.weapon, perkIndex);
}

void CG_GetClientPerks(int localClientNum, int clientNum, uint32_t out[2])
{
    // Cleared before the first return, so a caller gets no perks rather than leftovers when the
    // client cannot be looked up.
    out[0] = 0;
    out[1] = 0;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !IsNetworkClient(clientNum))
        return;
    const cg_client_info_t &ci = cgameGlob->clientinfo[clientNum];
    if (ci.infoValid) {
        out[0] = ci.perks[0];
        out[1] = ci.perks[1];
    }
    if (const centity_t *cent = NextValidEntity(localClientNum, clientNum))
        BG_GetWeaponPerks(cent->nextState.weapon, out);
}

const char *CG_GetTeamName(int teamIndex)
{
    // The index is mapped case by case and must not be taken for a TEAM_ value. TEAM_FREE has no
    // index here.
    switch (teamIndex) {
    case 0: return BG_GetTeamName(TEAM_SPECTATOR);
    case 1: return BG_GetTeamName(TEAM_AXIS);
    case 2: return BG_GetTeamName(TEAM_ALLIES);
    case 3: return BG_GetTeamName(TEAM_THREE);
    default:
        Com_PrintError(CON_CHANNEL_CLIENT, "Unhandled team index %i!\n", teamIndex);
        return "";
    }
}

const char *CG_GetOpposingTeamName(int team)
{
    if (team == TEAM_FREE || team == TEAM_SPECTATOR)
        return BG_GetTeamName(team);
    if (team == TEAM_ALLIES)
        return BG_GetTeamName(TEAM_AXIS);
    // Every team in this range that was not caught above faces the allies, while the allies face
    // the axis, so the relation is not symmetric once there are more than two teams.
    if (team >= TEAM_AXIS && team <= TEAM_EIGHT)
        return BG_GetTeamName(TEAM_ALLIES);
    Com_PrintError(CON_CHANNEL_CLIENT, "Unhandled team index %i!\n", team);
    return "";
}

const char *CG_GetLocalPlayerTeamName(int localClientNum)
{
    const cg_client_info_t *me = IsPrimed(localClientNum) ? LocalClientInfo(CG_GetLocalClientGlobals(localClientNum))
                                                          : nullptr;
    if (!me)
        return BG_GetTeamName(TEAM_FREE);
    // The team comes from the snapshot: one that names no team has no name.
    return me->team >= 0 && me->team < TEAM_NUM_TEAMS ? BG_GetTeamName(me->team) : "";
}

const char *CG_GetLocalPlayerOpposingTeamName(int localClientNum)
{
    const cg_client_info_t *me = IsPrimed(localClientNum) ? LocalClientInfo(CG_GetLocalClientGlobals(localClientNum))
                                                          : nullptr;
    return me ? CG_GetOpposingTeamName(me->team) : BG_GetTeamName(TEAM_FREE);
}

// The pointer leads into the live clientinfo array, so a write through it changes what the other
// queries see.
cg_client_info_t *CG_GetActiveClientInfo(int localClientNum, int clientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !IsPrimed(localClientNum) || !IsNetworkClient(clientNum))
        return nullptr;
    cg_client_info_t *ci = &cgameGlob->clientinfo[clientNum];
    return ci->infoValid ? ci : nullptr;
}

bool CG_IsLocalPlayerDead(int localClientNum)
{
    if (!IsPrimed(localClientNum))
        return false;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // False covers an unknown state too: without a primed connection, a snapshot or a valid info
    // of our own, we are not reported dead.
    if (!cgameGlob || !cgameGlob->nextSnap || !LocalClientInfo(cgameGlob))
        return false;
    return !LocalPlayerAlive(cgameGlob);
}

int CG_GetLocalPlayerAmmoInClip(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cgameGlob->nextSnap)
        return 0;
    const player_state_t &ps = cgameGlob->nextSnap->ps;
    return BG_GetAmmoInClip(&ps, ps.weapon);
}

bool CG_IsPlayerInView(int localClientNum, const centity_t *cent)
{
    ASSERT((cent));
    const float halfHeight = CG_DvarFloat("cg_playerFrustumHalfHeight", 36.0f);
    // Only the radius is frozen at the first call; the height of the tested point follows the dvar
    // on later calls. With the default of 36 the radius is -36 and the point lies 36 above the
    // entity's origin.
    if (!s_inViewRadiusSet) {
        s_inViewRadius = -halfHeight;
        s_inViewRadiusSet = true;
    }
    const float point[3] = {cent->pose.origin[0], cent->pose.origin[1], cent->pose.origin[2] + halfHeight};
    return !R_IsPointOutsideView(localClientNum, point, s_inViewRadius);
}

bool CG_ShouldSendVoiceTo(const SessionData *session, int localClientNum, int player)
{
    // Without a running client game (no snapshot yet) there are no match rules to apply.
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // Demo playback takes the lobby's rules even though it may have a snapshot.
    if (!IsPrimed(localClientNum) || Demo_IsPlaying() || !cgameGlob || !cgameGlob->nextSnap)
        return ShouldSendVoiceInLobby(session, localClientNum, player);
    return ShouldSendVoiceInGame(session, localClientNum, player);
}

bool CG_VoiceAllowedByKillRelation(int localClientNum)
{
    return localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS && s_voiceByKillRelation[localClientNum];
}

bool CG_IsExtraCamActive(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    return cgameGlob && (cgameGlob->scriptExtraCam.active || cgameGlob->extraCamWeaponActive);
}
