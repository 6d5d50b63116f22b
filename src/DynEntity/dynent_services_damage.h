#pragma once
// What the server's explosions ask of the dynamic entities: this server loads none, so a blast
// moves and breaks nothing of theirs.
#include "universal/q_shared.h"

void DynEntSv_RadiusDamage(const vec3_t origin, float radius, float coneAngleCos, const vec3_t coneDirection,
                           float innerDamage, float outerDamage);
