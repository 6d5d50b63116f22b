#pragma once
// Script methods and functions that blend animations on entities, give them animation trees,
// set the zombies per-entity animation rate and register script-mover trees.
#include "clientscript/scr_entity.h"

void ScrCmd_SetAnim(scr_entref_t entref);
void ScrCmd_ClearAnim(scr_entref_t entref);
void ScrCmd_UseAnimTree(scr_entref_t entref);
void ScrCmd_SetEntityAnimRate(scr_entref_t entref);
void ScrCmd_GetEntityAnimRate(scr_entref_t entref);
void GScr_ScriptModelsUseAnimTree();
