#pragma once
// What the script virtual machine needs of the server game: the native field accessors of
// script objects (the entity field table of the spawn code) and the constant strings the game
// interns at start. The level record (its time and initialising flag) is the game's own.
#include <cstdint>

#include "game/g_local.h"
#include "game/g_scr_const.h"

// Script writes and reads of an object's native fields (class 0 entity, 1 HUD element, 2 path
// node, 3 vehicle node); false when the write is not handled.
bool GScr_SetEntityFieldValue(unsigned int classnum, int entnum, unsigned int offset);
void GScr_GetEntityFieldValue(unsigned int classnum, int entnum, unsigned int offset);
