/*
 * Restarts the running server's map in one of two ways. Both console commands end in
 * SV_MapRestart, which chooses between spawning the server anew from the mapname dvar and a fast
 * path that restarts only the game code and keeps the client slots. The fast path notifies the
 * clients, moves to a new server id, restarts the game while sv.state is SS_LOADING, and then
 * connects each remaining client to the new game. The keep value, read once from the game, is
 * passed through all of these steps.
 */
#include "server/sv_maprestart.h"

#include <cstdlib>

#include "demo/demo.h"
#include "game/g_client.h"
#include "game/g_misc.h"
#include "qcommon/cmd.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_levelzones.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/common.h"
#include "qcommon/dvar.h"
#include "qcommon/net_oob.h"
#include "server/server.h"
#include "server/sv_client_gamestate.h"
#include "server/sv_game.h"
#include "server/sv_init.h"
#include "server/sv_main.h"
#include "server/sv_reliable.h"
#include "universal/com_filters.h"
#include "universal/q_shared.h"

enum : int {
    MAP_NAME_SIZE = 64,
    // The reliable command words that tell a client how the game restarts.
    SV_CMD_RESTART_KEEP = 'U',
    SV_CMD_RESTART_FRESH = 'J',
};

// Only the low four bits count up, wrapping without a carry into the next four, and anything above
// bit 7 is dropped: 21 gives 22, but 31 gives (32 & 15) | (31 & 240) = 16.
int SV_NextRestartServerId(int serverId)
{
    return ((serverId + 1) & 15) | (serverId & 240);
}

// cl must point into svs.clients, since the client number is its offset in that array.
static void SV_ReconnectClientToGame(server_client_t *cl, int keep)
{
    const int clientNum = static_cast<int>(cl - svs.clients);
    SV_SendServerCommand(cl, SV_CMD_RELIABLE, "%c", keep ? SV_CMD_RESTART_KEEP : SV_CMD_RESTART_FRESH);
    cl->restoredState = 0;
    const char *denied = G_ClientConnect(clientNum, static_cast<uint16_t>(cl->scriptId));
    // A non-null result is the refusal text, which becomes the drop reason.
    if (denied) {
        SV_DropClientWithReason(cl, denied, true);
        Com_Printf(CON_CHANNEL_SERVER, "SV_MapRestart_f: dropped client %i - denied!\n", clientNum);
        return;
    }
    // A client that was already playing re-enters at once with its last user command; one still
    // connecting is left in its present state.
    if (cl->header.state == CS_ACTIVE)
        SV_ClientEnterActive(cl, &cl->lastUsercmd);
}

void SV_MapRestart_f(int keep)
{
    for (int i = 0; i < svs.clientCount; ++i) {
        server_client_t *cl = &svs.clients[i];
        if (cl->header.state >= CS_CONNECTED)
            SV_ReconnectClientToGame(cl, keep);
    }
}

// The map of mapname loads anew.
static void SV_RestartFull()
{
    char mapName[MAP_NAME_SIZE];
    // A copy, so that the separators can be rewritten without touching the dvar's text; names over
    // 63 characters are cut.
    I_strlcpy(mapName, SV_DvarTextByName("mapname"), sizeof(mapName));
    for (char *c = mapName; *c; ++c) {
        if (*c == '\\' || *c == ':')
            *c = '/';
    }
    SV_SpawnServer(Com_LocalClients_GetPrimary(), mapName, 0, 0);
}

// Clients reload in place; bots leave unless the game keeps its state.
static void SV_TellClientsOfFastRestart(int keep)
{
    for (int i = 0; i < svs.clientCount; ++i) {
        server_client_t *cl = &svs.clients[i];
        if (cl->header.state < CS_CONNECTED)
            continue;
        if (cl->bIsTestClient && !keep) {
            SV_DropClientWithReason(cl, "EXE_PLAYERKICKED", true);
            continue;
        }
        NET_OutOfBandPrint(NS_SERVER, cl->netchan.remoteAddress, "fastrestart");
    }
}

static void SV_RestartFast(int keep)
{
    // One restart per restart time: a second request in the same frame is the same restart.
    if (sv.restartTime == com_lastFrameTime)
        return;
    // Bots are dropped here, ahead of the reconnect loop in SV_MapRestart_f.
    SV_TellClientsOfFastRestart(keep);
    SV_ClearSnapshotCounters();
    SV_EnterGameState();
    // Flips on every fast restart, so two in a row bring back the earlier value.
    svs.snapFlagServerBit ^= 4;
    sv_serverId = SV_NextRestartServerId(sv_serverId);
    sv.restartTime = com_lastFrameTime;
    sv.state = SS_LOADING;
    sv.restarting = 1;
    SV_RestartGameVM(keep);
    SV_MapRestart_f(keep);
    SV_SetInfoConfigStrings();
    sv.state = SS_GAME;
    sv.restarting = 0;
}

void SV_MapRestart(bool fast)
{
    const PixNamedEventScope profile("SV_MapRestart");
    Com_SyncThreads();
    if (!Com_IsServerRunning()) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Server is not running.\n");
        return;
    }
    if (!fast && !Demo_IsIdle())
        Demo_Stop(0);
    SV_ValidateGameType();
    SV_RecordRestartGametype();
    const int keep = G_GetSavePersist();
    // A changed com_maxclients turns even a fast request into a full restart.
    if ((com_maxclients && com_maxclients->modified) || !fast) {
        SV_RestartFull();
        return;
    }
    SV_RestartFast(keep);
}

void SV_MapRestartCommand_f()
{
    SV_MapRestart(false);
}

void SV_FastRestart_f()
{
    // Without exactly one argument the game's current persist setting stands.
    if (SV_CmdArgCount() == 2)
        G_SetSavePersist(std::atoi(SV_Cmd_Argv(1)));
    SV_MapRestart(true);
}
