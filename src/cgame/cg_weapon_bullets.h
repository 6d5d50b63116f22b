#pragma once
// What the client's bullet simulation and impact drawing share: the bullet trace with its surface
// rules, the cull of bullets the player can neither see nor hear, a shot's random spread and a
// player's hip-spread range by stance.
#include <cstdint>

#include "bgame/bg_penetration.h"
#include "bgame/bg_weapon_value.h"
#include "qcommon/cm_traceresults.h"
#include "universal/q_shared.h"

struct WeaponDef;
struct centity_t;

enum : int {
    CG_SURF_TYPECOUNT = 32,
    // The content mask of a bullet.
    CG_BULLET_CONTENTS = 0x280E833,
};

bool CG_BulletTrace(BulletTraceResults *results, int localClientNum, const BulletFireParams *params,
                    const WeaponDef *weaponDef, const centity_t *attacker, int lastSurfaceType, bool noSelfIgnore);
bool CG_IsCharacterEntity(int entityNum, int localClientNum);
bool CG_ShouldSimulateBullet(int localClientNum, const BulletFireParams *params);
void CG_RandomSpreadOffset(int32_t *seed, float *x, float *y);
void CG_CalcBulletEnd(int32_t *seed, float spread, const vec3_t start, vec3_t end, vec3_t dir, const vec3_t forward,
                      const vec3_t right, const vec3_t up, float range, Weapon weapon, int pelletIndex,
                      int pelletCount);
void CG_GetHipSpreadRange(int localClientNum, const centity_t *cent, const WeaponDef *weaponDef, float *min,
                          float *max);
bool CG_IsEntityCrouched(const centity_t *cent);
bool CG_IsEntityFlagged(const centity_t *cent);
