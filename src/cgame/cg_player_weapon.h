#pragma once
// The weapon in a player's hands hides where it sticks into the world: its length along the hand
// bone is traced, and a weapon buried more than a few units is shown only when the eye sees its
// back end.
#include "universal/q_shared.h"

struct centity_t;
struct XModel;

enum : int {
    // A weapon buried this deep still shows.
    CG_WEAPON_VISIBLE_BURIED_UNITS = 3,
    CG_WEAPON_VISIBILITY_RECHECK_MSEC = 100,
};

bool CG_IsWeaponModelVisible(const centity_t *cent, const XModel *weapModel, const vec3_t boneAxis[3],
                             int localClientNum, const vec3_t boneOrigin);
// Per drawn player each frame: what hides the held weapon and whether the body's models must be
// rebuilt.
void CG_UpdateWeaponVisibility(int localClientNum, centity_t *cent);
// "+breath_sprint" while the speed-throw slot is held asks the weapon code to hold the breath.
void CG_StartHoldBreath(int localClientNum);
