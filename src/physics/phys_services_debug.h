#pragma once
// What the convex-shape player collision asks of the physics debug drawing before it is built:
// lines, boxes, a placed geometry and the gathered set of a command. The dedicated server
// installs no debug renderer, so none of them draws anything.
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
void PhysDebug_DrawGeom(const phys_debug_geom_t *geom);
void PhysDebug_DrawProximitySet(const phys_debug_geom_t *geoms, int count);
