#pragma once
// The helicopter-only script methods: freeing, the damage stage and the map's height-lock
// volumes. The other helicopter methods are the vehicle methods of the same names.
#include "clientscript/scr_entity.h"

void HeliCmd_FreeHelicopter(scr_entref_t entref);
void HeliCmd_SetDamageStage(scr_entref_t entref);
void HeliCmd_SetHeliHeightLock(scr_entref_t entref);
void HeliCmd_GetHeliHeightLockHeight(scr_entref_t entref);
void HeliCmd_IsInsideHeliHeightLock(scr_entref_t entref);
