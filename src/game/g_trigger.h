#pragma once
// Triggers: invisible volumes that tell scripts when something enters, uses or damages them.
// They queue a "trigger" notify for the frame's trigger pass, or raise "damage".
#include "game/g_local.h"
#include "game/g_spawnvars.h"

enum : int {
    TRIGGER_HEALTH = 32000,
};

void SP_trigger_multiple(game_entity_t *ent, const SpawnVar *spawnVar);
void SP_trigger_once(game_entity_t *ent, const SpawnVar *spawnVar);
void SP_trigger_radius(game_entity_t *ent, const SpawnVar *spawnVar);
void SP_trigger_radius_use(game_entity_t *ent, const SpawnVar *spawnVar);
void SP_trigger_box(game_entity_t *ent, const SpawnVar *spawnVar);
void SP_trigger_box_use(game_entity_t *ent, const SpawnVar *spawnVar);
void SP_trigger_disk(game_entity_t *ent, const SpawnVar *spawnVar);
void SP_trigger_hurt(game_entity_t *ent, const SpawnVar *spawnVar);
void SP_trigger_damage(game_entity_t *ent, const SpawnVar *spawnVar);
void SP_trigger_lookat(game_entity_t *ent, const SpawnVar *spawnVar);
void SP_trigger_ik_playerclip_terrain(game_entity_t *ent, const SpawnVar *spawnVar);

// The entity handler callbacks of the trigger rows.
void Touch_Multi(game_entity_t *self, game_entity_t *other, int touched);
void Touch_Trigger_Hurt(game_entity_t *self, game_entity_t *other, int touched);
void Use_Trigger_Hurt(game_entity_t *self, game_entity_t *other, game_entity_t *activator);
void Touch_Trigger_IKTerrain(game_entity_t *self, game_entity_t *other, int touched);
void Touch_Trigger_Mark(game_entity_t *self, game_entity_t *other, int touched);
void Use_Trigger_Damage(game_entity_t *self, game_entity_t *other, game_entity_t *activator);
void Pain_Trigger_Damage(game_entity_t *self, game_entity_t *attacker, int damage, const float *point, int mod,
                         Weapon weapon, const float *dir, int hitLoc, int timeOffset);
void Die_Trigger_Damage(game_entity_t *self, game_entity_t *inflictor, game_entity_t *attacker, int damage, int mod,
                        Weapon weapon, const float *dir, int hitLoc, int timeOffset);

// Queues the trigger's "trigger" notify with other for the frame's trigger pass.
void G_Trigger(game_entity_t *self, game_entity_t *other);
// Damage triggers crossed by a shot segment, or reached by radius damage, react.
void G_CheckHitTriggerDamage(const vec3_t start, const vec3_t end, game_entity_t *attacker, int damage, int mod);
void G_CheckRadiusTriggerDamage(const vec3_t centre, const vec3_t hitPoint, game_entity_t *attacker, int damage,
                                int mod);
