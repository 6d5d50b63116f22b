#pragma once
// What the server asks of the client game's weapon-options table before the client game is
// built: a dedicated server loads no options table, so nothing restricts an option and there
// are no materials to prepare.
#include <cstdint>

#include "bgame/bg_weapons.h"
#include "universal/q_shared.h"

struct FxEffectDef;

// The impact effect and sound alias id of a weapon impact type (1 to 5) on a surface type; the
// dedicated server loads no impact tables, so there is neither.
void CG_GetWeaponImpactEffects(int impactType, int surfaceType, const FxEffectDef **effect, unsigned int *soundId);

bool CG_WeaponOptionsSuitWeapon(uint32_t options, Weapon weapon);
void CG_PrepareWeaponOptionMaterials(uint32_t options, Weapon weapon);

// One thing the local player's aim passes through, in order along the shot.
struct BulletHitInfo {
    vec3_t position;
    vec3_t normal;
    int32_t surfaceType;
    int32_t hitEntity; // 1023: none
    float distance;    // through the hit, -1 when not measured
};

// What the local player's weapon would hit, at most capacity entries; none while no client
// game runs.
void CG_ComputeLocalPlayerAimTrace(BulletHitInfo *hits, int capacity, int *count);
