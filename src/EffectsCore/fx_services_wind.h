#pragma once
// The effects system's wind before the effects system exists: no effects run on a dedicated
// server, so the parameters are dropped.
#include "universal/q_shared.h"

void FX_SetWindParams(const vec3_t globalWind, float lowAltitude, float highAltitude, float lowStrengthPercent);
