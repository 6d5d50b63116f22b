#pragma once
// What the server's explosions ask of breakable glass before panes take damage: a blast leaves
// every pane as it is.
#include "universal/q_shared.h"

void GlassSv_RadiusDamage(const vec3_t origin, float radius, float coneAngleCos, const vec3_t coneDirection,
                          float maxDamage, float minDamage, int mod);
