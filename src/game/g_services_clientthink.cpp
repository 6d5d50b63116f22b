/*
 * Moves a client by its newest command: the command is fetched, clamped in time, run through the
 * shared player movement, and the result is copied to the entity and linked into the world. The
 * shared-game pointer bgs is set just for the length of one call.
 */
#include "game/g_services_clientthink.h"

#include <algorithm>
#include <cstring>

#include "bgame/bg_events.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_services_game.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "server/sv_game.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

enum : int {
    CLIENT_COMMAND_AHEAD_MSEC = 200,
    CLIENT_COMMAND_BEHIND_MSEC = 1000,
    // Trace masks of the player's movement.
    PLAYER_TRACEMASK_ALIVE = 0x2818011,
    PLAYER_TRACEMASK_DEAD = 0x810011,
};

void G_ClientThink(int clientNum)
{
    ASSERT(!bgs);
    bgs = &level_bgs;
    game_entity_t *ent = &g_entities[clientNum];
    game_client_t *client = ent->client;
    if (client) {
        // The old command is saved before the fetch overwrites it, because the movement needs
        // both.
        client->sess.oldcmd = client->sess.cmd;
        SV_GetUsercmd(clientNum, &client->sess.cmd);
        client->lastCmdTime = level.time;
        G_RunClientCommand(ent, &client->sess.cmd);
    }
    ASSERT(bgs == &level_bgs);
    bgs = nullptr;
}

static void G_SetupPmove(pmove_t *pm, game_client_t *client, user_cmd_t *cmd)
{
    std::memset(pm, 0, sizeof(*pm));
    pm->ps = &client->ps;
    pm->cmd = *cmd;
    pm->oldcmd = client->sess.oldcmd;
    // Movement types from PM_DEAD upward trace with the dead mask.
    pm->tracemask = client->ps.pm_type >= PM_DEAD ? PLAYER_TRACEMASK_DEAD : PLAYER_TRACEMASK_ALIVE;
    pm->handler = PMOVE_HANDLER_SERVER;
    pm->localClientNum = -1;
}

void G_RunClientCommand(game_entity_t *ent, user_cmd_t *cmd)
{
    game_client_t *client = ent->client;
    if (client->sess.connected != CON_CONNECTED)
        return;
    // At level time 10000 the command time is held to 9000 through 10200. This edits the caller's
    // command, so the clamped time is also what becomes oldcmd next time.
    cmd->serverTime = std::clamp(cmd->serverTime, level.time - CLIENT_COMMAND_BEHIND_MSEC,
                                 level.time + CLIENT_COMMAND_AHEAD_MSEC);
    player_state_t *ps = &client->ps;
    const int msec = cmd->serverTime - ps->commandTime;
    if (msec < 1 && ps->clientNum == ent->s.number)
        return;
    pmove_t pm;
    G_SetupPmove(&pm, client, cmd);
    BG_PlayerMove(&pm);
    G_WriteClientEntityState(ent);
    // The entity is linked at the position written to its state, and afterwards currentOrigin
    // takes the player's exact origin.
    Vec3Copy(ent->s.lerp.pos.trBase, ent->r.currentOrigin);
    Vec3Copy(pm.mins, ent->r.mins);
    Vec3Copy(pm.maxs, ent->r.maxs);
    SV_LinkEntity(ent);
    Vec3Copy(ps->origin, ent->r.currentOrigin);
}

void G_WriteClientEntityState(game_entity_t *ent)
{
    BG_PlayerStateToEntityStateEx(&ent->client->ps, &ent->s, 1, BG_SIDE_SERVER);
}
