#pragma once
// What the game clients ask of the parts of the server game not built yet: the path set-up of
// navigation, the sorted client list, turret seats, HUD elements, tag links, player
// contents, the view angle and the command run, tag indices and entity handles. A dedicated
// server with nothing of them loaded: nobody rides a turret, no HUD element, tag
// link or handle exists.
#include <cstdint>

#include "game/g_local.h"
#include "game/g_hudelem.h"
#include "game/g_scr_callbacks.h"
#include "game/sentient.h"
#include "qcommon/netadr.h"

// The map's path-node set-up (with the connection pass when connecting paths).
void Path_InitPaths();

// Frees the HUD elements shown to one client.
void SetClientViewAngle(game_entity_t *ent, const vec3_t angle);

