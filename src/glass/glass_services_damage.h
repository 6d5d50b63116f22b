#pragma once
// What the server's explosions and melee ask of breakable glass before panes take damage: a
// blast or a blow leaves every pane as it is.
#include "universal/q_shared.h"

void GlassSv_RadiusDamage(const vec3_t origin, float radius, float coneAngleCos, const vec3_t coneDirection,
                          float maxDamage, float minDamage, int mod);
void GlassSv_Damage(int glassId, int damage, int mod, const vec3_t hitPos, const vec3_t hitDir);
