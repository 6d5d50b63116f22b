#pragma once
// Damage to script vehicles: which kinds of damage a vehicle takes (read by the damage routine
// before it runs the game type's vehicle damage callback), the grenade splash from underneath,
// the methods that finish the damage the callbacks hand back, and the vehicle as a sentient with
// a scripted target.
#include "clientscript/scr_entity.h"
#include "game/g_local.h"

// True when the vehicle takes no damage of this means of death, damage flags and weapon.
bool VEH_IsImmuneToDamage(const game_entity_t *ent, int mod, int dflags, Weapon weapon);
// Sets *underneath to 1 for a grenade splash close under the vehicle; leaves it otherwise.
void VEH_CheckUnderneathHit(const game_entity_t *ent, const game_entity_t *attacker, const game_entity_t *inflictor,
                            const float *point, int mod, Weapon weapon, int *underneath);
// Gives the vehicle a sentient of its team with the vehicles' sight settings (spawn and makesentient).
void VEH_MakeSentient(game_entity_t *ent);

void VehCmd_FinishVehicleDamage(scr_entref_t entref);
void VehCmd_FinishVehicleRadiusDamage(scr_entref_t entref);
void VehCmd_IsVehicleImmuneToDamage(scr_entref_t entref);
void VehCmd_MakeSentient(scr_entref_t entref);
void VehCmd_CanSee(scr_entref_t entref);
void VehCmd_SeenRecently(scr_entref_t entref);
void VehCmd_ClearEnemy(scr_entref_t entref);
void VehCmd_SetEntityTarget(scr_entref_t entref);
void VehCmd_ClearEntityTarget(scr_entref_t entref);
