#pragma once
// Hitscan shots: seeded pellet spread, traces through the world and the players with damage
// falloff, penetration of surfaces and people, riot-shield ricochets and the bullet-hit grid.
#include <cstdint>

#include "bgame/bg_penetration.h"
#include "bgame/bg_weapon_value.h"
#include "game/g_hitloc.h"
#include "game/g_local.h"
#include "universal/com_matrix.h"

struct WeaponDef;
struct WeaponVariantDef;

// What the firing code hands a shot: the shooter's aim and the weapon.
struct weaponParms {
    vec3_t forward;
    vec3_t right;
    vec3_t up;
    vec3_t muzzleTrace;
    vec3_t gunForward;
    Weapon weapon;
    const WeaponDef *weapDef;
    const WeaponVariantDef *weapVariantDef;
};

enum : int {
    BULLET_HIT_GRID_BUCKETS = 97,
    BULLET_HIT_GRID_ENTRIES = 10,
    BULLET_MAX_EXTENDED_SEGMENTS = 12,
};

// Fires every pellet of one shot. gameTime is the time the shooter saw.
void Bullet_Fire(game_entity_t *attacker, float spreadDegrees, const weaponParms *wp, game_entity_t *weaponEnt,
                 int gameTime);
// The pellet's end point at full range and its direction; the seed advances.
void Bullet_Endpos(int32_t *seed, float spreadDegrees, vec3_t end, vec3_t dir, const weaponParms *wp, float range,
                   int shotIndex, int shotCount);
bool Bullet_WeaponPenetrates(Weapon weapon);
// The shot's seed from the time the shooter saw.
int32_t Bullet_SeedForTime(int gameTime);
void Bullet_RecordHitGrid(const BulletTraceResults *br);
// The shield code of a hit (segment and side, see BG_EncodeShieldHit) from the shield tag's world
// matrix; the side is set for a shot into the shield's front.
uint8_t Bullet_ShieldHitCode(const mat4x3_t tag, const vec3_t hitPos, const vec3_t dir);
// A bullet stopped on a player's shield: the hit for everyone but the owner, and for the owner the
// segment it struck.
void Bullet_ShieldHitEvents(const BulletFireParams *bp, const BulletTraceResults *br, Weapon weapon);
void Bullet_FlushHitGrid(int time);
