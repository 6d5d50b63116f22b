#pragma once
// What the client's bullet impacts ask of code not built yet: no impact volumes (how a map's
// client-side volumes would be marked for impacts is not defined), so no point lies in one.
#include "universal/q_shared.h"

bool CG_PointInImpactVolume(int localClientNum, const vec3_t position);
