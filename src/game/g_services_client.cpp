#include "game/g_services_client.h"

#include <cstring>

#include "game/g_enthandle.h"
#include "qcommon/com_print.h"

void Path_InitPaths()
{
}

// No game-type script is loaded, so no player callback exists to start.

void SetClientViewAngle(game_entity_t *ent, const vec3_t angle)
{
    for (int i = 0; i < 3; ++i)
        ent->client->ps.viewangles[i] = angle[i];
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
