/*
 * Both functions discard their arguments and return without touching any state.
 */
#include "glass/glass_services_damage.h"

void GlassSv_RadiusDamage(const vec3_t, float, float, const vec3_t, float, float, int)
{
}

void GlassSv_Damage(int, int, int, const vec3_t, const vec3_t)
{
}
