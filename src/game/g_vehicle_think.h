#pragma once
// The running script vehicle: its first and per-frame thinks, the read-back of its physics
// vehicle, collision damage, pain, death, the release of its record and the hide.
#include "bgame/bg_weapon_value.h"

struct game_entity_t;

void VEH_FirstThink(game_entity_t *ent);
void Scr_Vehicle_think(game_entity_t *ent);
// Under Phys_Lock.
void VEH_UpdateNitrousPosition(game_entity_t *ent);
void VEH_FollowParent(game_entity_t *ent);
void VEH_Touch(game_entity_t *self, game_entity_t *other, int touched);
void VEH_Pain(game_entity_t *self, game_entity_t *attacker, int damage, const float *point, int mod, Weapon weapon,
              const float *dir, int hitLoc, int timeOffset);
void VEH_PhysicsDamageImpulse(game_entity_t *ent, int damage, const float *point, const float *dir, int mod);
void Scr_Vehicle_Die(game_entity_t *self, game_entity_t *inflictor, game_entity_t *attacker, int damage, int mod,
                     Weapon weapon, const float *dir, int hitLoc, int timeOffset);
// Releases the record; its occupants leave first.
void VEH_FreeVehicle(game_entity_t *ent);
void G_HideVehicle(game_entity_t *ent);
// The collision damage a touch deals: 0 when none.
int VEH_CollisionDamage(game_entity_t *vehicle, game_entity_t *other);
