#pragma once
// What the convex-shape player collision and the vehicle debug display ask of the physics debug
// drawing before it is built: lines, boxes, stars, text, a placed geometry and the gathered set
// of a command. The dedicated server installs no debug renderer, so none of them draws anything.
#include "universal/q_shared.h"

class gjk_base_t;

// A geometry at its origin, turned by its axis rows (null: unrotated).
struct phys_debug_geom_t {
    const gjk_base_t *geom;
    const float *origin;
    const vec3_t *axis;
};

void PhysDebug_Line(const vec3_t start, const vec3_t end, const vec4_t color);
void PhysDebug_Box(const vec3_t mins, const vec3_t maxs, const vec4_t color);
void PhysDebug_Star(const vec3_t point, const vec4_t color);
void PhysDebug_Text(const vec3_t point, const vec4_t color, float scale, const char *text);
void PhysDebug_DrawGeom(const phys_debug_geom_t *geom);
void PhysDebug_DrawProximitySet(const phys_debug_geom_t *geoms, int count);
