#pragma once
// What happens to an actor when it is hurt, killed or blinded: the pain and die callbacks of
// actor entities record the hit for script, push the pain state or run the killed callback and
// switch to the death state; the flash-bang setter and the bad-place arc test.
#include "bgame/bg_weapon_value.h"
#include "game/actor.h"

void Actor_Pain(game_entity_t *self, game_entity_t *attacker, int damage, const float *point, int mod, Weapon weapon,
                const float *dir, int hitLoc, int timeOffset);
void Actor_Die(game_entity_t *self, game_entity_t *inflictor, game_entity_t *attacker, int damage, int mod,
               Weapon weapon, const float *dir, int hitLoc, int timeOffset);
// The state table's pain callback: no state reacts to pain itself.
void Actor_EmptyPain(actor_t *self, game_entity_t *attacker, int damage, const float *point, int mod, const float *dir,
                     int hitLoc);
// Lets go of the recorded names (the actor's release).
void Actor_ClearDamageRecord(actor_t *self);
void Actor_SetFlashBanged(actor_t *self, bool flashed, float strength);
bool Actor_IsPointInArc(const actor_t *self, const vec3_t origin, float radius, float startYaw, float endYaw,
                        float halfHeight);
