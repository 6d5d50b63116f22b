#pragma once
// What the engine core asks of the server game: the path-connection mode, the bot dvar of
// the lobby rules, the level's script string and the GPU profiler markers.
#include <cstdint>

#include "qcommon/dvar.h"

// True while g_connectpaths is 2 or more (an offline path-connection run).
bool G_IsConnectingPaths();

// "Number of enemies allowed in basic training"; null until the bot dvars are registered.
extern const dvar_t *bot_enemies;
void Bot_RegisterDvars();

void G_ReleaseLevelString();
void Prof_SetMarker(uint32_t colour, const char *text);
