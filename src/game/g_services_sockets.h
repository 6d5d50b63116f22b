#pragma once
// What the engine core asks of the server game: the path-connection mode (the game's dvars),
// the level's script string and the GPU profiler markers.
#include <cstdint>

#include "game/g_dvars.h"
#include "qcommon/dvar.h"

void G_ReleaseLevelString();
void Prof_SetMarker(uint32_t colour, const char *text);
