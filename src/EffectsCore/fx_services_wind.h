#pragma once
// The wind the game's wind update hands the effects system (fx_placement.cpp).
#include "universal/q_shared.h"

void FX_SetWindParams(const vec3_t globalWind, float lowAltitude, float highAltitude, float lowStrengthPercent);
