#pragma once
// What the server glass files share among themselves.
#include "glass/glass_server.h"

extern GlassesServer g_glassesServer;

float Glass_DamageMultiplier();
// Runs the smash callback and records the hit on a pane that is not yet shattered.
void Glass_Shatter(GlassServer *glass, const vec3_t hitPos, const vec3_t hitDir);
