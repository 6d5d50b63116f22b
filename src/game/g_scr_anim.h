#pragma once
// Script methods and functions that blend animations on entities, give them animation trees,
// keep the zombies per-entity animation rate and register script-mover trees.
#include "clientscript/scr_entity.h"

// Every entity's animation rate back to 1; the game's start calls it.
void G_ResetEntityAnimRates();
// The animation rate of the entity number: 1 outside the zombies mode or past the rate slots.
float G_GetEntityAnimRate(int entnum);

void ScrCmd_SetAnim(scr_entref_t entref);
void ScrCmd_ClearAnim(scr_entref_t entref);
void ScrCmd_UseAnimTree(scr_entref_t entref);
void ScrCmd_SetEntityAnimRate(scr_entref_t entref);
void ScrCmd_GetEntityAnimRate(scr_entref_t entref);
void GScr_ScriptModelsUseAnimTree();
