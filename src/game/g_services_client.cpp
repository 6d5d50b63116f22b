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

