/*
 * Answers script questions about one player, mostly by pushing a result onto the server script
 * instance. The player methods first resolve their entity reference through
 * GScr_GetPlayerEntityForMethod, then read the entity's client session, the level clock or the
 * connection slot in svs.clients, for which the entity number serves as index. The friend and
 * enemy lists share one loop and differ only in the team test they hand to it. Pinging is the one
 * method that changes the player instead of reporting on it.
 */
#include "game/g_scr_identity.h"

#include <cinttypes>
#include <cstdio>

#include "bgame/bg_entity_state.h"
#include "client/cl_keys.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "devgui/devgui.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_spawn.h"
#include "game/g_team.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar_table.h"
#include "qcommon/net_oob.h"
#include "server/server.h"
#include "server/sv_game.h"

namespace {

const scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

enum : int {
    PM_DEAD_FROM = 10, // pm_type values below this are alive
    PING_MSEC = 3000,
    XUID_TEXT_SIZE = 128,
};

int ClientNumOf(const game_entity_t *ent)
{
    return ent->client->sess.cs.clientIndex;
}

// A dedicated server's connections are single players: none is split-screen.
bool IsSplitscreenConnection(const server_client_t *)
{
    return false;
}

bool SameAddress(const netadr_t &a, const netadr_t &b)
{
    // Two loopback connections match without a look at their ports; otherwise base address and
    // port must both agree, so one address with two ports counts as two connections.
    if (a.type == NA_LOOPBACK && b.type == NA_LOOPBACK)
        return true;
    return NET_CompareBaseAdrIgnoringSource(a, b) && a.port == b.port;
}

// The connected players other than self that getfriendlies and getenemies look at, in order.
template <class Keep> void AddPlayers(const game_entity_t *self, Keep &&keep)
{
    // The optional first argument narrows the list to living players; when it is left out, dead
    // ones are listed too.
    const bool aliveOnly = Scr_GetNumParam(kInst) && Scr_GetInt(kInst, 0);
    // Made before the loop, so a script receives an empty array when nobody qualifies.
    Scr_MakeArray(kInst);
    const int maxClients = Dvar_GetInt(com_maxclients);
    for (int i = 0; i < maxClients; ++i) {
        game_entity_t *ent = &g_entities[i];
        // The client pointer is tested before the session behind it is read; reordering these
        // conditions could dereference a null pointer.
        if (!ent->r.inuse || !ent->client || ent->client->sess.connected != CON_CONNECTED || ent == self)
            continue;
        if (aliveOnly && ent->client->ps.pm_type >= PM_DEAD_FROM)
            continue;
        if (!keep(ent->client->sess.cs.team))
            continue;
        GScr_AddEntity(ent);
        Scr_AddArray(kInst);
    }
}

} // namespace

void PlayerCmd_GetGuid(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetPlayerEntityForMethod(entref);
    Scr_AddInt(kInst, ent->s.number < Dvar_GetInt(com_maxclients) ? SV_GetGuid(ent->s.number) : 0);
}

void PlayerCmd_GetXuid(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetPlayerEntityForMethod(entref);
    if (Scr_GetNumParam(kInst) > 1)
        Scr_Error(kInst, "USAGE: self getXuid()\n", false);
    char text[XUID_TEXT_SIZE];
    // Lower-case hex without prefix or padding, so 255 reads "ff"; a 64-bit value takes at most 16
    // digits plus the terminator.
    std::snprintf(text, sizeof(text), "%" PRIx64, SV_GetClientXuid(ClientNumOf(ent)));
    Scr_AddString(kInst, text);
}

void PlayerCmd_IsHost(scr_entref_t entref)
{
    GScr_GetPlayerEntityForMethod(entref);
    Scr_AddInt(kInst, 0);
}

void PlayerCmd_IsLocalToHost(scr_entref_t entref)
{
    GScr_GetPlayerEntityForMethod(entref);
    Scr_AddInt(kInst, 0);
}

void PlayerCmd_IsHostForBots(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetPlayerEntityForMethod(entref);
    // The lowest slot that is at least CS_ACTIVE counts as the host: with slot 0 still connecting
    // and slots 2 and 5 active, only the player in slot 2 gets 1. With no active slot the answer
    // is 0.
    for (int i = 0; i < MAX_CLIENTS; ++i) {
        if (svs.clients[i].header.state >= CS_ACTIVE) {
            Scr_AddInt(kInst, i == ClientNumOf(ent));
            return;
        }
    }
    Scr_AddInt(kInst, 0);
}

void PlayerCmd_IsSplitscreen(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetPlayerEntityForMethod(entref);
    const server_client_t *cl = &svs.clients[ent->s.number];
    Scr_AddInt(kInst, cl->header.state >= CS_CONNECTED && IsSplitscreenConnection(cl));
}

void PlayerCmd_IsPlayerOnSameMachine(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetPlayerEntityForMethod(entref);
    if (Scr_GetType(kInst, 0) != VAR_POINTER || Scr_GetPointerType(kInst, 0) != VAR_ENTITY)
        Scr_Error(kInst, "IsPlayerOnSameMachine: Player must be passed in.", false);
    const game_entity_t *other = GScr_GetEntity(0);
    if (!other->client)
        Scr_Error(kInst, "IsPlayerOnSameMachine: Player must be passed in.", false);
    const server_client_t *a = &svs.clients[ent->s.number];
    const server_client_t *b = &svs.clients[other->s.number];
    // IsSplitscreenConnection is false for any connection, so the && chain stops before the
    // addresses are compared and the script gets 0.
    const bool active = a->header.state >= CS_ACTIVE && b->header.state >= CS_ACTIVE;
    Scr_AddInt(kInst, active && IsSplitscreenConnection(a) && IsSplitscreenConnection(b) &&
                          SameAddress(a->netchan.remoteAddress, b->netchan.remoteAddress));
}

void PlayerCmd_PingPlayer(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetPlayerEntityForMethod(entref);
    ent->client->ps.eFlags |= EF_PINGED;
    // A new ping replaces the end time instead of adding to it: pinged at 10000 it ends at 13000,
    // and pinged again at 12000 it ends at 15000.
    ent->client->pingEndTime = level.time + PING_MSEC;
}

void PlayerCmd_GetFriendlies(scr_entref_t entref)
{
    const game_entity_t *self = GScr_GetPlayerEntityForMethod(entref);
    const int team = self->client->sess.cs.team;
    // Players on TEAM_FREE have no team mates, so sharing that value must not make them friends of
    // each other.
    if (team == TEAM_SPECTATOR || team == TEAM_FREE) {
        Scr_MakeArray(kInst);
        return;
    }
    AddPlayers(self, [team](int other) { return other == team; });
}

void PlayerCmd_GetEnemies(scr_entref_t entref)
{
    const game_entity_t *self = GScr_GetPlayerEntityForMethod(entref);
    const int team = self->client->sess.cs.team;
    if (team == TEAM_SPECTATOR) {
        Scr_MakeArray(kInst);
        return;
    }
    // For a TEAM_FREE player everyone but the spectators is an enemy, other TEAM_FREE players
    // included; for a team player it is everyone outside the own team and the spectators.
    AddPlayers(self, [team](int other) { return other != TEAM_SPECTATOR && (team == TEAM_FREE || other != team); });
}

void PlayerCmd_IsLookingAt(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetPlayerEntityForMethod(entref);
    const game_entity_t *target = GScr_GetEntity(0);
    const EntHandle &looked = ent->client->lookAtEntity;
    // The handle is resolved only once it is known to be defined, so a player looking at nothing
    // gets 0.
    Scr_AddInt(kInst, looked.isDefined() && looked.ent() == target);
}

void PlayerCmd_IsTalking(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetPlayerEntityForMethod(entref);
    const int since = level.time - ent->client->lastTalkTime;
    // A talk time later than the level clock gives a negative difference and counts as not
    // talking.
    Scr_AddInt(kInst, since >= 0 && since < Dvar_GetInt(g_voiceChatTalkingDuration));
}

void PlayerCmd_ButtonPressed(scr_entref_t entref)
{
    GScr_GetPlayerEntityForMethod(entref);
    // While the developer menu is open, keys belong to it, so scripts see the button as up and the
    // argument is not even read.
    if (DevGui_IsActive()) {
        Scr_AddInt(kInst, 0);
        return;
    }
    const char *name = Scr_GetNumParam(kInst) ? Scr_GetString(kInst, 0) : "";
    if (!name[0])
        Scr_ParamError(kInst, 0, "usage: buttonPressed(<button name>)");
    Scr_AddInt(kInst, Key_IsDownByName(0, name));
}

void GScr_GetEnterButton()
{
    // Key 1 is the gamepad's first face button; scripts get its plain name, not its glyph.
    Scr_AddString(kInst, Key_GetDisplayName(0, 1, 0));
}

void PlayerCmd_GamepadUsedLast(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetPlayerEntityForMethod(entref);
    Scr_AddInt(kInst, svs.clients[ent->s.number].lastUsercmd.localClientIndex == 0);
}
