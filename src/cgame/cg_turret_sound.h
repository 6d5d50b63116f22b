#pragma once
// A turret's rotate loop while the server says it turns.
#include "cgame/cg_local.h"

struct WeaponDef;

enum : uint32_t {
    // lerp.u.turret.flags: the turret turns and plays its rotate loop.
    CG_TURRET_FLAG_ROTATING = 1u << 6,
};

// The rotate loop alias the turret plays this frame: null while it does not turn, the player
// variant while it belongs to the local view (the next snapshot's player is the turret, or the
// predicted player is locked to it).
const char *CG_TurretRotateLoopSound(int localClientNum, const centity_t *cent, const WeaponDef *weapDef);
// Plays that loop at the turret's origin; true when the turret belongs to the local view and
// nothing was played.
bool CG_TurretRotateSound(int localClientNum, const centity_t *cent);
