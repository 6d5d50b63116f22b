/*
 * The empty bodies let callers draw unconditionally: no argument is read, so a null geometry or
 * text or a zero count makes no difference.
 */
#include "physics/phys_services_debug.h"

void PhysDebug_Line(const vec3_t start, const vec3_t end, const vec4_t color)
{
}

void PhysDebug_Box(const vec3_t mins, const vec3_t maxs, const vec4_t color)
{
}

void PhysDebug_Star(const vec3_t point, const vec4_t color)
{
}

void PhysDebug_Text(const vec3_t point, const vec4_t color, float scale, const char *text)
{
}

void PhysDebug_DrawGeom(const phys_debug_geom_t *geom)
{
}

void PhysDebug_DrawProximitySet(const phys_debug_geom_t *geoms, int count)
{
}
