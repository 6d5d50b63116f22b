#pragma once
// Explosions: radius damage scaled by distance and by how much of each entity the blast sees,
// the riot shield's blast protection, flashbangs and the sensor grenade's detonation.
#include "bgame/bg_weapon_value.h"
#include "game/g_local.h"
#include "universal/com_matrix.h"

struct WeaponDef;

enum : int {
    RADIUS_DAMAGE_CONTENTS = 0x802013,
    RADIUS_SIGHT_CONTENTS = 0x3801,
};

// True when at least one entity hit was a living enemy player of the attacker.
bool G_RadiusDamage(const vec3_t origin, game_entity_t *inflictor, game_entity_t *attacker, float innerDamage,
                    float outerDamage, float radius, float coneAngleCos, const vec3_t coneDirection,
                    game_entity_t *ignoreEnt, int mod, Weapon weapon);
// How much of the entity (0..1) a blast at origin sees through the content mask.
float G_RadiusDamageVisibility(game_entity_t *ent, game_entity_t *inflictor, const vec3_t origin,
                               float coneAngleCos, const vec3_t coneDirection, int contentMask);
float G_EntityDistanceSqToPoint(const game_entity_t *ent, const vec3_t point);
bool G_EntityWithinRadiusSq(const vec3_t point, float radiusSq, const game_entity_t *ent);
// The closest point of the entity's oriented box to the point.
void G_EntityClosestBoundsPoint(const game_entity_t *ent, const vec3_t point, vec3_t out);
bool G_IsDamageableEnemy(const game_entity_t *target, const game_entity_t *attacker);

void G_FlashbangEntities(const vec3_t origin, float radius, float innerRadius, game_entity_t *attacker, int team);
void G_SensorGrenadeDetonate(game_entity_t *grenade, const WeaponDef *weapDef, game_entity_t *owner);

// The share (0..1) of a blast at point that a raised riot shield stops.
float G_RiotShieldBlastProtection(game_entity_t *ent, const vec3_t point);
// Cosine between the shield's forward axis and the direction to point; -1 without a shield tag.
float G_RiotShieldFacing(game_entity_t *ent, const vec3_t point);
unsigned int G_GetRiotShieldTagName(const game_entity_t *ent);
bool G_GetRiotShieldTagMatrix(game_entity_t *ent, mat4x3_t out);
void G_GetRiotShieldForward(game_entity_t *ent, vec3_t out);
void G_RiotShieldSplashEvent(game_entity_t *ent, float points, float fraction, float protection);

// Pushes a team's script name, or undefined for a team scripts have no name for.
void AddScrTeamName(int team);

// Builtins.
void GScr_RadiusDamage();
void GScr_SetPlayerIgnoreRadiusDamage();
void ScrCmd_RadiusDamage(scr_entref_t entref);
void ScrCmd_DamageConeTrace(scr_entref_t entref);
void ScrCmd_SightConeTrace(scr_entref_t entref);
