#pragma once
// What the client's bullet simulation and impacts ask of code not built yet: each stand-in here
// behaves as a map without those features would (no impact volumes, no bullet-damage movers).
#include "gfx_d3d/r_dpvs.h" // R_CullPointOutsideFrustum
#include "universal/q_shared.h"

struct centity_t;

// sv_clientSideBullets (on when the dvar is missing).
bool CG_ClientSideBullets();
// No entity is a bullet-damage script mover until the mover flags are built; a test names one.
bool CG_IsBulletDamageScriptMover(int localClientNum, const centity_t *cent);
void CG_SetBulletDamageScriptMoverForTest(int entnum);
bool CG_PointInImpactVolume(int localClientNum, const vec3_t position);
// Test-only: back to no bullet-damage mover.
void CG_ResetBulletSimServices();
