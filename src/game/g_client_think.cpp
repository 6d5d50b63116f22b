#include "game/g_client_think.h"

#include <algorithm>
#include <cstring>

#include "bgame/bg_events.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_services_game.h"
#include "game/g_client_endframe.h"
#include "game/g_local.h"
#include "game/g_dvars.h"
#include "game/g_main.h"
#include "game/g_use.h"
#include "game/g_weapon_recoil.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/sv_game.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

enum : int {
    // Trace masks of the player's movement.
    PLAYER_TRACEMASK_ALIVE = 0x2818011,
    PLAYER_TRACEMASK_DEAD = 0x810011,
    PLAYER_TRACEMASK_SPECTATOR = 0x800811,
    DEFAULT_INACTIVITY_MSEC = 60000,
    SPECTATOR_SPEED = 400,
    // Buttons that never count as held from the previous command while the use block is off.
    BUTTON_USE_HOLD_A = 26,
    BUTTON_USE_HOLD_B = 28,
    // Buttons that count as activity for the inactivity timer (low word).
    BUTTON_ACTIVITY_A = 21,
    BUTTON_ACTIVITY_B = 31,
};

static uint64_t G_CommandButtons(const user_cmd_t *cmd)
{
    return static_cast<uint64_t>(cmd->buttons[0]) | (static_cast<uint64_t>(cmd->buttons[1]) << 32);
}

static constexpr uint64_t G_Button(int n)
{
    return 1ull << n;
}

static bool G_SynchronousClients()
{
    const dvar_t *dvar = Dvar_FindVar("g_synchronousClients");
    return dvar && Dvar_GetBool(dvar);
}

void G_ClientThink(int clientNum)
{
    ASSERT(!bgs);
    bgs = &level_bgs;
    game_entity_t *ent = &g_entities[clientNum];
    game_client_t *client = ent->client;
    if (client) {
        client->sess.oldcmd = client->sess.cmd;
        SV_GetUsercmd(clientNum, &client->sess.cmd);
        client->lastCmdTime = level.time;
        if (!G_SynchronousClients())
            G_RunClientCommand(ent, &client->sess.cmd);
    }
    ASSERT(bgs == &level_bgs);
    bgs = nullptr;
}

void G_SetClientLastServerTime(int clientNum, int serverTime)
{
    game_client_t *client = g_entities[clientNum].client;
    ASSERT(client);
    serverTime = std::max(serverTime, level.time - CLIENT_COMMAND_BEHIND_MSEC);
    if (serverTime >= client->lastServerTime || serverTime >= level.time)
        client->lastServerTime = serverTime;
}

// False when the client was dropped for inactivity.
static bool ClientInactivityTimer(game_client_t *client, int clientNum, const user_cmd_t *cmd)
{
    const int inactivity = Dvar_GetInt(g_inactivity);
    const bool idle = !cmd->forwardmove && !cmd->rightmove &&
                      !(cmd->buttons[0] & (G_Button(BUTTON_ACTIVITY_A) | G_Button(BUTTON_ACTIVITY_B)));
    if (inactivity <= 0 || !idle) {
        client->inactivityWarned = 0;
        client->inactivityTime = level.time + (inactivity > 0 ? inactivity * 1000 : DEFAULT_INACTIVITY_MSEC);
        return true;
    }
    if (SV_IsLocalClient(clientNum))
        return true;
    if (level.time > client->inactivityTime) {
        SV_GameDropClient(clientNum, "GAME_DROPPEDFORINACTIVITY");
        return false;
    }
    if (level.time > client->inactivityTime - INACTIVITY_WARNING_MSEC && !client->inactivityWarned) {
        client->inactivityWarned = 1;
        SV_SendGameCommandToClient(clientNum, 1, va("%c \"GAME_INACTIVEDROPWARNING\"", ')'));
    }
    return true;
}

// The button sets of a new command; latched collects new presses unless it is null.
static void G_UpdateButtons(game_client_t *client, const user_cmd_t *cmd, uint64_t *latched)
{
    client->oldbuttons = client->buttons;
    const uint64_t hold = G_Button(BUTTON_USE_HOLD_A) | G_Button(BUTTON_USE_HOLD_B);
    if (!client->buttonHoldFlag)
        client->oldbuttons &= ~hold;
    client->buttons = G_CommandButtons(cmd);
    if (!(client->buttons & hold))
        client->buttonHoldFlag = 0;
    const uint64_t pressed = client->buttons & ~client->oldbuttons;
    if (latched)
        *latched = pressed;
    client->button_bitsSinceLastFrame |= pressed;
}

static void ClientIntermissionThink(game_client_t *client, const user_cmd_t *cmd)
{
    client->oldbuttons = client->buttons;
    client->buttons = G_CommandButtons(cmd);
    client->button_bitsSinceLastFrame |= client->buttons & ~client->oldbuttons;
}

static void G_SetupPmove(pmove_t *pm, game_client_t *client, user_cmd_t *cmd, int tracemask)
{
    std::memset(pm, 0, sizeof(*pm));
    pm->ps = &client->ps;
    pm->cmd = *cmd;
    pm->oldcmd = client->sess.oldcmd;
    pm->tracemask = tracemask;
    pm->handler = PMOVE_HANDLER_SERVER;
    pm->localClientNum = -1;
}

static void SpectatorThink(game_entity_t *ent, user_cmd_t *cmd)
{
    game_client_t *client = ent->client;
    G_UpdateButtons(client, cmd, nullptr);
    client->ps.pm_type = PM_SPECTATOR;
    client->ps.speed = SPECTATOR_SPEED;
    pmove_t pm;
    G_SetupPmove(&pm, client, cmd, PLAYER_TRACEMASK_SPECTATOR);
    BG_PlayerMove(&pm);
    Vec3Copy(client->ps.origin, ent->r.currentOrigin);
    SV_UnlinkEntity(ent);
}

static void G_MovePlayer(game_entity_t *ent, user_cmd_t *cmd)
{
    game_client_t *client = ent->client;
    player_state_t *ps = &client->ps;
    pmove_t pm;
    G_SetupPmove(&pm, client, cmd, ps->pm_type >= PM_DEAD ? PLAYER_TRACEMASK_DEAD : PLAYER_TRACEMASK_ALIVE);
    ps->speed = Dvar_GetInt(g_speed);
    if (PM_PlayerOrWeaponHasPerk(ps, PERK_MOVEFASTER))
        ps->speed = static_cast<int>(static_cast<float>(ps->speed) * Dvar_GetFloat(perk_speedMultiplier));
    const int oldEventSequence = ps->predictableEventSequence;
    BG_PlayerMove(&pm);
    G_ApplyWeaponRecoilEvents(client, oldEventSequence);
    ClientImpacts(ent, pm.numtouch, pm.touchents);
    G_WriteClientEntityState(ent);
    Vec3Copy(ent->s.lerp.pos.trBase, ent->r.currentOrigin);
    Vec3Copy(pm.mins, ent->r.mins);
    Vec3Copy(pm.maxs, ent->r.maxs);
    SV_LinkEntity(ent);
    Vec3Copy(ps->origin, ent->r.currentOrigin);
}

void G_RunClientCommand(game_entity_t *ent, user_cmd_t *cmd)
{
    game_client_t *client = ent->client;
    if (client->sess.connected != CON_CONNECTED)
        return;
    cmd->serverTime = std::min(cmd->serverTime, level.time + CLIENT_COMMAND_AHEAD_MSEC);
    cmd->serverTime = std::max(cmd->serverTime, level.time - CLIENT_COMMAND_BEHIND_MSEC);
    player_state_t *ps = &client->ps;
    const int msec = cmd->serverTime - ps->commandTime;
    if (msec < 1 && ps->clientNum == ent->s.number)
        return;
    if (client->sess.sessionState == SESS_STATE_INTERMISSION) {
        ClientIntermissionThink(client, cmd);
        return;
    }
    if (client->sess.sessionState == SESS_STATE_SPECTATOR) {
        SpectatorThink(ent, cmd);
        return;
    }
    if (!ClientInactivityTimer(client, ent->s.number, cmd))
        return;
    uint64_t pressed = 0;
    G_UpdateButtons(client, cmd, &pressed);
    client->latched_button_bits = pressed;
    G_ProcessUseButton(ent);
    G_MovePlayer(ent, cmd);
}

void G_RunClientFrame(game_entity_t *ent)
{
    game_client_t *client = ent->client;
    if (!client || client->sess.connected != CON_CONNECTED || !G_SynchronousClients())
        return;
    client->sess.cmd.serverTime = level.time;
    G_RunClientCommand(ent, &client->sess.cmd);
}

void G_WriteClientEntityState(game_entity_t *ent)
{
    BG_PlayerStateToEntityStateEx(&ent->client->ps, &ent->s, 1, BG_SIDE_SERVER);
}
