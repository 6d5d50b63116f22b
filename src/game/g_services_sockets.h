#pragma once
// What the engine core asks of the server game: the path-connection mode (the game's dvars),
// the bot dvar of the lobby rules, the level's script string and the GPU profiler markers.
#include <cstdint>

#include "game/g_dvars.h"
#include "qcommon/dvar.h"

// "Number of enemies allowed in basic training"; null until the bot dvars are registered.
extern const dvar_t *bot_enemies;
void Bot_RegisterDvars();

void G_ReleaseLevelString();
void Prof_SetMarker(uint32_t colour, const char *text);
