#pragma once
// Melee: a short sweep of up to nine traces in front of the attacker, the hit reported to clients
// as an event, a player's hit on a player handed to the game type's melee callback, anything else
// damaged directly. A player's blow runs inside the client rewind.
#include "game/bullet.h"
#include "game/g_local.h"
#include "qcommon/cm_traceresults.h"

// The melee event of a player, at the time the player saw.
void G_PlayerMelee(game_entity_t *ent, int gameTime);
game_entity_t *G_MeleeWithAntiLag(game_entity_t *ent, const weaponParms *wp, float range, float width, float height,
                                  int gameTime);
game_entity_t *G_MeleeHit(const weaponParms *wp, game_entity_t *attacker, float range, float width, float height);
bool G_MeleeTrace(game_entity_t *attacker, vec3_t hitPoint, const weaponParms *wp, int damage, float range,
                  float width, float height, TraceResults *trace);
void G_SpawnMeleeEvent(game_entity_t *attacker, game_entity_t *victim, int event, Weapon weapon, const vec3_t point,
                       const vec3_t dir, int partIndex, bool flag);
