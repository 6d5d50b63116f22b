#pragma once
// The helicopter-only script methods: freeing, the damage stage and the map's height-lock
// volumes. The other helicopter methods are the vehicle methods of the same names.
#include "clientscript/scr_entity.h"

void HeliCmd_FreeHelicopter(scr_entref_t entref);
void HeliCmd_SetDamageStage(scr_entref_t entref);
void HeliCmd_SetHeliHeightLock(scr_entref_t entref);
void HeliCmd_GetHeliHeightLockHeight(scr_entref_t entref);
void HeliCmd_IsInsideHeliHeightLock(scr_entref_t entref);

struct game_entity_t;

// Sets a new vehicle entity up as a helicopter of the vehicle type with the model; false when the
// vehicle set-up refused the type.
bool G_SpawnHelicopter(game_entity_t *ent, game_entity_t *owner, const char *vehicleType, const char *model);
// The script function "spawnhelicopter": owner, origin, angles, vehicle type, model.
void GScr_SpawnHelicopter();
