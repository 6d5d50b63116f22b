#pragma once
// What the server asks of the game's client think before the whole of it is built: the newest
// command of a client run through the shared movement on the level's shared-game state, with its
// result written into the client's entity. Spectators, intermission, vehicles, weapons, use
// buttons and touches are not run yet.
#include "bgame/bg_user_cmd.h"

struct game_entity_t;

// The server thread's entry for one client's new command; bgs must be null on entry.
void G_ClientThink(int clientNum);
// One command: clamped to the level time, dropped unless newer than the player state, moved
// and written into the entity.
void G_RunClientCommand(game_entity_t *ent, user_cmd_t *cmd);
// The player state into the client's entity, snapped (the form without g_smoothClients; the
// extrapolated form comes with the whole client think).
void G_WriteClientEntityState(game_entity_t *ent);
