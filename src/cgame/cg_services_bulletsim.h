#pragma once
// What the client's bullet simulation and impacts ask of code not built yet: each stand-in here
// behaves as a map without those features would (no impact volumes).
#include "gfx_d3d/r_dpvs.h" // R_CullPointOutsideFrustum
#include "universal/q_shared.h"

// sv_clientSideBullets (on when the dvar is missing).
bool CG_ClientSideBullets();
bool CG_PointInImpactVolume(int localClientNum, const vec3_t position);
