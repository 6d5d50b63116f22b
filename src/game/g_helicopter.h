#pragma once
// The helicopter-only script methods: freeing, the damage stage and the map's height-lock
// volumes. The other helicopter methods are the vehicle methods of the same names.
#include "bgame/bg_weapons.h"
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

// The helicopter row of the entity handlers: the vehicle think on a 50 ms beat, damage and death
// that push it along the hit from projectiles and grenades, and the tags the networked vehicle
// state turns.
void Helicopter_Think(game_entity_t *ent);
void Helicopter_Pain(game_entity_t *self, game_entity_t *attacker, int damage, const float *point, int mod,
                     Weapon weapon, const float *dir, int hitLoc, int timeOffset);
void Helicopter_Die(game_entity_t *self, game_entity_t *inflictor, game_entity_t *attacker, int damage, int mod,
                    Weapon weapon, const float *dir, int hitLoc, int timeOffset);
void Helicopter_Controller(const game_entity_t *ent, int *partBits);
