#include "game/g_services_client.h"

#include <cstring>

#include "game/g_enthandle.h"
#include "qcommon/com_print.h"

void Path_InitPaths()
{
}

// No game-type script is loaded, so no player callback exists to start.

bool G_IsManualClientNameMode()
{
    return false;
}

void StopFollowing(game_entity_t *ent)
{
    game_client_t *client = ent->client;
    client->sess.spectatorClient = -1;
    client->sess.killCamEntity = -1;
    client->sess.killCamTargetEntity = ent->s.number;
    client->currentSpectatingClient = -1;
}

void VEH_UnlinkPlayer(game_entity_t *player, int mode, const char *reason)
{
}

// With no follow command built, a spectator asked to cycle keeps looking where it is.
void Cmd_FollowCycle_f(game_entity_t *ent, int dir)
{
}

void SetClientViewAngle(game_entity_t *ent, const vec3_t angle)
{
    for (int i = 0; i < 3; ++i)
        ent->client->ps.viewangles[i] = angle[i];
}

uint32_t G_GetMatchFlags()
{
    return 0;
}

// The fixed list of bot names, taken in turn.
const char *Bot_NextName()
{
    static const char *const names[] = {"Bot0", "Bot1", "Bot2", "Bot3", "Bot4", "Bot5", "Bot6", "Bot7"};
    static unsigned int s_next;
    return names[s_next++ % (sizeof(names) / sizeof(names[0]))];
}

void Bot_ResolveNameClash(const char *name)
{
}

void Bot_FreeClientData(int clientNum)
{
}
